#include "game/world/physics/ContactListener.h"

#include "game/objects/core/GameObject.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/World.h"

#include <algorithm>

namespace {

constexpr float stepLength = 1.0f / 60.0f;

q::GameObject* objectOf(b2Fixture* fixture) {
    return q::objectOfBody(fixture->GetBody());
}

} // namespace

float ContactPoint::peakImpulsePerSecond() {
    if (cachedPeak >= 0.0f) {
        return cachedPeak;
    }
    float peak = 0.0f;
    for (int32_t i = 0; i < impulseCount; ++i) {
        peak = std::max(peak, normalImpulses[i]);
    }
    cachedPeak = peak / stepLength;
    return cachedPeak;
}

float ContactRecord::totalImpulsePerSecond() {
    if (cachedTotal >= 0.0f) {
        return cachedTotal;
    }
    float total = 0.0f;
    for (const ContactPoint* point : points) {
        for (int32_t i = 0; i < point->impulseCount; ++i) {
            total += point->normalImpulses[i];
        }
    }
    cachedTotal = total / stepLength;
    return cachedTotal;
}

float ContactRecord::peakImpulsePerSecond() {
    if (cachedPeak >= 0.0f) {
        return cachedPeak;
    }
    float peak = 0.0f;
    float total = 0.0f;
    for (const ContactPoint* point : points) {
        for (int32_t i = 0; i < point->impulseCount; ++i) {
            peak = std::max(peak, point->normalImpulses[i]);
            total += point->normalImpulses[i];
        }
    }
    cachedPeak = peak / stepLength;
    cachedTotal = total / stepLength;
    return cachedPeak;
}

bool ContactRecord::hasDownwardNormal() const {
    return std::any_of(points.begin(), points.end(),
                       [](const ContactPoint* point) { return point->worldManifold.normal.y < 0.0f; });
}

bool ContactRecord::hasUpwardNormal() const {
    return std::any_of(points.begin(), points.end(),
                       [](const ContactPoint* point) { return point->worldManifold.normal.y > 0.0f; });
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
    return -smallest;
}

ContactListener::~ContactListener() = default;

void ContactListener::BeginContact(b2Contact* contact) {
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
        a->preSolve(b, contact, oldManifold);
    }
    if (b) {
        b->preSolve(a, contact, oldManifold);
    }
}

namespace {

void insertOnce(std::vector<b2Fixture*>& fixtures, b2Fixture* fixture) {
    if (std::find(fixtures.begin(), fixtures.end(), fixture) == fixtures.end()) {
        fixtures.push_back(fixture);
    }
}

} // namespace

ContactRecord* ContactListener::newRecord() {
    if (m_recordsUsed == m_recordPool.size()) {
        m_recordPool.push_back(std::make_unique<ContactRecord>());
    }
    ContactRecord* record = m_recordPool[m_recordsUsed++].get();
    record->fixturesA.clear();
    record->fixturesB.clear();
    record->points.clear();
    record->cachedPeak = -1.0f;
    record->cachedTotal = -1.0f;
    return record;
}

ContactPoint* ContactListener::newPoint() {
    if (m_pointsUsed == m_pointPool.size()) {
        m_pointPool.push_back(std::make_unique<ContactPoint>());
    }
    ContactPoint* point = m_pointPool[m_pointsUsed++].get();
    point->cachedPeak = -1.0f;
    return point;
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
    const bool sample = impulse && manifold->pointCount > 0 &&
                        (impulse->normalImpulses[0] > 0.01f ||
                         (manifold->pointCount == 2 && impulse->normalImpulses[1] > 0.01f));
    auto addSample = [&](ContactRecord& record) {
        if (!sample) {
            return;
        }
        ContactPoint* point = newPoint();
        contact->GetWorldManifold(&point->worldManifold);
        point->impulseCount = std::min<int32_t>(impulse->count, b2_maxManifoldPoints);
        std::copy(impulse->normalImpulses, impulse->normalImpulses + point->impulseCount,
                  point->normalImpulses);
        point->fixtureA = fixtureA;
        point->fixtureB = fixtureB;
        record.points.push_back(point);
    };

    auto it = std::lower_bound(
        m_tagGroups.begin(), m_tagGroups.end(), key,
        [](const std::pair<int32_t, size_t>& entry, int32_t tag) { return entry.first < tag; });
    size_t position;
    if (it == m_tagGroups.end() || it->first != key) {
        position = m_groupCount++;
        if (m_groups.size() < m_groupCount) {
            m_groups.emplace_back();
        }
        m_groups[position].clear();
        m_tagGroups.insert(it, {key, position});
    } else {
        position = it->second;
        for (ContactRecord* record : m_groups[position]) {
            if (record->bodyB == bodyB) {
                record->deepestPenetration = std::max(record->deepestPenetration, depth);
                addSample(*record);
                insertOnce(record->fixturesA, fixtureA);
                insertOnce(record->fixturesB, fixtureB);
                return;
            }
        }
    }
    ContactRecord* record = newRecord();
    record->bodyA = bodyA;
    record->bodyB = bodyB;
    record->deepestPenetration = depth;
    addSample(*record);
    record->transformA = bodyA->GetTransform();
    record->transformB = bodyB->GetTransform();
    insertOnce(record->fixturesA, fixtureA);
    insertOnce(record->fixturesB, fixtureB);
    m_groups[position].push_back(record);
}

void ContactListener::dispatch() {
    // Handlers run after the step and may destroy bodies, which reports end-contacts (never new
    // records) back here.
    for (size_t g = 0; g < m_groupCount; ++g) {
        for (ContactRecord* record : m_groups[g]) {
            q::GameObject* a = q::objectOfBody(record->bodyA);
            q::GameObject* b = q::objectOfBody(record->bodyB);
            if (a) {
                a->handleContact(b, record);
            }
            if (b) {
                b->handleContact(a, record);
            }
            if (a && b) {
                if (World* world = World::instance(); world && world->m_logic) {
                    world->m_logic->processHitContact(a, b);
                }
            }
        }
        m_groups[g].clear();
    }
    m_groupCount = 0;
    m_tagGroups.clear();
    m_recordsUsed = 0;
    m_pointsUsed = 0;
}

std::vector<const ContactRecord*> ContactListener::records() const {
    std::vector<const ContactRecord*> out;
    for (size_t g = 0; g < m_groupCount; ++g) {
        out.insert(out.end(), m_groups[g].begin(), m_groups[g].end());
    }
    return out;
}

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
