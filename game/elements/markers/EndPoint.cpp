/*
 * Runs the tube at the end of a level: a static body, four sprites (tip, two glows, mask), a
 * particle stream at the mouth and a looping sound while active. Placing one and loading one
 * follow the same order: body, sprites, stream, then storePlacementFromBody to line everything up.
 * The sprites are retained here and released in destroyGraphics, while the stream is handed to the
 * world. Moves are limited by the border markers and the checkpoint before the end, and in the
 * editor they take the end checkpoint along. The last function registers all marker classes.
 */
#include "game/elements/markers/EndPoint.h"

#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/elements/effects/ParticleEffect.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/Edge.h"
#include "game/elements/markers/GroupIcon.h"
#include "game/elements/markers/MarkerObject.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace q {

namespace {

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr uint32_t kOne = 1;
// With kOne as the source factor this is OpenGL's blending for premultiplied alpha: the sprite's
// colour is added in full over a background weakened by the sprite's alpha.
constexpr uint32_t kOneMinusSourceAlpha = 0x0303;

WorldRenderer* endRenderLayer(const World* world) {
    return world ? world->m_renderLayer : nullptr;
}

// A sprite from a sheet frame, or else from an image file of that name; null without either.
engine::Sprite* spriteNamed(const std::string& name) {
    if (engine::SpriteFrameCache::instance()->findFrame(name)) {
        return engine::Sprite::createWithFrameName(name);
    }
    return engine::Sprite::createWithFile(name);
}

// A world without level info counts as dawn, and a time of day that is not known falls back to
// index 3, the night colour.
engine::Color3B timeOfDayColour(const World* world, const XmlNode* definition) {
    const TimeOfDay timeOfDay =
        world && world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn;
    const char* names[] = {"colordawn", "colorday", "colordusk", "colornight"};
    const XmlNode* colour =
        firstChildElement(definition, names[isKnown(timeOfDay) ? numberOf(timeOfDay) : 3]);
    return engine::Color3B{static_cast<uint8_t>(xmlIntAttribute(colour, "r", 0)),
                           static_cast<uint8_t>(xmlIntAttribute(colour, "g", 0)),
                           static_cast<uint8_t>(xmlIntAttribute(colour, "b", 0))};
}

// Undoes the retain of buildGraphics. The renderer lets go of the sprite before the reference is
// given up, and the pointer is cleared through the reference parameter, so a second call does
// nothing.
void releaseNode(const World* world, engine::Sprite*& sprite) {
    if (!sprite) {
        return;
    }
    if (WorldRenderer* renderer = endRenderLayer(world)) {
        renderer->removeNode(sprite);
    }
    sprite->release();
    sprite = nullptr;
}

} // namespace

EndPoint::EndPoint(World* world) : GameObject(world) {
    m_definition = firstChildElement(firstChildElement(rootElement(&toolsDocument), "other"), "endpoint");
    m_zOrder = 8;
}

// The order matters: sprites and stream read position and angle, which come from the body once
// there is one.
EndPoint::EndPoint(World* world, const Position& placement) : EndPoint(world) {
    createBody(placement, 0.0f);
    buildGraphics();
    createPipeEffect();
    storePlacementFromBody();
}

EndPoint::~EndPoint() {
    World* world = this->world();
    // A world that lets go of all its objects deletes the stream itself.
    if (m_pipeEffect && world &&
        std::find(world->m_allObjects.begin(), world->m_allObjects.end(), m_pipeEffect) !=
            world->m_allObjects.end()) {
        world->removeObject(m_pipeEffect, true);
    }
    m_pipeEffect = nullptr;
    // The sound callback carries a bare pointer to this object, so it has to be taken off before
    // the object is gone.
    dropLoopEvent();
    destroyGraphics();
}

void EndPoint::destroyGraphics() {
    releaseNode(world(), m_tip);
    releaseNode(world(), m_outerGlow);
    releaseNode(world(), m_innerGlow);
    releaseNode(world(), m_mask);
}

// The mouth lies 2 m behind the tip, against the direction of the angle. A tip at (50, 5) with
// angle 0 has its mouth at (48, 5); after a half turn it is at (52, 5).
Position EndPoint::mouthPoint() const {
    const Position at = position();
    const float a = angle();
    return Position{at.x - 2.0f * std::cos(a), at.y - 2.0f * std::sin(a), 0.0f};
}

void EndPoint::createBody(const Position& position, float angle) {
    World* world = this->world();
    // Without a physics world just the placement is kept, and position and angle are worked from
    // that.
    if (!world || !world->m_physicsWorld) {
        m_placementPosition = position;
        m_placementAngle = angle;
        return;
    }
    destroyBody();
    m_body = world->createStaticBody(this, position, angle);
    // Worlds without the shape (tools and tests without data) keep a tip without fixtures.
    if (ShapeCache::instance().find("tube-tip")) {
        ShapeCache::instance().attachFixtures(m_body, "tube-tip", false, 1.0f);
    }
    world->tagBody(this);
    // The base version is called by name to leave sprites and stream alone; the constructor and
    // readRecord run the override once those exist.
    GameObject::storePlacementFromBody();
    computeBoundingRadius();
}

// Can be called again at any time: the old sprites go first. A sprite whose image is not found
// stays null, and the code that moves or turns the sprites skips it.
void EndPoint::buildGraphics() {
    destroyGraphics();
    WorldRenderer* renderer = endRenderLayer(world());
    const Position at = position();
    // Sprites turn in degrees and in the opposite sense to the body, hence the minus sign: an
    // angle of 0.5 becomes about -28.6.
    const float degrees = -angle() * kDegreesPerRadian;
    m_tip = spriteNamed("obstacles/tube-tip.png");
    if (m_tip) {
        m_tip->retain();
        m_tip->setPosition(engine::Point(at.x * pointsPerMetre, at.y * pointsPerMetre));
        m_tip->setRotation(degrees);
        if (ShapeCache::instance().find("tube-tip")) {
            m_tip->setAnchorPoint(ShapeCache::instance().anchorPoint("tube-tip", false));
        }
        if (renderer) {
            renderer->addNode(m_tip, m_layer, m_zOrder, -1);
        }
    }
    const engine::Color3B colour = timeOfDayColour(world(), m_definition);
    engine::GLProgram* colorize = engine::ShaderCache::instance()->findProgram("ShaderColorize");
    // Shared by both glows, which differ in image and z order alone. The position is not set here;
    // updateGlowPositions gives it at the end. Without the colorize program the sprite keeps its
    // default shader.
    auto glow = [&](const char* attribute, int32_t z) -> engine::Sprite* {
        engine::Sprite* sprite = spriteNamed(xmlTextAttributeOr(m_definition, attribute, ""));
        if (!sprite) {
            return nullptr;
        }
        sprite->retain();
        sprite->setBlendFunc(engine::BlendFunc{kOne, kOneMinusSourceAlpha});
        sprite->setRotation(degrees);
        sprite->setColor(colour);
        if (colorize) {
            sprite->setShaderProgram(colorize);
        }
        if (renderer) {
            renderer->addNode(sprite, m_layer, z, -1);
        }
        return sprite;
    };
    m_outerGlow = glow("glowgfx2", 4000);
    m_innerGlow = glow("glowgfx", 9);
    m_mask = spriteNamed("obstacles/tube-mask.png");
    if (m_mask) {
        m_mask->retain();
        m_mask->setBlendFunc(engine::BlendFunc{kOne, kOneMinusSourceAlpha});
        m_mask->setRotation(degrees);
        // Anchored at the middle of its left edge, so the mask stretches from its point in the
        // direction of the tube and turns about that edge.
        m_mask->setAnchorPoint(engine::Point(0.0f, 0.5f));
        if (renderer) {
            renderer->addNode(m_mask, m_layer, 3999, -1);
        }
    }
    updateGlowPositions();
}

// Places glows and mask at fixed distances in points behind the tip, turned with it. With the tip
// at x = 1000 and no turn, the glows land at 847 and the mask at 853. The angle is read back from
// the tip sprite when there is one, so callers must turn the tip before they call this.
void EndPoint::updateGlowPositions() {
    const Position at = position();
    const engine::Point tip(at.x * pointsPerMetre, at.y * pointsPerMetre);
    const float theta = (m_tip ? -m_tip->getRotation() * kRadiansPerDegree : angle());
    const engine::Point glowAt = tip + engine::Point(-153.0f * std::cos(theta), -153.0f * std::sin(theta));
    const engine::Point maskAt = tip + engine::Point(-147.0f * std::cos(theta), -147.0f * std::sin(theta));
    WorldRenderer* renderer = endRenderLayer(world());
    for (auto [sprite, point] :
         {std::pair{m_outerGlow, glowAt}, std::pair{m_innerGlow, glowAt}, std::pair{m_mask, maskAt}}) {
        if (sprite) {
            sprite->setPosition(point);
            if (renderer) {
                renderer->unregisterNode(sprite);
            }
        }
    }
}

void EndPoint::createPipeEffect() {
    World* world = this->world();
    XmlNode* effect = firstChildElement(rootElement(&particleEffectsDocument), "end-pipe");
    XmlNode* emitter = firstChildElement(effect);
    // An existing stream is kept, so a repeated call does not add a second one to the world.
    if (!world || !emitter || m_pipeEffect) {
        return;
    }
    auto* pipe = new ParticleEffect(world, emitter, mouthPoint(), angle(), 1.0f, m_layer);
    pipe->runsInTimeStop = true;
    m_pipeEffect = pipe;
    world->addObject(pipe, false, true);
}

// Limits x step by step, then moves body, tip, stream, end checkpoint and glows. The height is
// taken as requested. With the checkpoint before the end at 40, a request for 38 ends at 40.01.
void EndPoint::setPosition(const Position& requested) {
    World* world = this->world();
    float x = requested.x;
    if (world) {
        if (world->checkpoints().borderLeft() &&
            world->checkpoints().borderLeft()->position().x >= requested.x) {
            x = world->checkpoints().borderLeft()->position().x;
        }
        if (GameObject* right = world->checkpoints().borderRight();
            right && requested.x >= right->position().x) {
            // The end point pushes the right marker ahead of it. Its x is then read back from the
            // marker, so both end up at the same place even if the marker did not go all the way.
            right->setPosition(Position{requested.x, right->position().y, 0.0f});
            right->storePlacementFromBody();
            world->onObjectAdded(right);
            x = right->position().x;
        }
        const size_t n = world->checkpoints().list().size();
        // The entry before the last is the nearest checkpoint in front of the end. The size is
        // unsigned, so n - 2 would wrap around for a shorter list.
        if (n >= 2) {
            x = std::max(x, world->checkpoints().list()[n - 2]->position().x + 0.01f);
        }
    }
    const Position at{x, requested.y, 0.0f};
    if (m_body) {
        m_body->SetTransform(b2Vec2(at.x, at.y), m_body->GetAngle());
    } else {
        m_placementPosition = at;
    }
    if (m_tip) {
        m_tip->setPosition(engine::Point(at.x * pointsPerMetre, at.y * pointsPerMetre));
        if (WorldRenderer* renderer = endRenderLayer(world)) {
            renderer->unregisterNode(m_tip);
        }
    }
    notifyNodeMoved();
    if (m_pipeEffect) {
        m_pipeEffect->setPosition(mouthPoint());
    }
    // In the editor the end checkpoint comes along (a move up or down too), unless it is what
    // moves the end point.
    if (isEditing(world) && !world->checkpoints().list().empty()) {
        auto* last = dynamic_cast<Checkpoint*>(world->checkpoints().list().back());
        const Position from = last ? last->position() : Position{};
        // The flag breaks the circle in which checkpoint and end point would keep moving each
        // other. The comparison skips a checkpoint that is already there.
        if (last && !last->movingEndPoint() && (from.x != at.x || from.y != at.y)) {
            last->moveWithStarts(at);
            last->storePlacementFromBody();
        }
    }
    updateGlowPositions();
}

void EndPoint::setAngle(float turn) {
    if (m_body) {
        m_body->SetTransform(m_body->GetPosition(), turn);
    } else {
        m_placementAngle = turn;
    }
    const float degrees = -turn * kDegreesPerRadian;
    for (engine::Sprite* sprite : {m_tip, m_outerGlow, m_innerGlow, m_mask}) {
        if (sprite) {
            sprite->setRotation(degrees);
        }
    }
    if (m_tip) {
        if (WorldRenderer* renderer = endRenderLayer(world())) {
            renderer->unregisterNode(m_tip);
        }
    }
    notifyNodeMoved();
    if (m_pipeEffect) {
        m_pipeEffect->setAngle(turn);
    }
    // Comes after the sprites were turned, since it takes the angle from the tip. A quarter turn
    // from 0 swings the glows from the left of the tip to below it.
    updateGlowPositions();
}

// Switches the stream in every mode, the sound just outside editing. An event is fetched on
// activation and given up on deactivation, so between two active spells no handle is held.
void EndPoint::setActive(bool active) {
    GameObject::setActive(active);
    if (auto* pipe = dynamic_cast<ParticleEffect*>(m_pipeEffect)) {
        pipe->enabled = active;
        pipe->refreshEmission();
    }
    // No loop sound while editing; the editor's test play and publish validation are play.
    if (isEditing(world())) {
        return;
    }
    if (active && !hasLoopEvent()) {
        acquireLoopEvent();
    }
    // Reached without an event when none could be fetched or when switching off something that was
    // not sounding; the end point then simply stays silent.
    if (!hasLoopEvent()) {
        return;
    }
    platform::EventSystem* system = GameData::instance()->eventSystem;
    if (!system) {
        return;
    }
    if (active) {
        const Position at = position();
        const platform::AudioVector where{at.x, at.y, 0.0f};
        const platform::AudioVector still{0.0f, 0.0f, 0.0f};
        system->start(m_loopEvent);
        system->set3DAttributes(m_loopEvent, &where, &still);
        system->setPitch(m_loopEvent, 0.0f, platform::PitchUnits::Semitones);
    } else {
        // A stopped instance goes back to the event system: the next activation takes a new one.
        system->setCallback(m_loopEvent, nullptr, nullptr);
        system->stop(m_loopEvent, false);
        m_loopEvent = {};
    }
}

void EndPoint::acquireLoopEvent() {
    GameData* data = GameData::instance();
    if (!data->eventProject || !data->eventSystem) {
        return;
    }
    platform::EventHandle event;
    // On failure m_loopEvent stays empty and the next activation tries again.
    if (data->eventProject->getEventByProjectID(53, platform::EventMode::Default, &event) !=
        platform::AudioResult::Ok) {
        return;
    }
    m_loopEvent = event;
    // The event system may take the instance away for another sound. The callback then clears the
    // handle, so that later calls do not act on an instance this object no longer has. The lambda
    // captures nothing and gets the object through the user pointer.
    data->eventSystem->setCallback(
        event,
        [](platform::EventHandle stolen, int32_t type, void* self) {
            if (type == platform::EventCallbackStolen) {
                static_cast<EndPoint*>(self)->releaseSoundEvent(&stolen);
            }
        },
        this);
}

void EndPoint::releaseSoundEvent(void* event) {
    // Only the handle in use is cleared; a late notice about an earlier instance must not drop the
    // current one.
    if (event && *static_cast<platform::EventHandle*>(event) == m_loopEvent) {
        m_loopEvent = {};
    }
}

void EndPoint::dropLoopEvent() {
    if (!hasLoopEvent()) {
        return;
    }
    if (platform::EventSystem* system = GameData::instance()->eventSystem) {
        system->stop(m_loopEvent, true);
        system->setCallback(m_loopEvent, nullptr, nullptr);
    }
    m_loopEvent = {};
}

void EndPoint::reset() {
    // The base class restores the placement first, so the mouth point below is worked out from the
    // restored transform.
    GameObject::reset();
    if (auto* pipe = dynamic_cast<ParticleEffect*>(m_pipeEffect)) {
        pipe->setPosition(mouthPoint());
        pipe->runsInTimeStop = true;
    }
    dropLoopEvent();
}

// Besides storing the transform, this brings tip, stream and glows in line with it, which is why
// building and loading end with this call. The tip is turned before the glows are placed because
// they follow its rotation.
void EndPoint::storePlacementFromBody() {
    GameObject::storePlacementFromBody();
    const Position at = position();
    if (m_tip) {
        m_tip->setPosition(engine::Point(at.x * pointsPerMetre, at.y * pointsPerMetre));
        m_tip->setRotation(-angle() * kDegreesPerRadian);
    }
    if (m_pipeEffect) {
        m_pipeEffect->setPlacementAll(at, angle(), m_currentScale.x, m_currentScale.y);
    }
    updateGlowPositions();
}

// Nothing of its own is written: a version 2 record is read with the placement already set on the
// object.
int32_t EndPoint::writeRecord(ByteBuffer&, const SaveMap&) const {
    return 0;
}

// Version 1 carries x, y and angle itself, version 2 is empty, and others are refused with 1. A
// short buffer is noticed before the placement is touched or anything is built.
int32_t EndPoint::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable&, const ObjectSet&) {
    if (version == 1) {
        const float x = CheckedRead::coordinate(buffer);
        const float y = CheckedRead::coordinate(buffer);
        const float a = CheckedRead::value(buffer);
        if (buffer.failed()) {
            return 1;
        }
        setPlacementAll(Position{x, y, 0.0f}, a, m_placementScale.x, m_placementScale.y);
    } else if (version != 2) {
        return 1;
    }
    createBody(m_placementPosition, m_placementAngle);
    buildGraphics();
    createPipeEffect();
    storePlacementFromBody();
    return 0;
}

// Has to run before levels are read, as the factory makes these types through the creators entered
// here. The creators use the bare constructors; an end point or edge gets its body and sprites in
// readRecord. New edge pieces of a row come from the separate maker installed below.
void registerMarkerClasses() {
    registerObjectCreator(ObjectType::Checkpoint,
                          [](World* world, int32_t) { return new Checkpoint(world); });
    registerObjectCreator(ObjectType::EndPoint, [](World* world, int32_t) { return new EndPoint(world); });
    registerObjectCreator(ObjectType::LevelBorderMarker,
                          [](World* world, int32_t) { return new LevelBorderMarker(world); });
    registerObjectCreator(ObjectType::Edge, [](World* world, int32_t) { return new Edge(world); });
    installEdgePieceMaker();
    installGroupIconMaker();
    installCheckpointHooks();
}

} // namespace q
