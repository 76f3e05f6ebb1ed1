/*
 * Gives a marker its static body, its main sprite and a fading overlay, and keeps the three
 * aligned. Subclasses take the physics defaults in their constructors, then call createBody(),
 * createSprites() and storePlacementFromBody() in that order, directly or through
 * readBodyRecord(). Afterwards placeSprites() draws both sprites between the previous and the
 * current transform. The overlay's opacity is held as previous, current and target values:
 * subclasses move them, and this code only blends the first two.
 */
#include "game/elements/forces/OverlayMarker.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/elements/forces/Forces.h"
#include "game/elements/markers/MarkerObject.h"
#include "game/objects/core/CheckedRead.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/ShapeCache.h"
#include "services/bytes/ByteBuffer.h"

#include <cmath>

namespace q {

namespace {

// With these two factors the overlay's colour is added in full while the picture behind it is
// dimmed by the overlay's alpha.
constexpr uint32_t kGlOne = 1;
constexpr uint32_t kGlOneMinusSourceAlpha = 0x0303;

std::string collisionOf(const XmlNode* definition) {
    return xmlTextAttributeOr(definition, "collision", "");
}

} // namespace

OverlayMarker::OverlayMarker(World* world, const char* definitionName, const char* detailFrame)
    : GameObject(world), m_definition(forcesToolDefinition(definitionName)), m_detailFrame(detailFrame) {
    setZOrderImpl(301);
}

// The qualified call names the version that runs here, since the derived part of the object is
// already gone.
OverlayMarker::~OverlayMarker() {
    OverlayMarker::destroyNode();
}

// Gives back the reference that createSprites() retained, after taking the overlay off the render
// layer. Clearing the pointer makes a second call harmless and lets createSprites() build a new
// overlay.
void OverlayMarker::destroyNode() {
    if (!m_detail) {
        return;
    }
    if (World* world = this->world(); world && world->m_renderLayer) {
        world->m_renderLayer->removeNode(reinterpret_cast<engine::Node*>(m_detail));
    }
    m_detail->release();
    m_detail = nullptr;
}

void OverlayMarker::takePhysicsDefaults() {
    const b2FixtureDef* fixture = ShapeCache::instance().firstFixtureDef(collisionOf(m_definition), false);
    uint32_t flags = ObjectFlag::Bullet | ObjectFlag::Gravity;
    if (fixture) {
        // Mask bits 0x2 to 0x10 map in order to CollideWith0 to CollideWith3: a mask of 0x6 sets
        // CollideWith0 and CollideWith1. Without a fixture, just Bullet and Gravity are set and
        // parameters 0 to 2 are left alone.
        if (fixture->filter.categoryBits & 0x8) {
            flags |= ObjectFlag::Category8;
        }
        const uint16_t mask = fixture->filter.maskBits;
        flags |= (mask & 0x2) ? ObjectFlag::CollideWith0 : 0u;
        flags |= (mask & 0x4) ? ObjectFlag::CollideWith1 : 0u;
        flags |= (mask & 0x8) ? ObjectFlag::CollideWith2 : 0u;
        flags |= (mask & 0x10) ? ObjectFlag::CollideWith3 : 0u;
        setBodyParam(0, fixture->density);
        setBodyParam(1, fixture->friction);
        setBodyParam(2, fixture->restitution);
    }
    setBodyParam(3, 0.0f);
    setBodyParam(4, 0.0f);
    setFlags(flags);
}

void OverlayMarker::createBody(const Position& position, float angle) {
    // The placement is recorded before the world is checked, so a marker without a physics world
    // still knows where it stands.
    m_placementPosition = Position{position.x, position.y, 0.0f};
    m_placementAngle = angle;
    m_angle = angle;
    World* world = this->world();
    if (!world || !world->m_physicsWorld) {
        return;
    }
    // An earlier body is removed first, so calling this again replaces the body. The fixtures are
    // attached before the filter and the bounding radius are worked out.
    destroyBody();
    m_body = world->createStaticBody(this, position, angle);
    world->tagBody(this);
    ShapeCache::instance().attachFixtures(m_body, collisionOf(m_definition), false, 1.0f);
    applyCollisionFilter(makeCollisionFilter());
    storePreviousTransform();
    computeBoundingRadius();
}

// Each sprite is made only if it is missing, so the call can be repeated. A frame that cannot be
// loaded leaves its sprite out, and placeSprites() copes with either one absent.
void OverlayMarker::createSprites() {
    World* world = this->world();
    if (!sprite()) {
        if (engine::Sprite* main =
                engine::Sprite::createWithFrameName(xmlTextAttributeOr(m_definition, "gfx", ""))) {
            // The anchor comes from the collision shape, so the picture lines up with the fixtures
            // and turns about the same point.
            main->setAnchorPoint(ShapeCache::instance().anchorPoint(collisionOf(m_definition), false));
            setSprite(main);
            syncNodeTransform(position(), angle());
            if (world && world->m_renderLayer) {
                world->m_renderLayer->addSprite(main, layer(), zOrder(), -999, false);
            }
        }
    }
    if (!m_detail) {
        m_detail = engine::Sprite::createWithFrameName(m_detailFrame);
        if (m_detail) {
            m_detail->retain();
            m_detail->setBlendFunc(engine::BlendFunc{kGlOne, kGlOneMinusSourceAlpha});
            m_detail->setOpacity(0);
            if (world && world->m_renderLayer) {
                world->m_renderLayer->addNode(reinterpret_cast<engine::Node*>(m_detail), layer(), 40001, 0);
            }
        }
    }
    placeSprites(1.0f, 0.0f, 1.0f);
}

void OverlayMarker::setVisible(bool visible) {
    GameObject::setVisible(visible);
    if (!body()) {
        return;
    }
    const World* world = this->world();
    const bool editor = world && world->m_editor;
    const bool otherLayer = WorldServices::editedLayer && WorldServices::editedLayer() != layer();
    // Outside the editor the body simply follows visibility. In the editor a visible marker loses
    // its body only while editing and on a layer other than the edited one.
    body()->SetEnabled(visible && (!editor || !otherLayer || !isEditing(world)));
}

// Setting all three values at once leaves nothing to fade or blend, so the opacity shows at once.
void OverlayMarker::setAllDetailOpacities(uint8_t opacity) {
    m_detailOpacity = m_previousDetailOpacity = m_targetDetailOpacity = opacity;
}

// The weights are expected to add up to 1. With alpha 0.25, a move from x = 2 to x = 6 is drawn at
// x = 3, and an opacity going from 100 to 200 is drawn at 125.
void OverlayMarker::placeSprites(float alpha, float oneMinusAlpha, float scaleFactor) {
    engine::Sprite* main = sprite();
    const Position now = position();
    const Position& before = previousPosition();
    const float turn = previousAngle() * oneMinusAlpha + angle() * alpha;
    const Position at{before.x * oneMinusAlpha + now.x * alpha, before.y * oneMinusAlpha + now.y * alpha,
                      now.z};
    if (main) {
        syncNodeTransform(at, turn);
        main->setScale(currentScale().x * scaleFactor);
        notifyNodeMoved();
    }
    if (m_detail) {
        m_detail->setPositionXY(at.x * pointsPerMetre, at.y * pointsPerMetre);
        m_detail->setRotation(-turn * radiansToDegrees);
        m_detail->setScale(currentScale().x * scaleFactor);
        if (main) {
            m_detail->setAnchorPoint(main->getAnchorPoint());
        }
        const float opacity = m_detailOpacity * alpha + m_previousDetailOpacity * oneMinusAlpha;
        // The clamp keeps the value within a byte, as converting a float outside that range is
        // undefined.
        m_detail->setOpacity(static_cast<uint8_t>(std::clamp(opacity, 0.0f, 255.0f)));
    }
}

void OverlayMarker::clearPending() {
    m_pendingForce = b2Vec2_zero;
    m_pendingTorque = 0.0f;
}

int32_t OverlayMarker::writeRecord(ByteBuffer& buffer, const SaveMap&) const {
    writeBodyParams(buffer);
    return 0;
}

bool OverlayMarker::readBodyRecord(int32_t version, ByteBuffer& buffer) {
    Position at = m_placementPosition;
    float turn = m_placementAngle;
    if (version == 0) {
        at.x = CheckedRead::coordinate(buffer);
        at.y = CheckedRead::coordinate(buffer);
        at.z = 0.0f;
        turn = CheckedRead::value(buffer);
        readBodyFlagsAndParams(buffer);
    } else {
        readBodyParams(buffer);
    }
    // Tested before building, so a damaged record leaves the marker without a new body or sprites.
    if (buffer.failed()) {
        return false;
    }
    createBody(at, turn);
    createSprites();
    storePlacementFromBody();
    return true;
}

} // namespace q
