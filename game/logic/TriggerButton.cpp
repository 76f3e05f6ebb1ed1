/*
 * Runs a push button made of two bodies: a base, and a cap with its shaft that slides along the
 * base on a prismatic joint. A weld joint locks the cap in its raised place until handleContact()
 * finds something pressing on it from above; press() then breaks the weld and starts the motor.
 * update() watches the travel, and at the lower end it sends output 0, latches pressed and starts
 * the glow. A restart puts the cap back before it makes a new weld, because the weld keeps
 * whatever pose it finds. For drawing, capturePlacement() stores the state that placeSprites()
 * blends with the current one.
 */
#include "game/logic/TriggerButton.h"

#include "game/logic/TriggerArea.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/objects/core/CheckedRead.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ContactListener.h"
#include "game/world/physics/ShapeCache.h"
#include "services/audio/SoundEvents.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

#include <algorithm>
#include <cmath>

namespace q::SignalSystem {

namespace {

constexpr uint32_t kBlendOne = 1;
constexpr uint32_t kBlendOneMinusSourceAlpha = 0x0303;

// Sprite slots of m_sprites.
enum SpriteSlot : size_t { Shaft = 0, Cap, BaseLight1, BaseLight2, Light, Glow };

struct SpriteLayout {
    const char* frame;
    int32_t zOrder;
};
// Indexed by SpriteSlot, so the rows have to keep the order of that enum. The z orders put the
// shaft (6) between the two halves of the base light (5 and 7), with the cap, its light and the
// glow above them.
constexpr SpriteLayout spriteLayout[] = {
    {"obstacles/button-shaft.png", 6},        {"obstacles/button.png", 8},
    {"obstacles/button-base-light-1.png", 5}, {"obstacles/button-base-light-2.png", 7},
    {"obstacles/button-light.png", 9},        {"obstacles/button-glow-light.png", 10},
};

// The offset turned by the angle.
b2Vec2 turned(const b2Vec2& offset, float angle) {
    return b2Mul(b2Rot(angle), offset);
}

// The glow of the e-th tick after the firing: up over five ticks, off over the next four, then on.
uint8_t glowAfter(int32_t e) {
    if (e < 5) {
        // Gives 0, 50, 100, 150 and 200 for ticks 0 to 4.
        return static_cast<uint8_t>(std::min(50 * e, 255));
    }
    if (e <= 8) {
        // Tick 5 is the peak at 255, then 170, 85 and, at tick 8, 0.
        return static_cast<uint8_t>(std::max(255 - 85 * (e - 5), 0));
    }
    // From tick 9 on the product is at least 900, so the result stays 255. The 64-bit product
    // matters for long play: 100 * e would overflow 32 bits once e passes 21474836.
    return static_cast<uint8_t>(std::min<int64_t>(100 * static_cast<int64_t>(e), 255));
}

b2World* physicsWorldOf(const World* world) {
    return world ? world->m_physicsWorld : nullptr;
}

// The fixtures a body gained since `before` was the head of its list (Box2D puts new ones first).
std::vector<b2Fixture*> fixturesAddedSince(b2Body* body, const b2Fixture* before) {
    // With null as `before`, the walk runs to the end of the list and returns all of the body's
    // fixtures.
    std::vector<b2Fixture*> added;
    for (b2Fixture* f = body->GetFixtureList(); f && f != before; f = f->GetNext()) {
        added.push_back(f);
    }
    return added;
}

} // namespace

TriggerButton::TriggerButton() : Trigger(1) {
    GameData::instance();
    if (const XmlNode* triggers = firstChildElement(rootElement(&toolsDocument), "triggers")) {
        definition = firstChildElement(triggers, "button");
    }
    setZOrder(4);
    // Has to follow the lookup above, because the defaults are read from the collision shape that
    // the definition names.
    loadDefaults();
}

// Both calls are made here because the base class destructor can no longer reach this class's
// overrides, and the cap, the joints and the extra sprites are known only to them.
TriggerButton::~TriggerButton() {
    destroyBody();
    destroyNode();
}

void TriggerButton::loadDefaults() {
    mirrored = false;
    // The first fixture of the base's shape supplies the filter flags and the material. Without a
    // collision name or such a fixture, those flags and parameters keep their values.
    const char* collision = xmlTextAttribute(definition, "collision");
    const b2FixtureDef* first =
        collision ? ShapeCache::instance().firstFixtureDef(collision, false) : nullptr;
    m_flags &= ~ObjectFlag::Sensor;
    if (first) {
        if (first->filter.categoryBits & 0x8) {
            m_flags |= ObjectFlag::Category8;
        }
        const uint32_t collide[3][2] = {{0x2, ObjectFlag::CollideWith0},
                                        {0x4, ObjectFlag::CollideWith1},
                                        {0x8, ObjectFlag::CollideWith2}};
        // Each mask bit sets or clears its own flag: a mask of 0x6 sets CollideWith0 and
        // CollideWith1 and clears CollideWith2.
        for (const auto& [maskBit, flag] : collide) {
            if (first->filter.maskBits & maskBit) {
                m_flags |= flag;
            } else {
                m_flags &= ~flag;
            }
        }
        m_bodyParams[0] = first->density;
        m_bodyParams[1] = first->friction;
        m_bodyParams[2] = first->restitution;
    }
    m_flags &= ~(ObjectFlag::CollideWith3 | ObjectFlag::Gravity | ObjectFlag::Bullet);
    // The Dynamic flag describes the cap here; whether the base moves is kept apart in
    // baseDynamic.
    m_flags |= ObjectFlag::Dynamic;
    m_bodyParams[3] = 0.0f;
    m_bodyParams[4] = 0.0f;
    baseDynamic = false;
    m_pendingForce = b2Vec2(0.0f, 0.0f);
    m_pendingTorque = 0.0f;
}

GameObject* TriggerButton::clone() const {
    auto* copy = new TriggerButton();
    copy->copyFrom(*this);
    copy->baseDynamic = baseDynamic;
    copy->mirrored = mirrored;
    copy->definition = definition;
    copy->resetAtCheckpoint = resetAtCheckpoint;
    copy->copyConnections(*this);
    // Bodies come before sprites, since buildSprites() returns at once without a base body. The
    // mirroring and baseDynamic are copied earlier because these two calls read them.
    copy->createBody(position(), angle());
    copy->buildSprites();
    return copy;
}

void TriggerButton::createBody(const Position& position, float angle) {
    World* world = this->world();
    b2World* physics = physicsWorldOf(world);
    if (!physics) {
        Trigger::createBody(position, angle);
        return;
    }
    // Box2D does not recompute a body's mass when a fixture's density changes, so each use of this
    // is followed by ResetMassData() and then keepUnitMass().
    auto setMaterial = [this](const std::vector<b2Fixture*>& fixtures) {
        for (b2Fixture* f : fixtures) {
            f->SetDensity(m_bodyParams[0]);
            f->SetRestitution(m_bodyParams[2]);
            f->SetFriction(m_bodyParams[1]);
        }
    };
    const char* collision = xmlTextAttribute(definition, "collision");

    b2BodyDef baseDef;
    baseDef.type = baseDynamic && !frozen() ? b2_dynamicBody : b2_staticBody;
    baseDef.position = b2Vec2(position.x, position.y);
    baseDef.angle = angle;
    baseDef.bullet = (m_flags & ObjectFlag::Bullet) != 0;
    baseDef.linearDamping = m_bodyParams[3] * 60.0f;
    baseDef.angularDamping = m_bodyParams[4] * 60.0f;
    baseDef.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<GameObject*>(this));
    m_body = physics->CreateBody(&baseDef);
    world->tagBody(this);
    if (collision) {
        ShapeCache::instance().attachFixtures(m_body, collision, false, 1.0f);
    }
    setMaterial(fixturesAddedSince(m_body, nullptr));
    m_body->ResetMassData();
    keepUnitMass(m_body);

    b2BodyDef capDef;
    capDef.type = (m_flags & ObjectFlag::Dynamic) && !frozen() ? b2_dynamicBody : b2_staticBody;
    // The cap sits CapHeight along the base's own up direction. At an angle of pi / 2 the offset
    // (0, CapHeight) turns into (-CapHeight, 0).
    capDef.position = baseDef.position + turned(b2Vec2(0.0f, CapHeight), angle);
    capDef.angle = angle;
    // A sleeping cap would not follow a change around it by itself, so it is kept from sleeping.
    capDef.allowSleep = false;
    capDef.awake = true;
    capDef.fixedRotation = false;
    capDef.bullet = true;
    capDef.enabled = true;
    capDef.gravityScale = 1.0f;
    capDef.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<GameObject*>(this));
    m_capBody = physics->CreateBody(&capDef);
    capTag = world->m_bodyCounter++;
    ShapeCache::instance().attachFixtures(m_capBody, "button", false, 1.0f);
    // Taken before the shaft is attached, so m_capFixtures holds the cap's own fixtures and a
    // touch on the shaft can be told apart from a press.
    const std::vector<b2Fixture*> capOnly = fixturesAddedSince(m_capBody, nullptr);
    m_capFixtures = std::set<b2Fixture*>(capOnly.begin(), capOnly.end());
    ShapeCache::instance().attachFixturesOffset(m_capBody, "button-shaft", 1.0f, 0.0f, ShaftOffset);
    setMaterial(fixturesAddedSince(m_capBody, nullptr));
    m_capBody->ResetMassData();
    keepUnitMass(m_capBody);

    // Waits until both bodies have their fixtures, since the filter is written into existing
    // fixtures only.
    applyCollisionFilter(makeCollisionFilter());

    b2PrismaticJointDef travelDef;
    travelDef.bodyA = m_capBody;
    travelDef.bodyB = m_body;
    // Both local anchors come from the same world point, so the joint's translation is 0 in the
    // raised position. The centre is read after the mass data is settled, because the mass decides
    // where it lies.
    const b2Vec2 anchor = m_capBody->GetWorldCenter();
    travelDef.localAnchorA = m_capBody->GetLocalPoint(anchor);
    travelDef.localAnchorB = m_body->GetLocalPoint(anchor);
    // The axis points down as seen from the cap, and the translation measures the base relative to
    // the cap. A cap that sinks by Travel therefore reads as -Travel, which is why the limits run
    // from -Travel to 0 and the motor speed is negative.
    const float down = angle - b2_pi / 2.0f;
    travelDef.localAxisA = m_capBody->GetLocalVector(b2Vec2(std::cos(down), std::sin(down)));
    travelDef.referenceAngle = m_body->GetAngle() - m_capBody->GetAngle();
    travelDef.enableLimit = true;
    travelDef.lowerTranslation = -Travel;
    travelDef.upperTranslation = 0.0f;
    travelDef.enableMotor = false;
    travelDef.maxMotorForce = 10000.0f;
    travelDef.motorSpeed = -3.0f;
    // The cap and shaft have to slide into the base, so the two bodies do not collide with each
    // other.
    travelDef.collideConnected = false;
    travelDef.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<GameObject*>(this));
    m_travelJoint = static_cast<b2PrismaticJoint*>(physics->CreateJoint(&travelDef));
    createLockJoint();

    storePlacementFromBody();
    capPreviousPosition = m_capBody->GetPosition();
    computeBoundingRadius();
}

// Welds the cap to the base in the pose both have at this moment, so the cap must be in its raised
// place first. An existing lock is kept, which allows repeated calls.
void TriggerButton::createLockJoint() {
    b2World* physics = physicsWorldOf(world());
    if (!physics || !m_body || !m_capBody || m_lockJoint) {
        return;
    }
    b2WeldJointDef lockDef;
    lockDef.bodyA = m_capBody;
    lockDef.bodyB = m_body;
    lockDef.localAnchorA = m_capBody->GetLocalPoint(m_body->GetPosition());
    lockDef.localAnchorB = b2Vec2(0.0f, 0.0f);
    lockDef.referenceAngle = m_body->GetAngle() - m_capBody->GetAngle();
    // Zero stiffness makes the weld rigid instead of springy.
    lockDef.stiffness = 0.0f;
    lockDef.damping = 0.0f;
    lockDef.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<GameObject*>(this));
    m_lockJoint = static_cast<b2WeldJoint*>(physics->CreateJoint(&lockDef));
}

void TriggerButton::destroyJoints() {
    if (m_lockJoint) {
        b2Joint* lock = m_lockJoint;
        m_lockJoint = nullptr;
        // The physics world is taken from the joint's body, so this works without asking world().
        lock->GetBodyA()->GetWorld()->DestroyJoint(lock);
    }
    if (m_travelJoint) {
        b2Joint* travel = m_travelJoint;
        m_travelJoint = nullptr;
        travel->GetBodyA()->GetWorld()->DestroyJoint(travel);
    }
}

// Joints go first: destroying a body also destroys the joints attached to it, which would leave
// the joint members pointing at freed memory. The fixture set is emptied with the cap because its
// pointers end with that body.
void TriggerButton::destroyBody() {
    destroyJoints();
    if (m_capBody) {
        b2Body* cap = m_capBody;
        m_capBody = nullptr;
        m_capFixtures.clear();
        cap->GetWorld()->DestroyBody(cap);
    }
    Trigger::destroyBody();
}

void TriggerButton::destroyNode() {
    // Taken by reference so that the slot itself becomes null and a second call finds nothing to
    // release. The sprite leaves the render layer before its reference is given back.
    for (engine::Sprite*& sprite : m_sprites) {
        if (sprite) {
            if (World* world = this->world(); world && world->m_renderLayer) {
                world->m_renderLayer->removeSprite(sprite);
            }
            sprite->release();
            sprite = nullptr;
        }
    }
    Trigger::destroyNode();
}

// Returns the cap to its raised pose and stops it, so that speed left from play does not carry it
// away again.
void TriggerButton::placeCapOnBase() {
    if (!m_body || !m_capBody) {
        return;
    }
    const float a = m_body->GetAngle();
    m_capBody->SetTransform(m_body->GetPosition() + turned(b2Vec2(0.0f, CapHeight), a), a);
    m_capBody->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    m_capBody->SetAngularVelocity(0.0f);
}

void TriggerButton::setPosition(const Position& position) {
    if (m_body) {
        m_body->SetTransform(b2Vec2(position.x, position.y), m_body->GetAngle());
    }
    // The base has moved by now, so the cap is placed from the new position; it keeps its own
    // angle, which setAngle() sets beforehand.
    if (m_capBody && m_body) {
        m_capBody->SetTransform(m_body->GetPosition() + turned(b2Vec2(0.0f, CapHeight), m_body->GetAngle()),
                                m_capBody->GetAngle());
    }
    placeSprites(1.0f);
}

void TriggerButton::setAngle(float angle) {
    if (m_body) {
        m_body->SetTransform(m_body->GetPosition(), angle);
    }
    placeCapOnBase();
    // Called with the unchanged position to bring the sprites along, which placeCapOnBase() does
    // not do.
    setPosition(position());
}

void TriggerButton::setVisible(bool visible) {
    Trigger::setVisible(visible);
    for (engine::Sprite* sprite : m_sprites) {
        if (sprite) {
            sprite->setVisible(visible);
        }
    }
}

// Freezing makes both bodies static. Thawing gives each its own type back, the cap's from the
// Dynamic flag and the base's from baseDynamic, and renews the mass, which Box2D recomputes
// whenever the type changes.
void TriggerButton::setFrozen(bool frozen) {
    m_frozen = frozen;
    if (frozen) {
        for (b2Body* body : {m_body, m_capBody}) {
            if (body) {
                body->SetType(b2_staticBody);
            }
        }
        return;
    }
    if (m_capBody && (m_flags & ObjectFlag::Dynamic)) {
        m_capBody->SetType(b2_dynamicBody);
        keepUnitMass(m_capBody);
    }
    if (m_body && baseDynamic) {
        m_body->SetType(b2_dynamicBody);
        keepUnitMass(m_body);
    }
}

// Each of the two bodies has its own tag, and a body that is not the base is taken for the cap.
int32_t TriggerButton::tag(b2Body* body) const {
    return body == m_body ? m_tag : capTag;
}

void TriggerButton::setTag(b2Body* body, int32_t tag) {
    if (body == m_body) {
        m_tag = tag;
    } else {
        capTag = tag;
    }
}

// Accepts a contact only when the cap's body takes part, one of the cap's own fixtures is touched,
// and the other object pushes from above. It does not fire: it starts the travel, and update()
// sends the signal once the cap is down.
void TriggerButton::handleContact(GameObject* other, void* data) {
    auto* record = static_cast<ContactRecord*>(data);
    if (!enabled || pressed || !other || other->typeId() == ObjectType::Base || !record || !m_capBody) {
        return;
    }
    int32_t capSide;
    if (record->bodyA == m_capBody) {
        capSide = 0;
    } else if (record->bodyB == m_capBody) {
        capSide = 1;
    } else {
        return;
    }
    // A quick way out for contacts that involve only the shaft; the loop below still checks each
    // point's fixture.
    const auto& touched = capSide == 0 ? record->fixturesA : record->fixturesB;
    if (std::none_of(touched.begin(), touched.end(),
                     [this](b2Fixture* f) { return m_capFixtures.count(f) != 0; })) {
        return;
    }
    // The up direction turns with the cap. For an upright cap it is (0, 1): an object resting on
    // it as the first body gives the normal (0, -1), and as the second body (0, 1), and both count
    // as from above.
    const float t = m_capBody->GetAngle();
    const b2Vec2 up(-std::sin(t), std::cos(t));
    for (ContactPoint* point : record->points) {
        const b2Vec2& normal = point->worldManifold.normal;
        // The normal points from the record's first body to its second: the other object presses
        // from above when it points down into the cap, or up out of it.
        const bool fromAbove = capSide == 1 ? b2Dot(normal, -up) > 0.0f : b2Dot(normal, up) > 0.0f;
        b2Fixture* capFixture = capSide == 0 ? point->fixtureA : point->fixtureB;
        if (fromAbove && m_capFixtures.count(capFixture)) {
            press();
        }
    }
}

// Switches on the motor that drives the cap down and removes the weld that would hold it. It must
// run outside the physics step, because Box2D does not destroy joints while its world is stepping.
void TriggerButton::press() {
    if (m_travelJoint) {
        m_travelJoint->EnableMotor(true);
    }
    playSound(PressSound);
    if (m_lockJoint) {
        b2Joint* lock = m_lockJoint;
        m_lockJoint = nullptr;
        lock->GetBodyA()->GetWorld()->DestroyJoint(lock);
    }
}

void TriggerButton::playSound(int32_t eventId) const {
    const Position p = position();
    platform::EventHandle event;
    if (playSoundEventAtPoint(eventId, p.x, p.y, &event) == 0 && event) {
        GameData::instance()->eventSystem->setPitch(event, 0.0f, platform::PitchUnits::Semitones);
    }
}

// Clears whichever pointer names the joint, so that destroyJoints(), travel() and press() do not
// use a joint that is already gone.
void TriggerButton::onJointDestroyed(b2Joint* joint) {
    if (joint == m_travelJoint) {
        m_travelJoint = nullptr;
    }
    if (joint == m_lockJoint) {
        m_lockJoint = nullptr;
    }
}

// Runs from 0 (raised) to -Travel (fully down). Without the joint it reads as raised.
float TriggerButton::travel() const {
    return m_travelJoint ? m_travelJoint->GetJointTranslation() : 0.0f;
}

void TriggerButton::update() {
    World* world = this->world();
    if (!world || !m_body || !m_body->IsEnabled()) {
        return;
    }
    if (m_flags & ObjectFlag::Dynamic) {
        // Box2D ignores forces and torques on a body that is not dynamic, so these calls move only
        // a base that is dynamic itself.
        m_body->ApplyForce(m_pendingForce + m_body->GetMass() * world->m_gravity, m_body->GetPosition(),
                           true);
        m_body->ApplyTorque(m_pendingTorque, true);
    }
    m_pendingForce = b2Vec2(0.0f, 0.0f);
    m_pendingTorque = 0.0f;
    // A pressTick of -1 means not fired. The level is worked out before the firing test, so the
    // firing tick still shows no glow, and the next tick begins with 50.
    if (pressTick >= 0) {
        glowLevel = glowAfter(std::max(world->m_tick - pressTick, 0));
    }
    // The motor holds the cap at the bottom, so the travel test can stay true for many ticks;
    // pressed lets it send once until a restart clears it. A button disabled while its cap sinks
    // does not fire until it is enabled again.
    if (enabled && !pressed && m_travelJoint && travel() <= -Travel) {
        send(0, 0);
        pressed = true;
        pressTick = world->m_tick;
        playSound(FireSound);
        world->recordAttemptObject(World::ButtonsPressed, this);
    }
}

// Takes no notice of the kind of restart: the button is raised again after either. The cap is put
// back before the lock is made, and the placement is captured last so that the display does not
// blend from the pressed state.
void TriggerButton::resetAtRestart(bool) {
    reset();
    pressed = false;
    // The cap goes back up with the base (which the reset put back on its placement).
    placeCapOnBase();
    if (m_travelJoint) {
        m_travelJoint->GetBodyA()->SetAwake(true);
        m_travelJoint->GetBodyB()->SetAwake(true);
        // Switched off so that the motor does not push against the new weld.
        m_travelJoint->EnableMotor(false);
    }
    m_pendingForce = b2Vec2(0.0f, 0.0f);
    m_pendingTorque = 0.0f;
    createLockJoint();
    pressTick = -1;
    glowLevel = previousGlowLevel = 0;
    capturePlacement();
    placeSprites(1.0f);
}

void TriggerButton::toggleMirror() {
    mirrored = !mirrored;
    // The mirrored shape needs new bodies, while the existing sprites are kept and only flipped.
    rebuildBody();
    for (engine::Sprite* sprite : {m_sprite, m_sprites[Shaft], m_sprites[Cap]}) {
        if (sprite) {
            sprite->setFlipX(mirrored);
        }
    }
    if (m_sprite) {
        if (const char* collision = xmlTextAttribute(definition, "collision")) {
            // The anchor point depends on the mirroring of the shape, so it is fetched again to
            // keep the image on the collision shape.
            m_sprite->setAnchorPoint(ShapeCache::instance().anchorPoint(collision, mirrored));
        }
    }
    placeSprites(1.0f);
}

// The base call takes the filter first and the loop then gives the cap's fixtures the same. They
// keep their upper six category bits: 0x4002 with a filter category of 0x0008 becomes 0x4008.
void TriggerButton::applyCollisionFilter(const b2Filter& filter) {
    Trigger::applyCollisionFilter(filter);
    if (!m_capBody) {
        return;
    }
    const bool sensor = (m_flags & ObjectFlag::Sensor) != 0;
    for (b2Fixture* fixture = m_capBody->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        b2Filter next = fixture->GetFilterData();
        next.categoryBits = static_cast<uint16>((next.categoryBits & 0xFC00) | filter.categoryBits);
        next.maskBits = filter.maskBits;
        fixture->SetFilterData(next);
        // Fixtures with a category of 0x2000 or above keep their sensor state whatever the Sensor
        // flag says.
        if (next.categoryBits < 0x2000 && fixture->IsSensor() != sensor) {
            fixture->SetSensor(sensor);
        }
    }
}

// Makes the current state the starting point of the next blend, so it has to run before the tick
// that moves the bodies.
void TriggerButton::capturePlacement() {
    if (m_body) {
        storePreviousTransform();
    }
    if (m_capBody) {
        capPreviousPosition = m_capBody->GetPosition();
    }
    previousGlowLevel = glowLevel;
}

void TriggerButton::buildSprites() {
    World* world = this->world();
    // An existing base sprite means the set was already built, so it is not built twice.
    if (!world || !m_body || m_sprite) {
        return;
    }
    const char* gfx = xmlTextAttribute(definition, "gfx");
    if (engine::Sprite* base = gfx ? engine::Sprite::createWithFrameName(gfx) : nullptr) {
        if (const char* collision = xmlTextAttribute(definition, "collision")) {
            base->setAnchorPoint(ShapeCache::instance().anchorPoint(collision, mirrored));
        }
        base->setFlipX(mirrored);
        setSprite(base);
    }
    // The colour of the base lights comes from the definition's first child element.
    const XmlNode* lightNode = firstChildElement(definition);
    const Color3B light = xmlColorAttributes(lightNode);
    for (size_t i = 0; i < m_sprites.size(); ++i) {
        engine::Sprite* sprite = engine::Sprite::createWithFrameName(spriteLayout[i].frame);
        // A missing frame leaves its slot null, which is why the other methods test each sprite.
        if (!sprite) {
            continue;
        }
        sprite->retain();
        m_sprites[i] = sprite;
        if (i == Shaft || i == Cap) {
            const char* shape = i == Shaft ? "button-shaft" : "button";
            sprite->setAnchorPoint(ShapeCache::instance().anchorPoint(shape, false));
            sprite->setFlipX(mirrored);
            continue;
        }
        sprite->setBlendFunc(engine::BlendFunc{kBlendOne, kBlendOneMinusSourceAlpha});
        if (i == BaseLight1 || i == BaseLight2) {
            // The two halves meet at the anchor: the first hangs on its bottom edge and the second
            // on its top edge.
            sprite->setAnchorPoint(engine::Point(0.5f, i == BaseLight1 ? 0.0f : 1.0f));
            sprite->setColor(engine::Color3B{light.r, light.g, light.b});
        } else {
            sprite->setAnchorPoint(engine::Point(0.5f, 0.5f));
        }
        if (i == Glow) {
            sprite->setOpacity(0);
        }
    }
    if (world->m_renderLayer) {
        const int32_t renderTag = world->renderTagOf(this);
        if (m_sprite) {
            world->m_renderLayer->addSprite(m_sprite, m_layer, m_zOrder, renderTag, false);
        }
        for (size_t i = 0; i < m_sprites.size(); ++i) {
            if (m_sprites[i]) {
                world->m_renderLayer->addSprite(m_sprites[i], m_layer, spriteLayout[i].zOrder, renderTag,
                                                false);
            }
        }
    }
    // Captured first, so that previous and current transform are equal when the new sprites are
    // placed.
    capturePlacement();
    placeSprites(1.0f);
}

void TriggerButton::placeSprites(float fraction) {
    if (!m_body || !m_capBody) {
        return;
    }
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    const b2Vec2 previousBase(m_previousPosition.x, m_previousPosition.y);
    // A linear blend from the captured transform to the current one: with x going from 2 to 4, a
    // fraction of 0.25 gives 2.5. The cap's position is blended likewise, but its angle is taken
    // as it is now.
    const b2Vec2 base = f * m_body->GetPosition() + (1.0f - f) * previousBase;
    const float baseAngle = f * m_body->GetAngle() + (1.0f - f) * m_previousAngle;
    const b2Vec2 cap = f * m_capBody->GetPosition() + (1.0f - f) * capPreviousPosition;
    const float capAngle = m_capBody->GetAngle();
    const float baseDegrees = -baseAngle * radiansToDegrees;
    const float capDegrees = -capAngle * radiansToDegrees;
    World* world = this->world();
    auto place = [world](engine::Sprite* sprite, const b2Vec2& points, float degrees) {
        if (!sprite) {
            return;
        }
        sprite->setPositionXY(points.x, points.y);
        sprite->setRotation(degrees);
        if (world && world->m_renderLayer) {
            world->m_renderLayer->spriteMoved(sprite);
        }
    };
    const b2Vec2 basePoints = pointsPerMetre * base;
    const b2Vec2 capPoints = pointsPerMetre * cap;
    place(m_sprite, basePoints, baseDegrees);
    // ShaftOffset is in metres and is added before the scaling to points, while the light and glow
    // offsets below are already in points and are added after it.
    place(m_sprites[Shaft], pointsPerMetre * (cap + turned(b2Vec2(0.0f, ShaftOffset), capAngle)), capDegrees);
    place(m_sprites[Cap], capPoints, capDegrees);
    place(m_sprites[BaseLight1], basePoints + turned(b2Vec2(0.0f, 57.75f), baseAngle), baseDegrees);
    place(m_sprites[BaseLight2], basePoints + turned(b2Vec2(0.0f, 58.0f), baseAngle), baseDegrees);
    const b2Vec2 glowPoints = capPoints + turned(b2Vec2(0.0f, 9.0f), capAngle);
    place(m_sprites[Glow], glowPoints, capDegrees);
    place(m_sprites[Light], glowPoints, capDegrees);
    if (m_sprites[Glow]) {
        // The glow fades between ticks as well: from 50 to 100, a fraction of 0.5 gives 75.
        const float glow = glowLevel * f + previousGlowLevel * (1.0f - f);
        m_sprites[Glow]->setOpacity(static_cast<uint8_t>(glow));
    }
}

int32_t TriggerButton::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    const int32_t result = Trigger::writeSignalRecord(buffer, saveMap);
    // Body parameters first, then the base's own flag, the order in which readSignalRecord() takes
    // them.
    writeBodyParams(buffer);
    buffer.appendByte(baseDynamic ? 1 : 0);
    return result;
}

int32_t TriggerButton::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                        const ReceiverMap& receivers) {
    if (version < 18 || Trigger::readSignalRecord(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    Position position = this->position();
    float angle = this->angle();
    if (version < 26) {
        const ByteBuffer::Point at = CheckedRead::point(buffer);
        position = Position{at.x, at.y, 0.0f};
        angle = CheckedRead::value(buffer);
        // Records before version 26 hold the flags beside the parameters; from then on only the
        // parameters are read here.
        readBodyFlagsAndParams(buffer);
    } else {
        readBodyParams(buffer);
    }
    baseDynamic = buffer.readByte() != 0;
    // Checked before the old body is destroyed, so a damaged record neither rebuilds the button
    // nor counts it.
    if (buffer.failed()) {
        return 1;
    }
    destroyBody();
    createBody(position, angle);
    buildSprites();
    if (World* world = this->world()) {
        // Each button read from a record raises the total by one; clone() does not.
        ++world->m_missionTotals[World::ButtonsPressed];
    }
    return 0;
}

} // namespace q::SignalSystem
