/*
 * Implements behaviours that an obstacle carries: going off as an explosive, welding itself to
 * what it touches, and breaking what it hits. Contacts and ticks drive them. A blast pushes the
 * bodies around it and only shortens the timers of the explosives it reaches, so a chain runs on
 * through their own later ticks, and a delayed break is likewise stored on the target and carried
 * out by the target's tick. Clocks, sounds and effects come through the optional functions of
 * ComponentServices, and the physics world comes from the current ObjectHost, so each use first
 * checks that they are there. Record readers expect the caller to have consumed the version number
 * that the writers put first.
 */
#include "game/objects/components/ObjectComponents.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/core/ObjectHost.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

namespace q {

namespace {

int32_t gameTime(const World* world) {
    return ComponentServices::gameTime ? ComponentServices::gameTime(world) : 0;
}

int32_t worldTick(const World* world) {
    return ComponentServices::tick ? ComponentServices::tick(world) : 0;
}

const World* worldOf(const GameObject* object) {
    return object ? object->world() : nullptr;
}

// A cross-cast between two bases of the obstacle class, which needs dynamic_cast. It yields null
// for a null object and for one that is no ComponentOwner, so callers test the result.
ComponentOwner* ownerOf(GameObject* object) {
    return dynamic_cast<ComponentOwner*>(object);
}

void playSound(GameObject* object, int32_t event, float semitones = 0.0f) {
    if (ComponentServices::playSound) {
        ComponentServices::playSound(object, event, semitones);
    }
}

b2World* physicsWorld() {
    ObjectHost* host = ObjectHost::current();
    return host ? host->physicsWorld() : nullptr;
}

// The fixtures' point nearest to the centre: circle centres and polygon vertices, in world
// coordinates.
b2Vec2 nearestFixturePoint(const b2Body* body, const b2Vec2& centre) {
    // The body's origin is the answer for a body without circles or polygons, since other shape
    // types are passed over.
    b2Vec2 best = body->GetPosition();
    float bestDistance = FLT_MAX;
    auto consider = [&](const b2Vec2& local) {
        const b2Vec2 p = body->GetWorldPoint(local);
        const float d = b2DistanceSquared(p, centre);
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    };
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            consider(static_cast<const b2CircleShape*>(shape)->m_p);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            for (int32 i = 0; i < polygon->m_count; ++i) {
                consider(polygon->m_vertices[i]);
            }
        }
    }
    return best;
}

// The bodies whose fixtures touch the box, each once, in the order Box2D reports them.
class BodyCollector : public b2QueryCallback {
public:
    bool ReportFixture(b2Fixture* fixture) override {
        b2Body* body = fixture->GetBody();
        // The set only answers whether a body was seen. Iterating it instead of the vector would
        // order bodies by address, which can differ between runs and would change the order in
        // which forces are applied.
        if (m_seen.insert(body).second) {
            bodies.push_back(body);
        }
        // Returning false would end the query at the first fixture.
        return true;
    }
    std::vector<b2Body*> bodies;

private:
    std::set<const b2Body*> m_seen;
};

} // namespace

// The functions are static and outlive any world, so whatever they capture must be dropped here
// before it goes away. An emptied function makes its callers fall back, for example to clock 0.
void ComponentServices::clear() {
    gameTime = nullptr;
    tick = nullptr;
    timeStopped = nullptr;
    replaying = nullptr;
    screenWallX = nullptr;
    addShake = nullptr;
    registerMineExploded = nullptr;
    spawnParticleEffect = nullptr;
    playSound = nullptr;
    fireSignal = nullptr;
    addLayerSprite = nullptr;
}

void LayerSprite::release() {
    if (!sprite) {
        return;
    }
    // The host must let go of the sprite before the reference is given up, because that reference
    // may be the last one. Clearing the pointer afterwards makes a second call, such as the
    // destructor's, do nothing.
    if (ObjectHost* host = ObjectHost::current()) {
        host->removeSprite(sprite);
    }
    sprite->release();
    sprite = nullptr;
}

// Explosive

void ComponentExplosive::loadParams(const World* world, const XmlNode* definition) {
    force = xmlFloatAttribute(definition, "explosionForce", 2000.0f);
    radius = xmlFloatAttribute(definition, "explosionRadius", 10.0f);
    sensitivity = xmlFloatAttribute(definition, "explosionSensitivity", 0.0f);
    // Seconds become ticks at 60 per second, with the fraction cut off: 2.5 s gives 150. timer is
    // the running countdown and timerLength the full length that reset() restores; 0 means no
    // countdown.
    timer = timerLength =
        static_cast<int32_t>(xmlFloatAttribute(definition, "explosionTimerTime", 0.0f) * 60.0f);
    extraA = 0;
    // Far enough in the past that a normal countdown blinks on its first tick.
    lastBlink = -1000;
    timerStart = gameTime(world);
    brightness = previousBrightness = brightnessTarget = 0.0f;
}

void ComponentExplosive::tick(GameObject* owner) {
    const int32_t g = gameTime(worldOf(owner));
    if (timer > 0) {
        const int32_t deadline = timerStart + timer;
        if (g >= deadline) {
            // Cleared before the blast, so the countdown is spent even when explode() returns
            // early.
            timer = 0;
            explode(owner);
        } else {
            const int32_t remaining = deadline - g;
            // Blinks come faster as the deadline nears: with 180 ticks left the interval is 10 +
            // 40 = 50, with 90 left it is 30, and it never falls below 10. It is worked out anew
            // each tick from the time remaining.
            const int32_t interval = 10 + static_cast<int32_t>(static_cast<float>(remaining) / 4.5f);
            if (g - lastBlink > interval) {
                lastBlink = g;
                brightnessTarget = 1.0f;
                ComponentOwner* o = ownerOf(owner);
                if (!o || o->definitionId() != 99) {
                    playSound(owner, 52);
                }
            }
        }
    }
    previousBrightness = brightness;
    // Each tick covers half the way to the target, so a blink climbs 0, 0.5, 0.75 and so on. The
    // tenth step gives about 0.99902, which passes the threshold below, snaps to 1 and turns the
    // target back to 0 for the fade.
    brightness = 0.5f * brightnessTarget + 0.5f * brightness;
    if (brightness > 0.999f) {
        brightness = 1.0f;
        brightnessTarget = 0.0f;
    }
}

bool ComponentExplosive::handleContact(GameObject* owner, GameObject* other, float peakImpulsePerSecond) {
    // An area trigger never sets it off.
    if (other && other->typeId() == ObjectType::Trigger && other->kind() == 0) {
        return false;
    }
    // The limit is inclusive, so a sensitivity of 0 lets a contact without any impulse set it off.
    // The result tells that the limit was reached, even if explode() then declined.
    if (peakImpulsePerSecond >= sensitivity) {
        explode(owner);
        return true;
    }
    return false;
}

void ComponentExplosive::explode(GameObject* owner) {
    ComponentOwner* self = ownerOf(owner);
    b2Body* body = owner ? owner->body() : nullptr;
    b2World* world = physicsWorld();
    if (!self || !body || !world || self->exploded()) {
        return;
    }
    const b2Vec2 centre = body->GetPosition();
    World* const home = owner->world();
    // Without the service the wall lies infinitely far left in effect, and the test below cannot
    // hold.
    const float wall = ComponentServices::screenWallX ? ComponentServices::screenWallX(home) : -FLT_MAX;
    // Too far behind the screen wall nothing goes off: with the centre at x 10 and a bounding
    // radius of 1, a wall beyond 14.75 stops it. This comes before setExploded(), so the obstacle
    // stays unexploded.
    if (wall > centre.x + owner->boundingRadius() + 3.75f) {
        return;
    }
    // Marked before any service is called, so that a call coming back into explode() for this
    // obstacle ends at the guard above.
    self->setExploded(true);
    if (self->definitionId() == 99 && !(ComponentServices::replaying && ComponentServices::replaying(home)) &&
        ComponentServices::registerMineExploded) {
        ComponentServices::registerMineExploded(home, owner);
    }
    if (ComponentServices::spawnParticleEffect && home) {
        ComponentServices::spawnParticleEffect(*home, "explosion", centre, body->GetAngle(), owner->layer());
    }
    playSound(owner, 43);

    BodyCollector collector;
    b2AABB box;
    box.lowerBound = centre - b2Vec2(radius, radius);
    box.upperBound = centre + b2Vec2(radius, radius);
    // The bodies are gathered as raw pointers first and pushed later. The shake and signal
    // functions run in between and must not destroy a body.
    world->QueryAABB(&collector, box);
    if (ComponentServices::addShake) {
        ComponentServices::addShake(home, force / 5.0f);
    }
    if (ComponentServices::fireSignal) {
        ComponentServices::fireSignal(owner);
    }

    for (b2Body* other : collector.bodies) {
        GameObject* object = objectOfBody(other);
        if (other == body || !object || object->typeId() == ObjectType::Base) {
            continue;
        }
        ComponentOwner* obstacle = object->typeId() == ObjectType::Obstacle ? ownerOf(object) : nullptr;
        ComponentExplosive* explosive = obstacle ? obstacle->explosive() : nullptr;
        const bool dynamic = other->GetType() == b2_dynamicBody;
        // Bodies that cannot be pushed matter only if they carry an explosive with a sensitivity
        // above 0, which the blast may still set off.
        if (!dynamic && !(explosive && explosive->sensitivity > 0.0f)) {
            continue;
        }
        // A dynamic obstacle is pushed at its nearest corner or circle centre, so an off-centre
        // hit also makes it spin. Everything else is measured and pushed at its body's origin.
        const b2Vec2 impact = dynamic && obstacle ? nearestFixturePoint(other, centre) : other->GetPosition();
        b2Vec2 direction = impact - centre;
        // When both points coincide there is no direction to normalise, and the push stays
        // practically zero.
        if (direction.Length() >= FLT_EPSILON) {
            direction.Normalize();
        }
        const float reach = radius + object->boundingRadius();
        const float d2 = b2DistanceSquared(centre, impact);
        // The push falls off with the squared distance. With radius 10, a bounding radius of 2 and
        // force 2000, the reach is 12; at distance 6 that leaves 1 - 36 / 144 = 0.75, a push of
        // 1500.
        const float magnitude = (1.0f - d2 / (reach * reach)) * force;
        const b2Vec2 vector = magnitude * direction;
        if (dynamic) {
            other->SetAwake(true);
            other->ApplyForce(vector, impact, true);
        }
        // Sensitivity is compared here with the squared push, 2,250,000 for a push of 1500,
        // whereas handleContact() compares it with a plain impulse rate. The delay in ticks is the
        // squared distance, so an explosive 6 m away follows after 36 ticks and nearer ones go
        // first.
        if (explosive && explosive->force > 0.0f && explosive->sensitivity < vector.LengthSquared()) {
            explosive->startChainTimer(home, static_cast<int32_t>(d2));
        } else if (object->typeId() == ObjectType::Avatar) {
            // A dynamic avatar gets this call on top of the force already applied to its body.
            if (auto* avatar = dynamic_cast<ComponentAvatar*>(object)) {
                avatar->applyExplosionHit(vector);
            }
        }
    }
}

void ComponentExplosive::startChainTimer(const World* world, int32_t ticks) {
    const int32_t g = gameTime(world);
    // Only an earlier deadline replaces a running one: a timer due at 160 stays when, at 130, a
    // blast asks for 36 ticks, which would be 166. timerLength is left alone, so reset() brings
    // back the configured countdown.
    if (timer <= 0 || g + ticks < timerStart + timer) {
        timerStart = g;
        // At least 1, because tick() takes 0 for no countdown and a blast at almost no distance
        // would be lost.
        timer = std::max(ticks, 1);
    }
}

void ComponentExplosive::attachWarningLight(GameObject* owner) {
    // Any earlier light goes first, so calling this without a running timer simply removes the
    // light.
    warningLight.release();
    if (timer < 1 || !owner) {
        return;
    }
    engine::Sprite* light = engine::Sprite::createWithFrameName("obstacles/small-red-light.png");
    if (!light) {
        return;
    }
    // This is the reference that LayerSprite::release() gives back.
    light->retain();
    warningLight.sprite = light;
    warningLight.layer = owner->layer();
    warningLight.z = owner->zOrder() + 1;
    if (const engine::Sprite* body = owner->sprite()) {
        light->setFlipX(body->isFlipX());
        light->setPosition(body->getPosition());
        light->setRotation(body->getRotation());
    }
    light->setOpacity(static_cast<uint8_t>(std::clamp(brightness, 0.0f, 1.0f) * 255.0f));
    if (ComponentServices::addLayerSprite) {
        ComponentServices::addLayerSprite(owner, light, warningLight.layer, warningLight.z);
    }
}

void ComponentExplosive::updateWarningLight(GameObject* owner, float fraction) {
    engine::Sprite* light = warningLight.sprite;
    if (!light) {
        return;
    }
    // Blends the last two ticks for frames drawn between them: from 0.5 to 0.75 at fraction 0.25
    // the level is 0.5625, an opacity of 143.
    const float level = brightness * fraction + previousBrightness * (1.0f - fraction);
    light->setOpacity(static_cast<uint8_t>(std::clamp(level, 0.0f, 1.0f) * 255.0f));
    if (const engine::Sprite* body = owner ? owner->sprite() : nullptr) {
        light->setPosition(body->getPosition());
        light->setRotation(body->getRotation());
        if (ObjectHost* host = ObjectHost::current()) {
            host->spriteMoved(light);
        }
    }
}

void ComponentExplosive::reset(GameObject* owner) {
    lastBlink = -1000;
    timerStart = gameTime(worldOf(owner));
    timer = timerLength;
    brightness = previousBrightness = brightnessTarget = 0.0f;
}

// The other component must be a ComponentExplosive, as the cast is unchecked. timerStart, the
// blink state and the light are not copied, so a copied countdown is measured from this
// component's own start.
void ComponentExplosive::copySettingsFrom(const GameObjectComponent& other) {
    const auto& from = static_cast<const ComponentExplosive&>(other);
    force = from.force;
    radius = from.radius;
    sensitivity = from.sensitivity;
    extraB = from.extraB;
    timer = from.timer;
    timerLength = from.timerLength;
    extraA = from.extraA;
}

void ComponentExplosive::writeRecord(ByteBuffer& buffer) const {
    buffer.appendInt(kRecordVersion);
    buffer.appendFloat(force);
    buffer.appendFloat(radius);
    buffer.appendFloat(sensitivity);
    buffer.appendInt(timer);
    buffer.appendInt(timerLength);
    buffer.appendInt(extraA);
    buffer.appendInt(extraB);
}

void ComponentExplosive::readRecord(int32_t version, ByteBuffer& buffer) {
    // Three layouts exist: version 1 holds the five common values, versions 2 and 28 to 30 add
    // extraA, and from 31 on extraB follows as well. For other versions nothing is read, and both
    // the fields and the buffer position stay as they were.
    const bool withA = version == 2 || (version >= 28 && version <= 30);
    if (version != 1 && !withA && version < 31) {
        return;
    }
    force = CheckedRead::value(buffer);
    radius = CheckedRead::nonNegative(buffer);
    sensitivity = CheckedRead::value(buffer);
    timer = CheckedRead::interval(buffer);
    timerLength = CheckedRead::interval(buffer);
    if (withA || version >= 31) {
        extraA = buffer.readInt();
    }
    if (version >= 31) {
        extraB = buffer.readInt();
    }
}

// Sticky

void ComponentSticky::stickTo(GameObject* owner, GameObject* other, bool quiet) {
    b2World* world = physicsWorld();
    b2Body* a = owner ? owner->body() : nullptr;
    b2Body* b = other ? other->body() : nullptr;
    if (!world || !a || !b) {
        return;
    }
    // The anchors are the owner's origin and the same point seen from the other body, and the
    // reference angle is their present difference, so the weld holds the pose of this moment
    // without a jerk. Zero stiffness and damping make it rigid.
    b2WeldJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA.SetZero();
    def.localAnchorB = b->GetLocalPoint(a->GetPosition());
    def.referenceAngle = b->GetAngle() - a->GetAngle();
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    // The owner hears when the weld goes with either body (the world's destruction listener), so
    // that no weld outlives its joint.
    def.userData.pointer = reinterpret_cast<uintptr_t>(owner);
    b2Joint* joint = world->CreateJoint(&def);
    const Position p = other->position();
    const float d2 = b2DistanceSquared(b2Vec2(p.x, p.y), a->GetPosition());
    const int32_t g = gameTime(owner->world());
    if (other->typeId() != ObjectType::Avatar) {
        playSound(owner, 31, 9.0f);
    } else {
        if (auto* avatar = dynamic_cast<ComponentAvatar*>(other)) {
            avatar->addStuckCount(1);
        }
        if (!quiet) {
            playSound(owner, 67);
        }
    }
    // The squared distance at this moment is the yardstick tick() uses to tell whether the object
    // has moved away.
    welds.push_back(Weld{joint, g, d2, other});
    stickNotes[other] = g;
}

bool ComponentSticky::hasWeldWith(const GameObject* object) const {
    return std::any_of(welds.begin(), welds.end(), [&](const Weld& weld) {
        return weld.joint && weld.joint->GetBodyB() && weld.object == object;
    });
}

bool ComponentSticky::recentlyStuck(const World* world, const GameObject* object) {
    auto it = stickNotes.find(object);
    if (it == stickNotes.end()) {
        return false;
    }
    // A note made at 100 holds for an avatar through 119 and for anything else through 101. The
    // first question after that deletes it.
    const int32_t window = object && object->typeId() == ObjectType::Avatar ? 20 : 2;
    if (gameTime(world) - it->second < window) {
        return true;
    }
    stickNotes.erase(it);
    return false;
}

void ComponentSticky::releaseAll(bool adjust) {
    b2World* world = physicsWorld();
    for (const Weld& weld : welds) {
        if (adjust && weld.object && weld.object->typeId() == ObjectType::Avatar) {
            if (auto* avatar = dynamic_cast<ComponentAvatar*>(weld.object)) {
                avatar->addStuckCount(-1);
            }
        }
        // Box2D does not call the destruction listener for a joint destroyed directly, so
        // onJointDestroyed() does not change the list during this loop.
        if (world) {
            world->DestroyJoint(weld.joint);
        }
    }
    welds.clear();
    stickNotes.clear();
}

void ComponentSticky::releaseAvatars() {
    b2World* world = physicsWorld();
    // Stuck counts are not touched here. The notes stay too, so recentlyStuck() still holds for
    // these avatars until their window ends.
    std::erase_if(welds, [&](const Weld& weld) {
        if (!weld.object || weld.object->typeId() != ObjectType::Avatar) {
            return false;
        }
        if (world) {
            world->DestroyJoint(weld.joint);
        }
        return true;
    });
}

void ComponentSticky::onJointDestroyed(b2Joint* joint) {
    // Box2D is already destroying the joint, so only the entry is dropped; destroying the joint
    // again would be an error.
    std::erase_if(welds, [&](const Weld& weld) { return weld.joint == joint; });
}

void ComponentSticky::tick(GameObject* owner) {
    b2World* world = physicsWorld();
    b2Body* body = owner ? owner->body() : nullptr;
    if (!world || !body) {
        return;
    }
    const int32_t g = gameTime(owner->world());
    for (size_t i = 0; i < welds.size();) {
        const Weld& weld = welds[i];
        const bool avatar = weld.object->typeId() == ObjectType::Avatar;
        // The limit is a squared force, so four times the value means twice the pull.
        const float limit = avatar ? strength * 4.0f : strength;
        const Position p = weld.object->position();
        // The slack is on squared distances: a weld made at 1 m gives way beyond about 1.005 m.
        // Coming closer never breaks it.
        const bool movedAway =
            b2DistanceSquared(b2Vec2(p.x, p.y), body->GetPosition()) > weld.distanceSquared + 0.01f;
        // The first two ticks of game time are exempt from the force test. The 60 is the inverse
        // time step, which turns the joint's impulse into a force.
        const bool tooHard = g - weld.time > 2 && weld.joint->GetReactionForce(60.0f).LengthSquared() > limit;
        if (!movedAway && !tooHard) {
            ++i;
            continue;
        }
        if (avatar) {
            if (auto* a = dynamic_cast<ComponentAvatar*>(weld.object)) {
                a->addStuckCount(-1);
            }
        }
        // The joint is copied out because erasing shifts the next weld into the place the
        // reference points to. For the same reason the index does not advance.
        b2Joint* joint = weld.joint;
        welds.erase(welds.begin() + static_cast<std::ptrdiff_t>(i));
        world->DestroyJoint(joint);
    }
}

void ComponentSticky::copySettingsFrom(const GameObjectComponent& other) {
    strength = static_cast<const ComponentSticky&>(other).strength;
}

void ComponentSticky::writeRecord(ByteBuffer& buffer) const {
    buffer.appendInt(kRecordVersion);
    buffer.appendFloat(strength);
}

void ComponentSticky::readRecord(int32_t version, ByteBuffer& buffer) {
    if (version >= 1 && version <= 3) {
        strength = CheckedRead::value(buffer);
    }
}

// Breakable

bool ComponentBreakable::handleContact(GameObject* owner, GameObject* other, float) {
    const bool stopped = ComponentServices::timeStopped && ComponentServices::timeStopped(worldOf(owner));
    b2Body* body = owner ? owner->body() : nullptr;
    // The owner must be both spinning and moving fast enough; minimums of 0 always pass.
    if (!enabled || stopped || !body || std::abs(body->GetAngularVelocity()) < minimumSpin ||
        body->GetLinearVelocity().Length() < minimumSpeed) {
        return false;
    }
    ComponentOwner* target = other && other->typeId() == ObjectType::Obstacle ? ownerOf(other) : nullptr;
    if (!target) {
        return false;
    }
    ComponentOwner* self = ownerOf(owner);
    if (delay == 0.0f) {
        target->setHealth(target->health() - damage);
        if (target->health() <= 0.0f) {
            target->breakApart(self && self->definitionId() == 3144 ? 1 : 0);
        }
        return true;
    }
    // A delayed break is stored in the target's own breakable component, so a target without one
    // is unaffected.
    ComponentBreakable* pending = target->breakable();
    if (!pending) {
        return false;
    }
    const int32_t now = worldTick(worldOf(owner));
    const int32_t ticks = static_cast<int32_t>(delay);
    if (pending->pendingStart < 0) {
        pending->pendingStart = now;
        pending->pendingDelay = ticks;
        pending->pendingDamage = damage;
    } else if (pending->pendingStart + pending->pendingDelay > now + ticks) {
        pending->pendingStart = now;
        pending->pendingDelay = ticks;
        pending->pendingDamage = damage;
    }
    return false;
}

void ComponentBreakable::tick(GameObject* owner) {
    // Nothing pending on most ticks: that is known before the owner is looked up.
    if (pendingDelay < 0 || pendingStart < 0 || pendingStart + pendingDelay >= worldTick(worldOf(owner))) {
        return;
    }
    ComponentOwner* self = ownerOf(owner);
    if (!self) {
        return;
    }
    self->setHealth(self->health() - pendingDamage);
    if (self->health() <= 0.0f) {
        self->breakApart(0);
    }
}

// The enabled flag and any pending break stay with each obstacle.
void ComponentBreakable::copySettingsFrom(const GameObjectComponent& other) {
    const auto& from = static_cast<const ComponentBreakable&>(other);
    delay = from.delay;
    minimumSpin = from.minimumSpin;
    minimumSpeed = from.minimumSpeed;
    delayed = from.delayed;
    damage = from.damage;
}

void ComponentBreakable::writeRecord(ByteBuffer& buffer) const {
    buffer.appendInt(kRecordVersion);
    buffer.appendFloat(delay);
    buffer.appendFloat(minimumSpin);
    buffer.appendFloat(minimumSpeed);
    // The damage is not part of the record, so reading one leaves it as it was.
    buffer.appendByte(delayed ? 1 : 0);
}

void ComponentBreakable::readRecord(int32_t version, ByteBuffer& buffer) {
    delay = CheckedRead::value(buffer);
    minimumSpin = CheckedRead::value(buffer);
    if (version >= 2) {
        minimumSpeed = CheckedRead::value(buffer);
    }
    // Before version 3 the flag was not stored and is derived from the delay. Version 1 also lacks
    // the minimum speed, which then keeps its value.
    delayed = version >= 3 ? buffer.readByte() != 0 : delay > 0.0f;
}

} // namespace q
