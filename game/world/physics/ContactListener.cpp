#include "game/world/physics/ContactListener.h"

#include "game/objects/core/GameObject.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/World.h"

#include <algorithm>

namespace {

constexpr float kContactStepLength = 1.0f / 60.0f;
// The pair table's smallest size in use.
constexpr size_t kFewestPairSlots = 64;
// The records a group holds before its pairs are looked up through the table rather than along
// its chain (a short chain is walked faster than a table slot is fetched).
constexpr int32_t kChainedRecords = 4;

// The object is read from the fixture, which the step has just read, rather than from its body's
// user data, which lies on a line of the body the step may not have read.
q::GameObject* objectOf(b2Fixture* fixture) {
    return q::objectOfFixture(fixture);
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
    cachedPeak = peak / kContactStepLength;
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
    cachedTotal = total / kContactStepLength;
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
    cachedPeak = peak / kContactStepLength;
    cachedTotal = total / kContactStepLength;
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

namespace {
// The normal of a circles manifold, from A's centre to B's (along x where they coincide), and the two
// centres in the world.
b2Vec2 circlesNormal(const b2Manifold& manifold, const b2Transform& xfA, const b2Transform& xfB,
                     b2Vec2& pointA, b2Vec2& pointB) {
    b2Vec2 normal(1.0f, 0.0f);
    pointA = b2Mul(xfA, manifold.localPoint);
    pointB = b2Mul(xfB, manifold.points[0].localPoint);
    if (b2DistanceSquared(pointA, pointB) > b2_epsilon * b2_epsilon) {
        normal = pointB - pointA;
        normal.Normalize();
    }
    return normal;
}

// The points and separations of a face manifold: the face lies on the body at `faceXf`, the clip
// points on the other. Each point is midway between its place on the face's side (its skin
// included) and on the other's, and the separation runs from the face's side to the other's, so
// that either body's face gives the same figures. Returns the face's normal in the world.
b2Vec2 faceContactPoints(const b2Manifold& manifold, const b2Transform& faceXf, float faceRadius,
                         const b2Transform& clipXf, float clipRadius, b2WorldManifold* out) {
    const b2Vec2 normal = b2Mul(faceXf.q, manifold.localNormal);
    const b2Vec2 planePoint = b2Mul(faceXf, manifold.localPoint);
    for (int32 i = 0; i < manifold.pointCount; ++i) {
        const b2Vec2 clipPoint = b2Mul(clipXf, manifold.points[i].localPoint);
        const b2Vec2 onFace = clipPoint + (faceRadius - b2Dot(clipPoint - planePoint, normal)) * normal;
        const b2Vec2 onClip = clipPoint - clipRadius * normal;
        out->points[i] = 0.5f * (onFace + onClip);
        out->separations[i] = b2Dot(onClip - onFace, normal);
    }
    return normal;
}
} // namespace

void contactWorldManifold(const b2Contact* contact, b2WorldManifold* out) {
    const b2Manifold* manifold = contact->GetManifold();
    const int32 pointCount = manifold->pointCount;
    if (pointCount == 0) {
        return;
    }
    const b2Fixture* fixtureA = contact->GetFixtureA();
    const b2Fixture* fixtureB = contact->GetFixtureB();
    const b2Transform& xfA = fixtureA->GetBody()->GetTransform();
    const b2Transform& xfB = fixtureB->GetBody()->GetTransform();
    const float radiusA = fixtureA->GetShape()->m_radius;
    const float radiusB = fixtureB->GetShape()->m_radius;
    switch (manifold->type) {
    case b2Manifold::e_circles: {
        b2Vec2 pointA;
        b2Vec2 pointB;
        const b2Vec2 normal = circlesNormal(*manifold, xfA, xfB, pointA, pointB);
        const b2Vec2 cA = pointA + radiusA * normal;
        const b2Vec2 cB = pointB - radiusB * normal;
        out->normal = normal;
        out->points[0] = 0.5f * (cA + cB);
        out->separations[0] = b2Dot(cB - cA, normal);
        break;
    }
    case b2Manifold::e_faceA:
        out->normal = faceContactPoints(*manifold, xfA, radiusA, xfB, radiusB, out);
        break;
    case b2Manifold::e_faceB:
        // From A to B.
        out->normal = -faceContactPoints(*manifold, xfB, radiusB, xfA, radiusA, out);
        break;
    }
}

b2Vec2 contactWorldNormal(const b2Contact* contact) {
    const b2Manifold* manifold = contact->GetManifold();
    if (manifold->pointCount == 0) {
        return b2Vec2(1.0f, 0.0f);
    }
    const b2Transform& xfA = contact->GetFixtureA()->GetBody()->GetTransform();
    const b2Transform& xfB = contact->GetFixtureB()->GetBody()->GetTransform();
    switch (manifold->type) {
    case b2Manifold::e_circles: {
        b2Vec2 pointA;
        b2Vec2 pointB;
        return circlesNormal(*manifold, xfA, xfB, pointA, pointB);
    }
    case b2Manifold::e_faceA:
        return b2Mul(xfA.q, manifold->localNormal);
    case b2Manifold::e_faceB:
        return -b2Mul(xfB.q, manifold->localNormal);
    }
    return b2Vec2(1.0f, 0.0f);
}

namespace {
// Minus the smallest separation of a world manifold's first `pointCount` points (at least one).
float penetrationOf(const b2WorldManifold& world, int32 pointCount) {
    float smallest = world.separations[0];
    for (int32 i = 1; i < pointCount; ++i) {
        smallest = std::min(smallest, world.separations[i]);
    }
    return -smallest;
}
} // namespace

float contactPenetration(b2Contact* contact) {
    const b2Manifold* manifold = contact->GetManifold();
    if (manifold->pointCount <= 0) {
        return 0.0f;
    }
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    return penetrationOf(world, manifold->pointCount);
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

ContactPoint& ContactListener::addPoint(int32_t record) {
    if (m_pointCount == m_points.size()) {
        m_points.emplace_back();
    }
    ContactPoint& point = m_points[m_pointCount++];
    point.cachedPeak = -1.0f;
    point.record = record;
    ++m_records[static_cast<size_t>(record)].pointCount;
    return point;
}

void ContactListener::addFixtureOnce(int32_t record, int32_t side, b2Fixture* fixture) {
    ContactRecord& owner = m_records[static_cast<size_t>(record)];
    int32_t* link = &owner.moreFixtures[side];
    while (*link >= 0) {
        FixtureLink& entry = m_fixtureLinks[static_cast<size_t>(*link)];
        if (entry.fixture == fixture) {
            return;
        }
        link = &entry.next;
    }
    *link = static_cast<int32_t>(m_fixtureLinks.size());
    m_fixtureLinks.push_back(FixtureLink{fixture, -1, record, side});
    ++owner.fixtureCount[side];
}

int32_t ContactListener::groupOfTag(int32_t tag) const {
    if (tag >= 0 && static_cast<size_t>(tag) < m_tagTable.size()) {
        return m_tagTable[static_cast<size_t>(tag)] - 1;
    }
    auto it = std::lower_bound(
        m_tagGroups.begin(), m_tagGroups.end(), tag,
        [](const std::pair<int32_t, int32_t>& entry, int32_t key) { return entry.first < key; });
    return it == m_tagGroups.end() || it->first != tag ? -1 : it->second;
}

void ContactListener::addGroup(int32_t tag) {
    const auto group = static_cast<int32_t>(m_groups.size());
    m_groups.push_back(Group{-1, -1, tag});
    if (tag >= 0 && static_cast<size_t>(tag) < m_tagTable.size()) {
        m_tagTable[static_cast<size_t>(tag)] = group + 1;
        return;
    }
    auto it = std::lower_bound(
        m_tagGroups.begin(), m_tagGroups.end(), tag,
        [](const std::pair<int32_t, int32_t>& entry, int32_t key) { return entry.first < key; });
    m_tagGroups.insert(it, {tag, group});
}

ContactListener::PairSlot& ContactListener::pairSlot(int32_t tag, const b2Body* bodyB) {
    const uint64_t mixed = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(bodyB)) ^
                            (static_cast<uint64_t>(static_cast<uint32_t>(tag)) << 40)) *
                           0x9E3779B97F4A7C15ull;
    for (size_t i = static_cast<size_t>(mixed >> 32) & m_pairMask;; i = (i + 1) & m_pairMask) {
        PairSlot& slot = m_pairSlots[i];
        if (slot.step != m_step || (slot.bodyB == bodyB && slot.tag == tag)) {
            return slot;
        }
    }
}

void ContactListener::freePairSlots() {
    if (++m_step == 0) {
        std::fill(m_pairSlots.begin(), m_pairSlots.end(), PairSlot{});
        m_step = 1;
    }
}

void ContactListener::usePairSlots(size_t slots) {
    if (m_pairSlots.size() < slots) {
        m_pairSlots.resize(slots);
    }
    m_pairMask = slots - 1;
    // The pairs entered so far go where the new size puts them.
    freePairSlots();
    for (const Group& group : m_groups) {
        if (group.count <= kChainedRecords) {
            continue;
        }
        for (int32_t r = group.first; r >= 0; r = m_records[static_cast<size_t>(r)].nextInGroup) {
            const b2Body* bodyB = m_records[static_cast<size_t>(r)].bodyB;
            pairSlot(group.tag, bodyB) = PairSlot{bodyB, group.tag, r, m_step};
        }
    }
}

int32_t ContactListener::addRecord(int32_t group, int32_t tag, b2Fixture* fixtureA, b2Fixture* fixtureB,
                                   bool keepsDepth) {
    if (group < 0) {
        group = static_cast<int32_t>(m_groups.size());
        addGroup(tag);
    }
    // A record left from an earlier step is set anew whole, but for the lists, which layOut sets.
    const auto index = static_cast<int32_t>(m_recordCount);
    if (m_recordCount == m_records.size()) {
        m_records.emplace_back();
    }
    ContactRecord& record = m_records[m_recordCount++];
    record.bodyA = fixtureA->GetBody();
    record.bodyB = fixtureB->GetBody();
    record.cachedPeak = -1.0f;
    record.cachedTotal = -1.0f;
    record.deepestPenetration = 0.0f;
    record.pointCount = 0;
    record.fixtureCount[0] = 1;
    record.fixtureCount[1] = 1;
    record.firstFixtures[0] = fixtureA;
    record.firstFixtures[1] = fixtureB;
    record.moreFixtures[0] = -1;
    record.moreFixtures[1] = -1;
    record.nextInGroup = -1;
    record.keepsDepth = keepsDepth;
    Group& entry = m_groups[static_cast<size_t>(group)];
    if (entry.last >= 0) {
        m_records[static_cast<size_t>(entry.last)].nextInGroup = index;
    } else {
        entry.first = index;
    }
    entry.last = index;
    if (++entry.count > kChainedRecords) {
        // A group just grown long enters its records into the table; a long one its new record.
        const bool grown = entry.count == kChainedRecords + 1;
        enterPairs(group, grown ? entry.first : index, grown ? static_cast<size_t>(entry.count) : 1);
    }
    return index;
}

void ContactListener::recordContact(b2Contact* contact, const b2ContactImpulse* impulse) {
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();
    q::GameObject* objectA = objectOf(fixtureA);
    q::GameObject* objectB = objectOf(fixtureB);
    // A temporary body without a level object (a query's) has nobody to tell.
    if (!objectA || !objectB) {
        return;
    }
    m_laidOut = false;
    const int32_t key = objectA->tag(bodyA);

    // The pair's record so far: along its group's chain while the group is short, through the
    // pair table once it is long.
    const int32_t group = groupOfTag(key);
    int32_t found = -1;
    bool made = false;
    if (group >= 0) {
        const Group& entry = m_groups[static_cast<size_t>(group)];
        if (entry.count <= kChainedRecords) {
            for (int32_t r = entry.first; r >= 0; r = m_records[static_cast<size_t>(r)].nextInGroup) {
                if (m_records[static_cast<size_t>(r)].bodyB == bodyB) {
                    found = r;
                    break;
                }
            }
        } else if (const PairSlot& slot = pairSlot(key, bodyB); slot.step == m_step) {
            found = slot.record;
        }
    }
    if (found >= 0) {
        const ContactRecord& record = m_records[static_cast<size_t>(found)];
        if (record.firstFixtures[0] != fixtureA) {
            addFixtureOnce(found, 0, fixtureA);
        }
        if (record.firstFixtures[1] != fixtureB) {
            addFixtureOnce(found, 1, fixtureB);
        }
    } else {
        const bool keepsDepth =
            objectA->typeId() == q::ObjectType::Avatar || objectB->typeId() == q::ObjectType::Avatar;
        found = addRecord(group, key, fixtureA, fixtureB, keepsDepth);
        made = true;
    }

    const b2Manifold* manifold = contact->GetManifold();
    const int32 pointCount = manifold->pointCount;
    if (pointCount <= 0) {
        return;
    }
    const bool sample = impulse && (impulse->normalImpulses[0] > 0.01f ||
                                    (pointCount == 2 && impulse->normalImpulses[1] > 0.01f));
    const bool keepsDepth = m_records[static_cast<size_t>(found)].keepsDepth;
    if (!sample && !keepsDepth) {
        return;
    }
    // The world manifold, worked out once for the depth and the sample: into the sample itself
    // when there is one.
    b2WorldManifold scratch;
    b2WorldManifold* worldManifold = &scratch;
    if (sample) {
        ContactPoint& point = addPoint(found);
        point.impulseCount = std::min<int32_t>(impulse->count, b2_maxManifoldPoints);
        for (int32_t i = 0; i < b2_maxManifoldPoints; ++i) {
            point.normalImpulses[i] = i < point.impulseCount ? impulse->normalImpulses[i] : 0.0f;
        }
        point.fixtureA = fixtureA;
        point.fixtureB = fixtureB;
        worldManifold = &point.worldManifold;
    }
    contactWorldManifold(contact, worldManifold);
    if (keepsDepth) {
        // A pair's first report sets the depth, a later one deepens it (a report without points
        // counts as 0).
        const float depth = penetrationOf(*worldManifold, pointCount);
        float& deepest = m_records[static_cast<size_t>(found)].deepestPenetration;
        deepest = made ? depth : std::max(deepest, depth);
    }
}

void ContactListener::enterPairs(int32_t group, int32_t from, size_t count) {
    m_pairEntries += count;
    if (2 * m_pairEntries > m_pairMask + 1) {
        size_t slots = m_pairMask == 0 ? kFewestPairSlots : m_pairMask + 1;
        while (2 * m_pairEntries > slots) {
            slots *= 2;
        }
        // Enters every long group's records, these among them.
        usePairSlots(slots);
        return;
    }
    const int32_t tag = m_groups[static_cast<size_t>(group)].tag;
    for (int32_t r = from; r >= 0; r = m_records[static_cast<size_t>(r)].nextInGroup) {
        const b2Body* bodyB = m_records[static_cast<size_t>(r)].bodyB;
        pairSlot(tag, bodyB) = PairSlot{bodyB, tag, r, m_step};
    }
}

void ContactListener::layOut() {
    if (m_laidOut) {
        return;
    }
    m_laidOut = true;
    // Each record's lists take the next stretch of the laid-out arrays, as long as its counts say;
    // then one pass over the samples and one over the further fixtures deal them out in the order
    // they arrived, which is each list's own order. Reading the stores front to back, rather than
    // following each record's chain, lets the loads go ahead without waiting on each other. A side
    // with one fixture shows the record's own first fixture and takes no stretch.
    // Sized first, so that the spans taken below stay valid: a side with more than one fixture
    // has at least one further, so they take at most twice as many places as there are further.
    // The arrays only grow: the places past this step's lists are left as they are.
    if (m_pointOrder.size() < m_pointCount) {
        m_pointOrder.resize(m_pointCount);
    }
    if (m_fixtureOrder.size() < 2 * m_fixtureLinks.size()) {
        m_fixtureOrder.resize(2 * m_fixtureLinks.size());
    }
    size_t points = 0;
    size_t fixtures = 0;
    for (ContactRecord& record : std::span(m_records.data(), m_recordCount)) {
        const auto pointCount = static_cast<size_t>(record.pointCount);
        record.points = std::span<ContactPoint* const>(m_pointOrder.data() + points, pointCount);
        record.nextPointPlace = points;
        points += pointCount;
        for (int32_t side = 0; side < 2; ++side) {
            const auto fixtureCount = static_cast<size_t>(record.fixtureCount[side]);
            std::span<b2Fixture* const> list(&record.firstFixtures[side], 1);
            if (fixtureCount > 1) {
                list = std::span<b2Fixture* const>(m_fixtureOrder.data() + fixtures, fixtureCount);
                m_fixtureOrder[fixtures] = record.firstFixtures[side];
                record.nextFixturePlace[side] = fixtures + 1;
                fixtures += fixtureCount;
            }
            (side == 0 ? record.fixturesA : record.fixturesB) = list;
        }
    }
    for (ContactPoint& point : std::span(m_points.data(), m_pointCount)) {
        m_pointOrder[m_records[static_cast<size_t>(point.record)].nextPointPlace++] = &point;
    }
    for (const FixtureLink& link : m_fixtureLinks) {
        m_fixtureOrder[m_records[static_cast<size_t>(link.record)].nextFixturePlace[link.side]++] =
            link.fixture;
    }
}

void ContactListener::dispatch() {
    layOut();
    // The handlers start by asking each object of a record about itself, and the objects lie all
    // over the heap. Their first lines are asked for up front, all at once, so that the loads
    // overlap instead of each handler waiting on its own. No body has gone yet: only the handlers
    // below may destroy any.
    for (const ContactRecord& record : std::span(m_records.data(), m_recordCount)) {
        __builtin_prefetch(q::objectOfBody(record.bodyA));
        __builtin_prefetch(q::objectOfBody(record.bodyB));
    }
    // Handlers run after the step and may destroy bodies, which reports end-contacts (never new
    // records) back here.
    for (const Group& group : m_groups) {
        for (int32_t r = group.first; r >= 0; r = m_records[static_cast<size_t>(r)].nextInGroup) {
            ContactRecord* record = &m_records[static_cast<size_t>(r)];
            q::GameObject* a = q::objectOfBody(record->bodyA);
            q::GameObject* b = q::objectOfBody(record->bodyB);
            if (a) {
                a->handleContact(b, record);
            }
            if (b) {
                b->handleContact(a, record);
            }
            if (a && b) {
                if (World* world = m_world; world && world->m_logic && world->m_logic->hitContactsWanted()) {
                    world->m_logic->processHitContact(a, b);
                }
            }
        }
    }
    for (const Group& group : m_groups) {
        if (group.tag >= 0 && static_cast<size_t>(group.tag) < m_tagTable.size()) {
            m_tagTable[static_cast<size_t>(group.tag)] = 0;
        }
    }
    // The next step's pairs find none of this one's slots taken; a table far larger than this
    // step needed uses half as many.
    freePairSlots();
    if (m_pairMask + 1 > kFewestPairSlots && 8 * m_pairEntries < m_pairMask + 1) {
        m_pairMask /= 2;
    }
    m_pairEntries = 0;
    // clear() keeps the room for the next step.
    m_recordCount = 0;
    m_pointCount = 0;
    m_fixtureLinks.clear();
    m_groups.clear();
    m_tagGroups.clear();
    m_laidOut = true;
}

void ContactListener::reserve(size_t records, size_t samples) {
    // The world's tags so far and room for the bodies play adds (emitted objects, effects).
    const size_t tags =
        (m_world ? static_cast<size_t>(std::max(m_world->m_bodyCounter, 0)) : 0) + records + 1024;
    if (m_tagTable.size() < tags) {
        m_tagTable.resize(tags, 0);
    }
    m_records.reserve(records);
    size_t slots = kFewestPairSlots;
    while (slots < 2 * records) {
        slots *= 2;
    }
    if (m_pairSlots.size() < slots) {
        m_pairSlots.resize(slots);
    }
    m_groups.reserve(records);
    m_tagGroups.reserve(records);
    m_fixtureLinks.reserve(2 * records);
    m_fixtureOrder.reserve(4 * records);
    m_points.reserve(samples);
    m_pointOrder.reserve(samples);
}

std::vector<const ContactRecord*> ContactListener::records() {
    layOut();
    std::vector<const ContactRecord*> out;
    for (const Group& group : m_groups) {
        for (int32_t r = group.first; r >= 0; r = m_records[static_cast<size_t>(r)].nextInGroup) {
            out.push_back(&m_records[static_cast<size_t>(r)]);
        }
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
