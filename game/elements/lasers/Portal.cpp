/*
 * Sends objects between two linked portals and draws the portals with their lights and glows. When
 * an object touches the passage, handleContact moves it to the partner and notes it there as in
 * transit; endContact starts a short delay once it leaves the exit zone, which keeps it from being
 * sent straight back. step works out the light and glow, storePreviousTransform snapshots them and
 * updateGraphics blends the two states. addPortal links portals by their order in the world's
 * list, and removing one portal takes its partner along.
 */
#include "game/elements/lasers/Portal.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/elements/lasers/LaserHooks.h"
#include "game/elements/lasers/LasersContext.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ContactListener.h"
#include "game/world/physics/ShapeCache.h"
#include "services/audio/SoundEvents.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/util/XmlAttributes.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace q {

namespace {

constexpr int32_t kPortalDrawOrder = 5;
// On a sensor fixture this category bit marks the exit zone; a sensor without it is the passage.
constexpr uint16_t kExitZoneBit = 0x8000;
// Marks the rim, whose contacts preSolve may switch off.
constexpr uint16_t kRimBit = 0x2000;

struct KindGraphics {
    const char* background;
    float scale;
    const char* light1;
    const char* glow1;
    const char* light2;
    const char* glow2;
    const char* mask;
};

// Indexed by kind: 0 normal, 1 cube, 2 loop. The background and scale must agree with shapeName
// and shapeScale, or picture and body would differ in size or form.
const KindGraphics kKinds[3] = {
    {"obstacles/portal-bg.png", 0.625f, "obstacles/portal-light-1.png", "obstacles/portal-glow-1.png",
     "obstacles/portal-light-2.png", "obstacles/portal-glow-2.png", "obstacles/portal-mask.png"},
    {"obstacles/portal-cube-bg.png", 1.0f, "obstacles/portal-cube-light-1.png",
     "obstacles/portal-cube-glow-1.png", "obstacles/portal-cube-light-2.png",
     "obstacles/portal-cube-glow-2.png", "obstacles/portal-mask-2.png"},
    {"obstacles/portal-bg.png", 1.0f, "obstacles/portal-loop-light-1.png", "obstacles/portal-loop-glow-1.png",
     "obstacles/portal-loop-light-2.png", "obstacles/portal-loop-glow-2.png", "obstacles/portal-mask.png"},
};

const KindGraphics& graphicsOf(int32_t kind) {
    return kKinds[kind >= 0 && kind <= 2 ? kind : 0];
}

bool isPassage(const b2Fixture* fixture) {
    return fixture->IsSensor() && (fixture->GetFilterData().categoryBits & kExitZoneBit) == 0;
}

bool isExitZone(const b2Fixture* fixture) {
    return fixture->IsSensor() && (fixture->GetFilterData().categoryBits & kExitZoneBit) != 0;
}

// A sprite of the frame, one reference held; null when the frame is not loaded.
engine::Sprite* frameSprite(const char* frame) {
    if (!engine::SpriteFrameCache::instance()->findFrame(frame)) {
        return nullptr;
    }
    engine::Sprite* sprite = engine::Sprite::createWithFrameName(frame);
    if (sprite) {
        sprite->retain();
    }
    return sprite;
}

uint8_t opacityOf(float value) {
    // Clamped first, because converting a float outside the byte's range is undefined.
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

} // namespace

// Makes neither body nor sprites; readRecord or the placing constructor does that.
Portal::Portal(World* world) : GameObject(world) {
    loadDefaults();
    m_zOrder = kPortalDrawOrder;
}

Portal::Portal(World* world, const Position& at) : Portal(world) {
    // The body comes first, because createGraphics reads the portal's position and angle.
    createBody(at, 0.0f);
    createGraphics();
    // The placement is what the level file keeps.
    m_placementPosition = at;
    m_placementAngle = 0.0f;
    storePlacementFromBody();
}

Portal::Portal(const Portal& other) : GameObject(other.world()) {
    copyFrom(other);
    // This link goes one way for now: the source's partner does not point back at the copy.
    // remapPortalLinks replaces it with the copied partner or null.
    linkedPortal = other.linkedPortal;
    enabled = other.enabled;
    kind = other.kind;
    lastChangeTick = other.lastChangeTick;
    // The shape and the sprites depend on the kind, which therefore has to be copied before this.
    createBody(m_placementPosition, m_placementAngle);
    createGraphics();
}

Portal::~Portal() {
    // Only a mutual link is cleared. A copy whose link goes one way must not break up the original
    // pair when it is destroyed.
    if (linkedPortal && linkedPortal->linkedPortal == this) {
        linkedPortal->linkedPortal = nullptr;
    }
    destroyNode();
}

const char* Portal::shapeName() const {
    return kind == 1 ? "portal-cube-bg" : "portal-bg";
}

float Portal::shapeScale() const {
    return kind == 0 ? 0.625f : 1.0f;
}

void Portal::loadDefaults() {
    enabled = propertyDefaultValue(110) != 0.0f;
    // Far enough back that no flash shows at the start: at tick 0, step gets 1.3 - 1000 / 20 =
    // -48.7, which clamps to 0.
    lastChangeTick = -1000;
    lightLevel = previousLightLevel = 255.0f;
    flashBlend = glowLevel = 0.0f;
    m_pendingForce = b2Vec2(0.0f, 0.0f);
    m_pendingTorque = 0.0f;
    // The first fixture of the shape supplies the collision flags and the material. Without the
    // shape, both stay as they were.
    if (const b2FixtureDef* first = ShapeCache::instance().firstFixtureDef(shapeName(), false)) {
        m_flags &= ~ObjectFlag::Sensor;
        if (first->filter.categoryBits & 0x8) {
            m_flags |= ObjectFlag::Category8;
        }
        const uint32_t collide[4][2] = {{0x2, ObjectFlag::CollideWith0},
                                        {0x4, ObjectFlag::CollideWith1},
                                        {0x8, ObjectFlag::CollideWith2},
                                        {0x10, ObjectFlag::CollideWith3}};
        for (const auto& [maskBit, flag] : collide) {
            if (first->filter.maskBits & maskBit) {
                m_flags |= flag;
            } else {
                m_flags &= ~flag;
            }
        }
        // The five parameters are density, friction, restitution, linear damping and angular
        // damping.
        m_bodyParams[0] = first->density;
        m_bodyParams[1] = first->friction;
        m_bodyParams[2] = first->restitution;
    }
    m_flags |= ObjectFlag::Gravity | ObjectFlag::Bullet;
    // A portal is therefore static unless flags set later make it dynamic.
    m_flags &= ~ObjectFlag::Dynamic;
    m_bodyParams[3] = 0.0f;
    m_bodyParams[4] = 0.0f;
}

GameObject* Portal::clone() const {
    return new Portal(*this);
}

// Replaces any body the portal has with a new one of the current kind, flags and parameters, so it
// can be called again after a change to these.
void Portal::createBody(const Position& position, float angle) {
    destroyBody();
    World* world = this->world();
    b2World* physics = world ? world->m_physicsWorld : nullptr;
    // Without a physics world the place is only remembered, with no body.
    if (!physics) {
        m_placementPosition = position;
        m_placementAngle = angle;
        return;
    }
    b2BodyDef def;
    // A frozen portal gets a static body even when it is flagged dynamic.
    def.type = (m_flags & ObjectFlag::Dynamic) && !m_frozen ? b2_dynamicBody : b2_staticBody;
    def.position = b2Vec2(position.x, position.y);
    def.angle = angle;
    def.bullet = true;
    // Box2D takes damping per second, so a stored 0.01 becomes 0.6.
    def.linearDamping = m_bodyParams[3] * 60.0f;
    def.angularDamping = m_bodyParams[4] * 60.0f;
    // Stored as a GameObject address, so it must be read back as GameObject and not as Portal.
    def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<GameObject*>(this));
    m_body = physics->CreateBody(&def);
    world->tagBody(this);
    ShapeCache& shapes = ShapeCache::instance();
    shapes.attachFixtures(m_body, shapeName(), false, shapeScale());
    if (const b2FixtureDef* first = shapes.firstFixtureDef(shapeName(), false)) {
        // The fixtures come with the shape's own material. It is overwritten only when the
        // portal's parameters differ from the first fixture, and then every fixture gets the same
        // values.
        const bool density = first->density != m_bodyParams[0];
        if (density || first->friction != m_bodyParams[1] || first->restitution != m_bodyParams[2]) {
            for (b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) {
                f->SetDensity(m_bodyParams[0]);
                f->SetFriction(m_bodyParams[1]);
                f->SetRestitution(m_bodyParams[2]);
            }
            // Box2D does not update the body's mass when a fixture's density changes; friction and
            // restitution need no such step.
            if (density) {
                m_body->ResetMassData();
            }
        }
    }
    applyCollisionFilter(makeCollisionFilter());
    // The snapshot starts at the new place, so the next blend does not slide the picture over from
    // the old one.
    m_previousPosition = Position{position.x, position.y, 0.0f};
    m_previousAngle = angle;
    computeBoundingRadius();
}

// Applies the object's filter to the fixtures while keeping the bits that tell the portal's parts
// apart.
void Portal::applyCollisionFilter(const b2Filter& filter) {
    if (!m_body) {
        return;
    }
    const bool sensor = (m_flags & ObjectFlag::Sensor) != 0;
    for (b2Fixture* fixture = m_body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        b2Filter next = fixture->GetFilterData();
        // The exit zone keeps the filter of its shape, whatever the portal collides with.
        if (next.categoryBits & kExitZoneBit) {
            continue;
        }
        // The upper six bits stay and the lower ten are replaced: 0x2004 with a filter category of
        // 0x0008 becomes 0x2008.
        next.categoryBits = static_cast<uint16>((next.categoryBits & 0xFC00) | filter.categoryBits);
        next.maskBits = filter.maskBits;
        fixture->SetFilterData(next);
        // Fixtures with the rim bit or a higher one keep the sensor state of their shape; the
        // portal's sensor flag reaches the others.
        if (next.categoryBits < kRimBit && fixture->IsSensor() != sensor) {
            fixture->SetSensor(sensor);
        }
    }
}

// An entry is null when its frame is not loaded, so callers have to check.
std::vector<engine::Sprite*> Portal::overlays() const {
    return {lightSprite1, glowSprite1, maskSprite, lightSprite2, glowSprite2};
}

void Portal::createGraphics() {
    // Drops the old sprites first, so that a change of kind or a second call does not leave them
    // in the layer.
    destroyNode();
    const KindGraphics& g = graphicsOf(kind);
    WorldRenderer* layer = lasers::renderLayer(world());
    const Position at = position();
    const float degrees = -angle() * radiansToDegrees;
    background = frameSprite(g.background);
    if (background) {
        background->setPosition(engine::Point(at.x * pointsPerMetre, at.y * pointsPerMetre));
        background->setRotation(degrees);
        background->setScale(g.scale);
        // With the shape's anchor the picture lies over the fixtures of the body.
        if (ShapeCache::instance().find(shapeName())) {
            background->setAnchorPoint(ShapeCache::instance().anchorPoint(shapeName(), false));
        }
        if (layer) {
            layer->addNode(background, m_layer, kPortalDrawOrder, -1);
        }
    }
    // The light colour comes from the element under general/portal whose id is the kind. If any
    // part of that path is missing, the present colour stays.
    const XmlNode* root = toolsDocument.first_node();
    const XmlNode* general = root ? root->first_node("general") : nullptr;
    const XmlNode* list = general ? general->first_node("portal") : nullptr;
    for (const XmlNode* child = list ? list->first_node() : nullptr; child; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element && xmlIntAttribute(child, "id", 0) == kind) {
            const Color3B c = xmlColorAttributes(child);
            lightColor[0] = c.r;
            lightColor[1] = c.g;
            lightColor[2] = c.b;
            break;
        }
    }
    lightSprite1 = frameSprite(g.light1);
    glowSprite1 = frameSprite(g.glow1);
    lightSprite2 = frameSprite(g.light2);
    glowSprite2 = frameSprite(g.glow2);
    maskSprite = frameSprite(g.mask);
    // Light and glow exist twice: one pair just above the background at 5, the other above the
    // mask at 3999. Whatever is drawn between 7 and 3999 lies over the first pair and under the
    // mask.
    const std::pair<engine::Sprite*, int32_t> orders[] = {
        {lightSprite1, 6}, {glowSprite1, 7}, {maskSprite, 3999}, {lightSprite2, 4000}, {glowSprite2, 4001}};
    for (const auto& [sprite, z] : orders) {
        if (!sprite) {
            continue;
        }
        sprite->setBlendFunc(engine::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
        sprite->setRotation(degrees);
        if (layer) {
            layer->addNode(sprite, m_layer, z, -1);
        }
    }
    for (engine::Sprite* light : {lightSprite1, lightSprite2}) {
        if (light) {
            light->setColor(engine::Color3B{lightColor[0], lightColor[1], lightColor[2]});
        }
    }
    // Glows start unseen; updateGraphics raises them when the portal flashes.
    for (engine::Sprite* glow : {glowSprite1, glowSprite2}) {
        if (glow) {
            glow->setOpacity(0);
        }
    }
    if (maskSprite) {
        // The cube mask is centred on its point, the others hang down from it by their top edge.
        maskSprite->setAnchorPoint(kind == 1 ? engine::Point(0.5f, 0.5f) : engine::Point(0.5f, 1.0f));
        if (kind == 2) {
            maskSprite->setScale(1.3f);
        }
    }
    layoutSprites();
}

// The layer lets go of a sprite before the reference from frameSprite is released. Cleared slots
// make a second call do nothing.
void Portal::destroyNode() {
    WorldRenderer* layer = lasers::renderLayer(world());
    for (engine::Sprite** slot :
         {&background, &lightSprite1, &glowSprite1, &maskSprite, &lightSprite2, &glowSprite2}) {
        if (!*slot) {
            continue;
        }
        if (layer) {
            layer->removeNode(*slot);
        }
        (*slot)->release();
        *slot = nullptr;
    }
}

// Places the overlays by the position and rotation of the background, so the background has to be
// moved first.
void Portal::layoutSprites() {
    if (!background) {
        return;
    }
    const engine::Point p = background->getPosition();
    // Sprite rotation is clockwise in degrees, hence the minus. `u` is the portal's local +y axis:
    // at angle 0 it is (0,1) and the normal kind's light sits 13 points above the centre; at a
    // quarter turn it is (-1,0) and the light sits 13 points to the left.
    const float a = -background->getRotation() * degreesToRadians;
    const engine::Point u(-std::sin(a), std::cos(a));
    auto along = [&](float points) { return engine::Point(p.x + u.x * points, p.y + u.y * points); };
    engine::Point light = along(kind == 0 ? 13.0f : kind == 1 ? 10.0f : 45.0f);
    engine::Point glow = kind == 0 ? along(15.0f) : light;
    engine::Point mask = kind == 0 ? along(8.0f) : kind == 1 ? light : along(24.0f);
    const float degrees = background->getRotation();
    auto place = [&](engine::Sprite* sprite, const engine::Point& at) {
        if (sprite) {
            sprite->setPosition(at);
            sprite->setRotation(degrees);
        }
    };
    place(lightSprite1, light);
    place(glowSprite1, glow);
    place(lightSprite2, light);
    place(glowSprite2, kind == 2 ? light : glow);
    place(maskSprite, mask);
    if (WorldRenderer* layer = lasers::renderLayer(world())) {
        for (engine::Sprite* sprite :
             {background, lightSprite1, glowSprite1, maskSprite, lightSprite2, glowSprite2}) {
            if (sprite) {
                layer->unregisterNode(sprite);
            }
        }
    }
}

void Portal::setPosition(const Position& position) {
    GameObject::setPosition(position);
    if (background) {
        background->setPosition(engine::Point(position.x * pointsPerMetre, position.y * pointsPerMetre));
    }
    layoutSprites();
}

void Portal::setAngle(float a) {
    GameObject::setAngle(a);
    if (background) {
        // Physics angles are counterclockwise radians, so pi / 2 becomes a rotation of -90.
        background->setRotation(-a * radiansToDegrees);
    }
    layoutSprites();
}

void Portal::setNodePosition(const Position& position) {
    GameObject::setNodePosition(position);
    if (background) {
        background->setPosition(engine::Point(position.x * pointsPerMetre, position.y * pointsPerMetre));
    }
    layoutSprites();
}

void Portal::setNodeAngle(float a) {
    GameObject::setNodeAngle(a);
    if (background) {
        background->setRotation(-a * radiansToDegrees);
    }
    layoutSprites();
}

void Portal::setPlacement(const Position& position, float a) {
    GameObject::setPlacement(position, a);
    if (background) {
        background->setPosition(engine::Point(position.x * pointsPerMetre, position.y * pointsPerMetre));
        background->setRotation(-a * radiansToDegrees);
    }
    layoutSprites();
}

void Portal::setVisible(bool visible) {
    GameObject::setVisible(visible);
    for (engine::Sprite* sprite :
         {background, lightSprite1, glowSprite1, maskSprite, lightSprite2, glowSprite2}) {
        if (sprite) {
            sprite->setVisible(visible);
        }
    }
}

void Portal::setOpacity(float opacity) {
    GameObject::setOpacity(opacity);
    const uint8_t byte = opacityOf(opacity * 255.0f);
    // The glows are left out because updateGraphics sets their opacity. For kinds 1 and 2 it also
    // writes that of the lights, replacing the value set here.
    for (engine::Sprite* sprite : {background, maskSprite, lightSprite1, lightSprite2}) {
        if (sprite) {
            sprite->setOpacity(byte);
        }
    }
}

// Answers -2 for an object without a record, -1 for one that has arrived and not yet left the exit
// zone, and otherwise the running tick at which it left.
int32_t Portal::transitTick(const GameObject* object) const {
    for (const auto& [key, tick] : transitTicks) {
        if (key == object) {
            return tick;
        }
    }
    return -2;
}

// Keeps one record per object: an existing one is overwritten, since transitTick reads the first
// match.
void Portal::setTransit(const GameObject* object, int32_t tick) {
    for (auto& [key, value] : transitTicks) {
        if (key == object) {
            value = tick;
            return;
        }
    }
    transitTicks.emplace_back(object, tick);
}

// Records are keyed by address, so a removed object must be forgotten, or a later one at the same
// address would inherit its record.
void Portal::forget(const GameObject* object) {
    std::erase_if(transitTicks, [object](const auto& entry) { return entry.first == object; });
}

void Portal::setEnabled(bool on) {
    if (enabled == on) {
        return;
    }
    const int32_t now = lasers::runningTick(world());
    // Follows the links and switches portals until it meets one already in the wanted state. In a
    // pair this is the starting portal again, so the loop ends after both.
    for (Portal* portal = this; portal && portal->enabled != on; portal = portal->linkedPortal) {
        portal->enabled = on;
        // Also starts the flash in step, whether the portal goes on or off.
        portal->lastChangeTick = now;
    }
}

void Portal::setKind(int32_t newKind) {
    kind = std::clamp(newKind, 0, 2);
    // The own kind is already set, so the partner's call finds both equal and does not come back
    // here.
    if (linkedPortal && linkedPortal->kind != kind) {
        linkedPortal->setKind(kind);
    }
    // Read before the body is destroyed, to build the new one at the same place.
    const Position at = position();
    const float a = angle();
    destroyBody();
    createBody(at, a);
    destroyNode();
    createGraphics();
}

// Called with the ContactRecord of the touching pair. It reports hard hits on a static portal,
// then decides whether the object passes and moves it.
void Portal::handleContact(GameObject* other, void* data) {
    auto* record = static_cast<ContactRecord*>(data);
    if (!enabled || !other || other->typeId() == ObjectType::Base || !other->body() ||
        lasers::timeStopped(world())) {
        return;
    }
    const int32_t type = other->typeId();
    World* world = this->world();
    // Comes before the tests for passing, so a portal without a partner reports hits too. The
    // limit applies to the total impulse, while each contact point is reported with its own peak.
    if (m_body && m_body->GetType() == b2_staticBody && record && world &&
        (type == ObjectType::Obstacle || type == ObjectType::Portal || type == ObjectType::Trigger) &&
        record->totalImpulsePerSecond() > 10.0f) {
        for (ContactPoint* point : record->points) {
            world->registerImpact(this, other, point->worldManifold.points[0], point->peakImpulsePerSecond());
        }
    }
    // Portals do not go through portals, and a portal without a partner sends nothing.
    if (type == ObjectType::Portal || !linkedPortal || !record) {
        return;
    }
    const int32_t now = lasers::runningTick(world);
    const int32_t transit = transitTick(other);
    // An object still in the exit zone is refused. One that left it at tick 100 is refused up to
    // tick 104 and may enter again from 105.
    if (transit != -2 && (transit == -1 || now < transit + 5)) {
        return;
    }
    // The portal can be either body of the record, so its own side is picked first. Touching the
    // rim or the exit zone alone does not send the object.
    const bool mine = record->bodyA == m_body;
    const std::span<b2Fixture* const> fixtures = mine ? record->fixturesA : record->fixturesB;
    if (std::none_of(fixtures.begin(), fixtures.end(), [](const b2Fixture* f) { return isPassage(f); })) {
        return;
    }
    // Objects too large for the portal stay on this side.
    if (other->boundingRadius() > passLimit()) {
        return;
    }
    b2Body* body = other->body();
    // Both speeds are read before the move and set again after it.
    const b2Vec2 v = body->GetLinearVelocity();
    const float w = body->GetAngularVelocity();
    Portal* exit = linkedPortal;
    // The half turn makes an object that goes in against the entry's +y axis come out along the
    // exit's +y axis, turned by the same amount. With the entry at 0 and the exit at pi / 2 it
    // turns by 3 pi / 2.
    const float delta = (exit->angle() + b2_pi) - angle();
    if (type == ObjectType::Avatar && LaserHooks::setAvatarForm) {
        // Passing a cube portal makes the avatar a cube, and passing another kind turns it back.
        LaserHooks::setAvatarForm(other, kind == 1);
    }
    other->setTransform(exit->position(), other->angle() + delta);
    const float phi = exit->angle();
    const float speed = v.Length();
    // The speed is kept but its direction is dropped: at 6 m/s and an exit angle of 0 the object
    // leaves with (0,6), however slanted it came in.
    body->SetLinearVelocity(
        b2Vec2(speed * std::cos(phi + b2_pi / 2.0f), speed * std::sin(phi + b2_pi / 2.0f)));
    body->SetAngularVelocity(w);
    // Takes the snapshot at the exit, so the next frames do not draw the object sliding from one
    // portal to the other.
    other->storePreviousTransform();
    // Recorded at the exit, because there the object now touches the partner's passage and would
    // be sent back at once.
    exit->setTransit(other, -1);
    // Both portals flash from this tick.
    exit->lastChangeTick = now;
    lastChangeTick = now;
    GameData* game = GameData::instance();
    if (game->eventProject && game->eventSystem) {
        platform::EventHandle event;
        // Played where the object went in.
        playSoundEventAtPoint(kind == 0 ? 15 : 21, m_body->GetPosition().x, m_body->GetPosition().y, &event);
        if (event) {
            game->eventSystem->setPitch(event, 0.0f, platform::PitchUnits::Semitones);
        }
    }
}

// Turns the -1 of an arrived object into the tick at which it left the exit zone, from which
// handleContact counts its delay. Objects without a record are ignored, so brushing the zone from
// outside creates none.
void Portal::endContact(GameObject* other, b2Contact* contact) {
    if (!other || !contact || transitTick(other) == -2) {
        return;
    }
    const b2Fixture* mine =
        contact->GetFixtureA()->GetBody() == m_body ? contact->GetFixtureA() : contact->GetFixtureB();
    if (mine->GetBody() == m_body && isExitZone(mine)) {
        setTransit(other, lasers::runningTick(world()));
    }
}

// Lets objects in through the rim from the front while it stays solid from behind. Box2D enables a
// contact again at each update, so the choice holds for one step.
void Portal::preSolve(GameObject* other, b2Contact* contact, const b2Manifold*) {
    if (lasers::timeStopped(world()) || !contact || !m_body) {
        return;
    }
    const b2Fixture* a = contact->GetFixtureA();
    const b2Fixture* b = contact->GetFixtureB();
    if (a->IsSensor() || b->IsSensor()) {
        return;
    }
    const bool second = b->GetBody() == m_body && a->GetBody() != m_body;
    const b2Fixture* mine = second ? b : a;
    // An object with a transit record meets the whole rim as solid, from the front too.
    if ((mine->GetFilterData().categoryBits & kRimBit) == 0 || transitTick(other) != -2) {
        return;
    }
    const b2Vec2 normal = contactWorldNormal(contact);
    const float theta = m_body->GetAngle();
    b2Vec2 facing(std::cos(theta + b2_pi / 2.0f), std::sin(theta + b2_pi / 2.0f));
    // The contact normal points from fixture A to fixture B. When the portal is B it points at the
    // portal, so the axis is turned round to keep the test the same. Example: at angle 0 with the
    // object above, it is (0,1) against (0,1), or (0,-1) against (0,-1); both give 1 and the
    // contact is switched off.
    if (second) {
        facing = -facing;
    }
    if (b2Dot(normal, facing) > 0.0f) {
        contact->SetEnabled(false);
    }
}

float Portal::lightTarget(int32_t tick) const {
    if (!enabled) {
        return 50.0f;
    }
    // Swings between 200 and 255, with 227.5 in the middle; one round takes 2 pi * 20, about 126
    // ticks. A portal that is off stays at 50.
    return 200.0f + 55.0f * 0.5f * (std::sin(static_cast<float>(tick + lightPhase) / 20.0f) + 1.0f);
}

void Portal::step() {
    if (!m_body || !m_body->IsEnabled()) {
        return;
    }
    const int32_t r = lasers::runningTick(world());
    const float target = lightTarget(r);
    // Full for the first 6 ticks after a change, then falling evenly: 0.5 at 16 ticks and 0 from
    // 26 on.
    const float k = std::clamp(1.3f - static_cast<float>(r - lastChangeTick) / 20.0f, 0.0f, 1.0f);
    glowLevel = k;
    glowOpacity = k * 255.0f;
    // Moves a tenth of the way towards k per step, so the light swells and fades softly instead of
    // jumping with the glow.
    flashBlend = 0.9f * flashBlend + 0.1f * k;
    // With a target of 200 and a blend of 0.5 the light is at 227.5.
    lightLevel = (1.0f - flashBlend) * target + flashBlend * 255.0f;
    if (m_flags & ObjectFlag::Dynamic) {
        World* world = this->world();
        const b2Vec2 gravity = world ? world->m_gravity : b2Vec2(0.0f, -9.81f);
        // Gravity is applied here as a force, mass times the world's gravity, on top of the
        // pending force.
        m_body->ApplyForce(m_pendingForce + m_body->GetMass() * gravity, m_body->GetPosition(), true);
        if (m_body->GetType() == b2_dynamicBody) {
            m_body->SetAwake(true);
            m_body->ApplyTorque(m_pendingTorque, true);
        }
    }
    // Cleared for static portals too, so that nothing piles up until the portal becomes dynamic.
    m_pendingForce = b2Vec2(0.0f, 0.0f);
    m_pendingTorque = 0.0f;
}

void Portal::updateGraphics(float alpha, float beta) {
    if (!background) {
        return;
    }
    const Position now = position();
    // alpha weighs the present state and beta the snapshot: from x = 1 to x = 2 metres with alpha
    // 0.25 and beta 0.75 the portal shows at 1.25.
    const engine::Point at((now.x * alpha + m_previousPosition.x * beta) * pointsPerMetre,
                           (now.y * alpha + m_previousPosition.y * beta) * pointsPerMetre);
    const float degrees = -(angle() * alpha + m_previousAngle * beta) * radiansToDegrees;
    const engine::Point was = background->getPosition();
    // Compared with what the sprite shows now, so a portal at rest skips the layout of its
    // overlays.
    const bool moved = was.x != at.x || was.y != at.y || background->getRotation() != degrees;
    background->setPosition(at);
    background->setRotation(degrees);
    const uint8_t glow = opacityOf(glowOpacity * alpha + previousGlowOpacity * beta);
    for (engine::Sprite* sprite : {glowSprite1, glowSprite2}) {
        if (sprite) {
            sprite->setOpacity(glow);
        }
    }
    // The lights of the normal kind do not pulse; they keep the opacity set by reset or
    // setOpacity.
    if (kind != 0) {
        const uint8_t light = opacityOf(lightLevel * alpha + previousLightLevel * beta);
        for (engine::Sprite* sprite : {lightSprite1, lightSprite2}) {
            if (sprite) {
                sprite->setOpacity(light);
            }
        }
    }
    if (moved) {
        layoutSprites();
    }
}

// Must run before the step whose result is to be blended in, or both states would be equal and the
// motion would jerk.
void Portal::storePreviousTransform() {
    if (m_body) {
        const b2Vec2 p = m_body->GetPosition();
        m_previousPosition = Position{p.x, p.y, 0.0f};
        m_previousAngle = m_body->GetAngle();
    }
    previousLightLevel = lightLevel;
    previousGlowOpacity = glowOpacity;
}

void Portal::reset() {
    GameObject::reset();
    m_pendingForce = b2Vec2(0.0f, 0.0f);
    m_pendingTorque = 0.0f;
    // Old records would hold ticks from before the reset and could block an object that has not
    // travelled yet.
    transitTicks.clear();
    // Room for the objects of an attempt's busy moments, so that a transit does not allocate.
    transitTicks.reserve(16);
    lastChangeTick = -1000;
    // Depends on lightPhase, which resetPortals therefore sets first. Both light levels get the
    // same value, so the first frame does not fade from the old one.
    const float target = lightTarget(lasers::runningTick(world()));
    lightLevel = previousLightLevel = target;
    flashBlend = glowLevel = glowOpacity = previousGlowOpacity = 0.0f;
    for (engine::Sprite* light : {lightSprite1, lightSprite2}) {
        if (light) {
            light->setOpacity(opacityOf(target));
        }
    }
    for (engine::Sprite* glow : {glowSprite1, glowSprite2}) {
        if (glow) {
            glow->setOpacity(0);
        }
    }
    updateGraphics(1.0f, 0.0f);
    // updateGraphics skips the layout when the background has not moved, so it is asked for here.
    layoutSprites();
}

int32_t Portal::writeRecord(ByteBuffer& buffer, const SaveMap&) const {
    // readRecord relies on this order. The partner is not written; after loading it follows from
    // the order in which portals are added.
    writeBodyParams(buffer);
    buffer.appendByte(enabled ? 1 : 0);
    buffer.appendByte(static_cast<uint8_t>(kind));
    return 0;
}

// Answers 0 on success and 1 for another version or a buffer that ran out.
int32_t Portal::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable&, const ObjectSet&) {
    if (version != 4 && version != 5) {
        return 1;
    }
    // Version 4 has the place and angle in front of the flags and parameters; for version 5
    // readBodyParams reads what writeBodyParams wrote.
    if (version == 4) {
        const float x = CheckedRead::coordinate(buffer);
        const float y = CheckedRead::coordinate(buffer);
        const float a = CheckedRead::value(buffer);
        m_placementPosition = Position{x, y, 0.0f};
        m_placementAngle = a;
        readBodyFlagsAndParams(buffer);
    } else {
        readBodyParams(buffer);
    }
    enabled = buffer.readByte() != 0;
    const uint8_t readKind = buffer.readByte();
    // Checked before the body and the sprites are built, so a cut-off record creates neither.
    if (buffer.failed()) {
        return 1;
    }
    // An unknown kind is taken as the normal one.
    kind = readKind <= 2 ? readKind : 0;
    // Needs the kind read above, which chooses shape and sprites.
    createBody(m_placementPosition, m_placementAngle);
    createGraphics();
    storePlacementFromBody();
    return 0;
}

void addPortal(World& world, Portal* portal) {
    ObjectList& all = world.m_portals.all;
    // Adding a portal twice must not change the count, on which the pairing depends.
    if (std::find(all.begin(), all.end(), portal) == all.end()) {
        all.push_back(portal);
    }
    // When the count becomes even, the last two in the list are linked: a third portal waits alone
    // until the fourth arrives. A portal that already has a partner is left as it is.
    if (!portal->linkedPortal && all.size() % 2 == 0) {
        auto* first = static_cast<Portal*>(all[all.size() - 2]);
        auto* second = static_cast<Portal*>(all[all.size() - 1]);
        first->linkedPortal = second;
        second->linkedPortal = first;
    }
}

void removePortal(World& world, Portal* portal) {
    std::erase(world.m_portals.all, portal);
    std::erase(world.m_portals.active, portal);
    Portal* partner = portal->linkedPortal;
    // Both links are cut before the partner is removed. Its removal leads back into this function,
    // which then finds no partner and stops.
    portal->linkedPortal = nullptr;
    if (!partner) {
        return;
    }
    partner->linkedPortal = nullptr;
    // While a level, group or template is read or the gameplay layer is cleared, whoever removes
    // objects walks its own list, which holds the partner too: it goes in its turn.
    if ((world.m_level && world.m_level->loading) || LevelFile::sMergingObjects || world.clearingGameplay()) {
        return;
    }
    world.removeObject(partner, true);
}

void portalObjectRemoved(World& world, GameObject* object) {
    if (object->typeId() == ObjectType::Portal) {
        removePortal(world, static_cast<Portal*>(object));
        return;
    }
    // Goes through all portals, as an inactive one can hold a record too.
    for (GameObject* portal : world.m_portals.all) {
        static_cast<Portal*>(portal)->forget(object);
    }
}

void resetPortals(World& world) {
    world.m_portals.active.clear();
    ObjectList& all = world.m_portals.all;
    for (size_t i = 0; i < all.size(); ++i) {
        if (i % 2 == 0) {
            // One value from 0 to 99 is drawn for every two neighbours, so a pair pulses together;
            // a single last portal takes a draw too. The values come from the world's generator,
            // so another number of draws would shift every later random result.
            const auto phase = static_cast<int32_t>(world.m_random.nextRaw() % 100u);
            static_cast<Portal*>(all[i])->lightPhase = phase;
            if (i + 1 < all.size()) {
                static_cast<Portal*>(all[i + 1])->lightPhase = phase;
            }
        }
    }
    // Each reset makes the portal's body anew, which takes the next body tag.
    for (GameObject* portal : all) {
        portal->reset();
        world.deactivateObject(portal);
    }
}

void updateActivePortals(World& world) {
    ObjectList& active = world.m_portals.active;
    size_t kept = 0;
    for (size_t i = 0; i < active.size(); ++i) {
        auto* portal = static_cast<Portal*>(active[i]);
        // Portals outside the world's keep set are put to sleep and dropped from the list. It is
        // compacted in place: `kept` does not run ahead of `i`, so no entry is overwritten before
        // it is read.
        if (!world.physicsKeep().contains(portal)) {
            world.deactivateObject(portal);
            continue;
        }
        active[kept++] = portal;
        // Frozen portals, and all of them while time stands still, stay in the list without
        // stepping.
        if (!portal->frozen() && !world.m_timeStopped) {
            portal->step();
        }
    }
    active.resize(kept);
}

void remapPortalLinks(const std::vector<GameObject*>& sources, const std::vector<GameObject*>& copies) {
    // A copy's partner is the copy of its source's partner, or none: a copy left pointing at a
    // portal that was not copied would take that portal with it when it goes.
    const size_t count = std::min(sources.size(), copies.size());
    // sources[i] and copies[i] belong together. If A and B are linked and both copied, the copy of
    // A still points at B, finds B among the sources at index 1 and takes copies[1].
    for (size_t i = 0; i < count; ++i) {
        auto* copy = dynamic_cast<Portal*>(copies[i]);
        if (!copy || !copy->linkedPortal) {
            continue;
        }
        Portal* partner = nullptr;
        for (size_t j = 0; j < count; ++j) {
            if (sources[j] == copy->linkedPortal) {
                partner = dynamic_cast<Portal*>(copies[j]);
                break;
            }
        }
        copy->linkedPortal = partner;
    }
}

} // namespace q
