/*
 * Collects what Box2D reports about touching bodies and passes it to the game objects on them.
 * Begin and post-solve reports are merged into records, which wait until dispatch hands each one
 * to both objects; pre-solve and end reports skip the records and go straight to the objects.
 * Dispatch belongs after the world step, because Box2D locks the world during its callbacks and
 * handlers may destroy bodies. Joints that vanish along with a body are reported to their object
 * separately.
 */
#include "game/world/sim/ContactListener.h"

#include "game/objects/core/GameObject.h"
#include "game/objects/core/ObjectTypes.h"

#include <algorithm>

namespace {

// Dividing an impulse by this gives a per-second value, which holds for steps of a 60th of a
// second.
constexpr float stepLength = 1.0f / 60.0f;

q::GameObject* objectOf(b2Fixture* fixture) {
    return q::objectOfBody(fixture->GetBody());
}

} // namespace

// A cached value of zero or more is returned as it is, so impulses added after the first call are
// not seen. Impulses of 0.2 and 0.5 give a peak of 0.5, returned as 30.
float ContactPoint::peakImpulsePerSecond() {
    if (cachedPeak >= 0.0f) {
        return cachedPeak;
    }
    float peak = 0.0f;
    for (float impulse : normalImpulses) {
        peak = std::max(peak, impulse);
    }
    cachedPeak = peak / stepLength;
    return cachedPeak;
}

// Adds up every sample, so a pair solved several times before dispatch counts each time; 0.2 and
// 0.5 give 42.
float ContactRecord::totalImpulsePerSecond() {
    if (cachedTotal >= 0.0f) {
        return cachedTotal;
    }
    float total = 0.0f;
    for (const auto& point : points) {
        for (float impulse : point->normalImpulses) {
            total += impulse;
        }
    }
    cachedTotal = total / stepLength;
    return cachedTotal;
}

// Fills both caches in one pass, so a later call for the total needs no second loop.
float ContactRecord::peakImpulsePerSecond() {
    if (cachedPeak >= 0.0f) {
        return cachedPeak;
    }
    float peak = 0.0f;
    float total = 0.0f;
    for (const auto& point : points) {
        for (float impulse : point->normalImpulses) {
            peak = std::max(peak, impulse);
            total += impulse;
        }
    }
    cachedPeak = peak / stepLength;
    cachedTotal = total / stepLength;
    return cachedPeak;
}

// Box2D's normal points from fixture A to fixture B, so the answer depends on which body is A. A
// record without samples gives false.
bool ContactRecord::hasDownwardNormal() const {
    return std::any_of(points.begin(), points.end(),
                       [](const auto& point) { return point->worldManifold.normal.y < 0.0f; });
}

bool ContactRecord::hasUpwardNormal() const {
    return std::any_of(points.begin(), points.end(),
                       [](const auto& point) { return point->worldManifold.normal.y > 0.0f; });
}

float contactPenetration(b2Contact* contact) {
    const b2Manifold* manifold = contact->GetManifold();
    if (manifold->pointCount <= 0) {
        return 0.0f;
    }
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    float smallest = world.separations[0];
    for (int32 i = 1; i < manifold->pointCount; ++i) {
        smallest = std::min(smallest, world.separations[i]);
    }
    // Separation is negative where shapes overlap, so the smallest is the deepest: -0.01 and -0.03
    // give 0.03. Shapes still slightly apart give a negative depth.
    return -smallest;
}

ContactListener::~ContactListener() = default;

void ContactListener::BeginContact(b2Contact* contact) {
    // No impulse exists yet, so this makes or updates a record without adding a sample.
    recordContact(contact, nullptr);
}

void ContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) {
    recordContact(contact, impulse);
}

void ContactListener::EndContact(b2Contact* contact) {
    q::GameObject* a = objectOf(contact->GetFixtureA());
    q::GameObject* b = objectOf(contact->GetFixtureB());
    if (a) {
        a->endContact(b, contact);
    }
    if (b) {
        b->endContact(a, contact);
    }
}

void ContactListener::PreSolve(b2Contact* contact, const b2Manifold* oldManifold) {
    q::GameObject* a = objectOf(contact->GetFixtureA());
    q::GameObject* b = objectOf(contact->GetFixtureB());
    if (a) {
        // Runs before the contact is solved, so a handler can still change or disable it for this
        // step.
        a->preSolve(b, contact, oldManifold);
    }
    if (b) {
        b->preSolve(a, contact, oldManifold);
    }
}

void ContactListener::recordContact(b2Contact* contact, const b2ContactImpulse* impulse) {
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();
    q::GameObject* objectA = q::objectOfBody(bodyA);
    // A temporary body without a level object (a query's) has nobody to tell.
    if (!objectA || !q::objectOfBody(bodyB)) {
        return;
    }
    const int32_t key = objectA->tag(bodyA);
    const float depth = contactPenetration(contact);
    const b2Manifold* manifold = contact->GetManifold();
    // One point above 0.01 is enough: 0.005 and 0.02 make a sample that keeps both values. The
    // second impulse is read only when the manifold has two points.
    const bool sample = impulse && manifold->pointCount > 0 &&
                        (impulse->normalImpulses[0] > 0.01f ||
                         (manifold->pointCount == 2 && impulse->normalImpulses[1] > 0.01f));
    auto addSample = [&](ContactRecord& record) {
        if (!sample) {
            return;
        }
        auto point = std::make_unique<ContactPoint>();
        contact->GetWorldManifold(&point->worldManifold);
        // Copied, because Box2D's impulse data is valid only during the callback.
        point->normalImpulses.assign(impulse->normalImpulses, impulse->normalImpulses + impulse->count);
        point->fixtureA = fixtureA;
        point->fixtureB = fixtureB;
        record.points.push_back(std::move(point));
    };

    // Stores the index the new group will get; a known tag keeps its old one. An index stays right
    // when the vector grows, unlike a reference.
    auto [it, added] = m_tagGroups.emplace(key, m_groups.size());
    if (added) {
        m_groups.emplace_back();
    }
    Group& group = m_groups[it->second];
    if (!added) {
        for (auto& record : group) {
            if (record->bodyB == bodyB) {
                record->deepestPenetration = std::max(record->deepestPenetration, depth);
                addSample(*record);
                record->fixturesA.insert(fixtureA);
                record->fixturesB.insert(fixtureB);
                return;
            }
        }
    }
    auto record = std::make_unique<ContactRecord>();
    record->bodyA = bodyA;
    record->bodyB = bodyB;
    record->deepestPenetration = depth;
    addSample(*record);
    // Taken once, when the record is made; later merges leave the transforms as they were at the
    // first report.
    record->transformA = bodyA->GetTransform();
    record->transformB = bodyB->GetTransform();
    record->fixturesA.insert(fixtureA);
    record->fixturesB.insert(fixtureB);
    group.push_back(std::move(record));
}

void ContactListener::dispatch() {
    // Taken out first: a handler may step nothing, but it may destroy bodies, which reports
    // end-contacts back here.
    std::vector<Group> groups;
    groups.swap(m_groups);
    // The indices refer to the groups just taken out, so both containers must be emptied together.
    m_tagGroups.clear();
    for (Group& group : groups) {
        for (auto& record : group) {
            q::GameObject* a = q::objectOfBody(record->bodyA);
            q::GameObject* b = q::objectOfBody(record->bodyB);
            if (a) {
                a->handleContact(b, record.get());
            }
            if (b) {
                b->handleContact(a, record.get());
            }
            // Frees the record once both objects have had it; a handler must not keep the pointer.
            record.reset();
        }
    }
}

// The pointers stay owned by the listener and are valid only until the next dispatch.
std::vector<const ContactRecord*> ContactListener::records() const {
    std::vector<const ContactRecord*> out;
    for (const Group& group : m_groups) {
        for (const auto& record : group) {
            out.push_back(record.get());
        }
    }
    return out;
}

// Box2D calls this for joints destroyed implicitly with one of their bodies, not for those removed
// through DestroyJoint.
void WorldDestructionListener::SayGoodbye(b2Joint* joint) {
    auto* object = reinterpret_cast<q::GameObject*>(joint->GetUserData().pointer);
    if (!object) {
        return;
    }
    switch (object->typeId()) {
    case q::ObjectType::Avatar:
    case q::ObjectType::Item:
    case q::ObjectType::Obstacle:
    case q::ObjectType::Trigger:
    case q::ObjectType::Joint:
        object->onJointDestroyed(joint);
        break;
    default:
        break;
    }
}
