/*
 * Builds a pair of eye sprites under one empty parent sprite and makes them blink by scaling them
 * vertically. The definition, spacing, scales and draw order are fields that createBody and
 * buildSprites read, so they are set before those calls. In a running world blinkStep moves the
 * openness, storePreviousTransform keeps the last values, and blendDisplay mixes the two for
 * drawing. The flips and rotations of the eyes live on the sprites alone, so whoever rebuilds the
 * sprites has to put them back.
 */
#include "game/elements/scenery/Eyes.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/elements/scenery/SceneryContext.h"
#include "game/objects/core/CheckedRead.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"

#include <algorithm>
#include <cmath>

namespace q {

namespace {

// Openness gained or lost per blink step: a full closing takes nine steps, the ninth cut short at
// 0.
constexpr float kBlinkStep = 0.12f;
constexpr uint32_t kOpenTicks = 150;

int32_t worldTick(const World* world) {
    return world ? world->m_tick : 0;
}

} // namespace

// The seed is the clock in milliseconds modulo kSeedRange, so 0 to 14999999. The generator gets it
// only in reset, which has to run before the blinks follow the seed.
Eyes::Eyes(World* world) : GameObject(world), m_blinkRandom(static_cast<uint32_t>(-1)) {
    const uint64_t ms = platform::nowNanoseconds() / 1000000u;
    m_blinkSeed = static_cast<int32_t>(ms % kSeedRange);
}

Eyes::Eyes(World* world, const Position& position, int32_t layer, int32_t id) : Eyes(world) {
    m_layer = layer;
    m_definition = findDefinition(id);
    // The definition gives the spacing in points; the field holds metres.
    m_spacing = xmlFloatAttribute(m_definition, "spacing", 0.0f) / pointsPerMetre;
    setPlacementAll(position, 0.0f, 1.0f, 1.0f);
    createBody(position, 0.0f);
    buildSprites();
    storePlacementFromBody();
    m_currentPosition = m_placementPosition;
    m_currentAngle = m_placementAngle;
    syncNodeTransform(m_currentPosition, m_currentAngle);
}

Eyes::~Eyes() {
    destroyBody();
    removeSprites();
}

GameObject* Eyes::clone() const {
    auto* copy = new Eyes(world());
    copy->copyFrom(*this);
    // These fields go over before the body and sprites are made, since both are built from them.
    copy->m_definition = m_definition;
    copy->m_blinkSeed = m_blinkSeed;
    copy->m_leftScale = m_leftScale;
    copy->m_rightScale = m_rightScale;
    copy->m_spacing = m_spacing;
    copy->m_mirrored = m_mirrored;
    copy->m_scale = m_scale;
    copy->m_currentPosition = m_currentPosition;
    copy->m_currentAngle = m_currentAngle;
    copy->createBody(m_currentPosition, m_currentAngle);
    copy->buildSprites();
    // A fresh sprite is unflipped and no field records the flip, so it is taken from the source's
    // sprites after the build.
    if (copy->m_leftEye && m_leftEye) {
        copy->m_leftEye->setFlipX(m_leftEye->isFlipX());
    }
    if (copy->m_rightEye && m_rightEye) {
        copy->m_rightEye->setFlipX(m_rightEye->isFlipX());
    }
    return copy;
}

// Gives null for an empty document or an unknown id. With a null definition the object still
// works: it gets no body and an empty parent sprite without eyes.
XmlNode* Eyes::findDefinition(int32_t id) {
    for (XmlNode* child = eyesDocument.first_node() ? eyesDocument.first_node()->first_node() : nullptr;
         child; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element && scenery::hasId(child, id, true)) {
            return child;
        }
    }
    return nullptr;
}

// With 500 ticks of which 120 were stopped this gives 380; without a world, 0.
int32_t Eyes::gameTime() const {
    const World* world = this->world();
    return world ? world->m_tick - world->m_stoppedTicks : 0;
}

void Eyes::createBody(const Position& position, float angle) {
    // Kept even when no body follows, because position() and angle() answer from these fields and
    // not from the body.
    m_currentPosition = position;
    m_currentAngle = angle;
    if (!scenery::editing(world()) || !m_definition) {
        return;
    }
    destroyBody();
    m_body = scenery::makeStaticBody(this, position, angle);
    if (!m_body) {
        return;
    }
    // One circle per eye, of the mirrored shape for mirrored eyes.
    const std::string shape = scenery::shapeBaseName(m_definition);
    // The circles sit half the spacing to each side: at -0.25 and 0.25 m for a spacing of 0.5 m.
    ShapeCache::instance().attachFixturesOffset(m_body, shape, 1.0f, -m_spacing / 2.0f, 0.0f, m_mirrored);
    ShapeCache::instance().attachFixturesOffset(m_body, shape, 1.0f, m_spacing / 2.0f, 0.0f, m_mirrored);
    storePlacementFromBody();
    computeBoundingRadius();
}

void Eyes::removeSprites() {
    if (m_sprite) {
        m_sprite->removeAllChildrenWithCleanup(true);
    }
    // The eyes were children of the parent sprite; the pointers are cleared because the other
    // methods test them before use.
    m_leftEye = m_rightEye = nullptr;
    destroyNode();
}

void Eyes::buildSprites() {
    removeSprites();
    setSprite(engine::Sprite::create());
    if (!m_sprite) {
        return;
    }
    const std::string frameName = xmlTextAttributeOr(m_definition, "filename", "");
    engine::SpriteFrame* frame =
        m_definition ? engine::SpriteFrameCache::instance()->findFrame(frameName) : nullptr;
    // Without a frame both pointers stay null and the parent sprite stands alone.
    if (frame) {
        m_leftEye = engine::Sprite::createWithFrame(frame);
        m_rightEye = engine::Sprite::createWithFrame(frame);
    }
    const float half = m_spacing / 2.0f * pointsPerMetre;
    if (m_leftEye && m_rightEye) {
        m_leftEye->setPositionXY(-half, 0.0f);
        m_rightEye->setPositionXY(half, 0.0f);
        m_leftEye->setScale(m_leftScale);
        m_rightEye->setScale(m_rightScale);
        m_sprite->addChild(m_leftEye);
        m_sprite->addChild(m_rightEye);
        m_sprite->setTexture(m_leftEye->getTexture());
    }
    m_sprite->setAnchorPoint(engine::Point(0.5f, 0.5f));
    syncNodeTransform(m_currentPosition, m_currentAngle);
    if (WorldRenderer* renderer = scenery::renderLayer(world())) {
        renderer->addSprite(m_sprite, m_layer, m_zOrder, scenery::renderTagOf(this), false);
    }
}

Position Eyes::position() const {
    return m_currentPosition;
}

float Eyes::angle() const {
    return m_currentAngle;
}

void Eyes::setPosition(const Position& position) {
    if (m_body) {
        moveBody(b2Vec2(position.x, position.y), m_body->GetAngle());
    }
    if (m_sprite) {
        m_sprite->setPositionXY(position.x * pointsPerMetre, position.y * pointsPerMetre);
    }
    notifyNodeMoved();
    m_currentPosition = position;
}

void Eyes::setAngle(float angle) {
    if (m_body) {
        moveBody(m_body->GetPosition(), angle);
    }
    if (m_sprite) {
        // The sprite turns the opposite way and in degrees: a body angle of π/2 becomes -90.
        m_sprite->setRotation(-angle * radiansToDegrees);
    }
    notifyNodeMoved();
    m_currentAngle = angle;
}

void Eyes::setScale(float s) {
    // The current scale is the divisor below, so zero is refused, as is a new scale that is
    // infinite or not a number.
    if (!(m_scale != 0.0f) || !std::isfinite(s)) {
        return;
    }
    // Scaling by the ratio keeps the eyes' difference: going from 1 to 2 turns scales of 0.8 and
    // 1.2 into 1.6 and 2.4.
    m_leftScale *= s / m_scale;
    m_rightScale *= s / m_scale;
    m_scale = s;
    m_currentScale = Scale{s, s};
    if (m_leftEye) {
        m_leftEye->setScale(m_leftScale);
    }
    if (m_rightEye) {
        m_rightEye->setScale(m_rightScale);
    }
}

std::string Eyes::name() const {
    return xmlTextAttributeOr(m_definition, "filename", "Eyes");
}

void Eyes::setSpacing(float metres) {
    m_spacing = metres;
    if (m_leftEye && m_rightEye) {
        m_leftEye->setPositionXY(-metres / 2.0f * pointsPerMetre, 0.0f);
        m_rightEye->setPositionXY(metres / 2.0f * pointsPerMetre, 0.0f);
    }
    if (m_body) {
        // The circles' offsets were fixed when they were attached, so a new spacing needs a new
        // body.
        rebuildBody();
    }
}

void Eyes::setDefinitionId(int32_t id) {
    // Looked up before anything is torn down, so an unknown id leaves the eyes untouched. The
    // spacing is not read again from the new entry.
    XmlNode* definition = findDefinition(id);
    if (!definition) {
        return;
    }
    m_definition = definition;
    destroyBody();
    removeSprites();
    restoreFromPlacement();
    buildSprites();
}

// Any index other than 0 means the right eye. The sprite's vertical scale set here lasts until the
// next blendDisplay, which multiplies it by the openness.
void Eyes::setEyeScale(int32_t eye, float scale) {
    (eye == 0 ? m_leftScale : m_rightScale) = scale;
    if (engine::Sprite* sprite = eye == 0 ? m_leftEye : m_rightEye) {
        sprite->setScale(scale);
    }
}

void Eyes::setBlinkSeed(int32_t seed) {
    // The limit leaves room in an int32 for the tick that reset adds.
    m_blinkSeed = std::clamp(seed, -kSeedRange, kSeedRange);
}

void Eyes::reset() {
    GameObject::reset();
    m_currentPosition = m_placementPosition;
    m_currentAngle = m_placementAngle;
    m_closedSince = -1;
    m_openness = m_previousOpenness = m_targetOpenness = 1.0f;
    const int32_t tick = worldTick(world());
    // The same seed and tick start the same series of blinks again.
    m_blinkRandom.seed(static_cast<uint32_t>(m_blinkSeed + tick));
    m_openUntil = tick + static_cast<int32_t>(m_blinkRandom.nextInt(kOpenTicks));
}

// Has to run before a tick changes the values, or blendDisplay would have no difference to blend.
void Eyes::storePreviousTransform() {
    m_previousPosition = m_currentPosition;
    m_previousAngle = m_currentAngle;
    m_previousOpenness = m_openness;
}

// Each call does one thing: move towards the target, wait while shut, or start a blink when the
// open time is over.
void Eyes::blinkStep() {
    const int32_t now = gameTime();
    if (m_openness != m_targetOpenness) {
        // The min and max land exactly on the target, which is what makes the float comparisons
        // with 0 and 1 reliable: 1, 0.88, 0.76 and so on to 0.04, then 0.
        m_openness = m_openness < m_targetOpenness ? std::min(m_openness + kBlinkStep, m_targetOpenness)
                                                   : std::max(m_openness - kBlinkStep, m_targetOpenness);
    } else if (m_openness == 0.0f) {
        // -1 means the shut moment is not yet noted. Reopening needs game time to move on by at
        // least one tick after it.
        if (m_closedSince == -1) {
            m_closedSince = now;
        }
        if (now >= m_closedSince + 1) {
            m_targetOpenness = 1.0f;
            m_closedSince = -1;
            // The open time counts from the start of the opening, which itself takes nine steps;
            // after a draw of 5 the next blink begins as soon as the eyes are fully open.
            m_openUntil = now + static_cast<int32_t>(m_blinkRandom.nextInt(kOpenTicks));
        }
    } else if (m_openness == 1.0f && now > m_openUntil) {
        m_targetOpenness = 0.0f;
    }
}

void Eyes::blendDisplay(float alpha, float oneMinusAlpha) {
    // With alpha 0.25, openness 0.76 and previous 0.88 this is 0.19 + 0.66 = 0.85; an eye of scale
    // 2 is then drawn 1.7 high at its full width.
    const float open = m_openness * alpha + m_previousOpenness * oneMinusAlpha;
    if (m_leftEye) {
        m_leftEye->setScaleY(open * m_leftScale);
    }
    if (m_rightEye) {
        m_rightEye->setScaleY(open * m_rightScale);
    }
    if (!m_sprite) {
        return;
    }
    const float x = m_currentPosition.x * alpha + m_previousPosition.x * oneMinusAlpha;
    const float y = m_currentPosition.y * alpha + m_previousPosition.y * oneMinusAlpha;
    m_sprite->setPositionXY(x * pointsPerMetre, y * pointsPerMetre);
    m_sprite->setRotation(-(m_currentAngle * alpha + m_previousAngle * oneMinusAlpha) * radiansToDegrees);
    notifyNodeMoved();
}

// The order and sizes have to match readRecord's version 5. Position and angle are not part of it,
// and the id takes a single byte.
int32_t Eyes::writeRecord(ByteBuffer& buffer, const SaveMap&) const {
    buffer.appendByte(static_cast<uint8_t>(xmlIntAttribute(m_definition, "id", 0)));
    buffer.appendFloat(m_spacing);
    buffer.appendByte(m_mirrored ? 1 : 0);
    buffer.appendInt(m_zOrder);
    buffer.appendInt(m_blinkSeed);
    buffer.appendFloat(m_leftScale);
    buffer.appendFloat(m_rightScale);
    // Flips and rotations come from the sprites; without sprites they are written as 0.
    buffer.appendByte(m_leftEye && m_leftEye->isFlipX() ? 1 : 0);
    buffer.appendByte(m_rightEye && m_rightEye->isFlipX() ? 1 : 0);
    buffer.appendFloat(m_leftEye ? m_leftEye->getRotation() : 0.0f);
    buffer.appendFloat(m_rightEye ? m_rightEye->getRotation() : 0.0f);
    return 0;
}

int32_t Eyes::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable&, const ObjectSet&) {
    if (version != 4 && version != 5) {
        return 1;
    }
    // A version 5 record carries no placement, so the one the object already has is kept.
    Position at = m_placementPosition;
    float angle = m_placementAngle;
    if (version == 4) {
        const ByteBuffer::Point point = CheckedRead::point(buffer);
        at = Position{point.x, point.y, 0.0f};
        angle = CheckedRead::value(buffer);
    }
    const int32_t id = buffer.readByte();
    const float spacing = CheckedRead::value(buffer);
    const bool mirrored = buffer.readByte() != 0;
    const int32_t drawOrder = buffer.readInt();
    const int32_t seed = buffer.readInt();
    const float leftScale = CheckedRead::scale(buffer);
    const float rightScale = CheckedRead::scale(buffer);
    const bool leftFlipped = buffer.readByte() != 0;
    const bool rightFlipped = buffer.readByte() != 0;
    const float leftRotation = CheckedRead::value(buffer);
    const float rightRotation = CheckedRead::value(buffer);
    // Everything is read into locals first, so a failed read returns with the object unchanged.
    if (buffer.failed()) {
        return 1;
    }
    setPlacementAll(at, angle, m_currentScale.x, m_currentScale.x);
    m_definition = findDefinition(id);
    m_spacing = spacing;
    m_mirrored = mirrored;
    m_zOrder = drawOrder;
    // A seed kept in range: the reset adds the tick to it.
    m_blinkSeed = seed > kSeedRange ? seed % kSeedRange : seed;
    createBody(m_placementPosition, m_placementAngle);
    buildSprites();
    // Set after the build, which used the former scales, so they are applied to the new sprites
    // below along with the flips and rotations.
    m_leftScale = leftScale;
    m_rightScale = rightScale;
    if (m_leftEye && m_rightEye) {
        m_leftEye->setScale(leftScale);
        m_rightEye->setScale(rightScale);
        m_leftEye->setFlipX(leftFlipped);
        m_rightEye->setFlipX(rightFlipped);
        m_leftEye->setRotation(leftRotation);
        m_rightEye->setRotation(rightRotation);
    }
    storePlacementFromBody();
    return 0;
}

} // namespace q
