#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

class World;

// One post-solve sample of one contact.
struct ContactPoint {
    float cachedPeak = -1.0f;
    b2WorldManifold worldManifold;
    // The post-solve normal impulses of the contact's points (impulseCount of them, 1 or 2).
    float normalImpulses[b2_maxManifoldPoints] = {};
    int32_t impulseCount = 0;
    b2Fixture* fixtureA = nullptr;
    b2Fixture* fixtureB = nullptr;
    // The record it belongs to while the step records.
    int32_t record = -1;

    // The largest normal impulse of the sample (never below 0) per second; cached.
    float peakImpulsePerSecond();
};

// Everything one pair of bodies did to each other during one step. The body pair is ordered as
// Box2D reported it first, so a pair reported both ways round in one step gets two records.
//
// A record and the lists it shows live in the listener's storage and are valid until its dispatch
// ends. That storage is flat and keeps its room from step to step (and is sized when the world
// starts an attempt), so a running level's steps do not allocate.
struct ContactRecord {
    b2Body* bodyA = nullptr;
    // Every fixture of each body seen in this pair's reports, each once, in order of first report.
    std::span<b2Fixture* const> fixturesA;
    b2Body* bodyB = nullptr;
    std::span<b2Fixture* const> fixturesB;
    float cachedPeak = -1.0f;
    float cachedTotal = -1.0f;
    // The deepest penetration over the pair's reports (0 for a report without points). Only the
    // avatar reads it, so the listener keeps it for the pairs with an avatar alone (and leaves it
    // at 0 in the others): working it out costs a world manifold for every report.
    float deepestPenetration = -1000.0f;
    // The samples, in arrival order.
    std::span<ContactPoint* const> points;

    // Over every normal impulse of every sample, per second; each cached once computed.
    float peakImpulsePerSecond();
    float totalImpulsePerSecond();
    bool hasDownwardNormal() const;
    bool hasUpwardNormal() const;

private:
    friend class ContactListener;
    // While the step records: how many samples and fixtures the record has, the first fixture of
    // each side (most pairs touch with one fixture a side, and a one-fixture list is shown from
    // here), each side's further fixtures as a chain through the listener's storage (-1 ends it),
    // the next record of its group and whether it keeps the depth. While the lists are laid out:
    // where the next of its samples and fixtures goes.
    int32_t pointCount = 0;
    int32_t fixtureCount[2] = {0, 0};
    b2Fixture* firstFixtures[2] = {nullptr, nullptr};
    int32_t moreFixtures[2] = {-1, -1};
    int32_t nextInGroup = -1;
    bool keepsDepth = false;
    size_t nextPointPlace = 0;
    size_t nextFixturePlace[2] = {0, 0};
};

// The Box2D contact listener of the world. While Box2D steps, begin-contact and post-solve reports
// are only recorded, one record per pair of bodies; after the step the world calls dispatch(),
// which hands each record to both level objects (handleContact, with the ContactRecord as its
// argument) and then forgets them all, so objects may change bodies freely. End-contact and
// pre-solve reports reach the objects at once.
//
// Records are grouped by the tag of object A and kept in order of first report, so dispatch runs
// in the same order on every run. A body without a level object (a temporary body a query made)
// is not recorded and is skipped at end-contact and pre-solve.
class ContactListener : public b2ContactListener {
public:
    explicit ContactListener(World* world) : m_world(world) {}
    ~ContactListener() override;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

    void recordContact(b2Contact* contact, const b2ContactImpulse* impulse);
    void dispatch();
    // Makes room for a step of about this many records with this many samples, so that the steps
    // up to that size do not allocate.
    void reserve(size_t records, size_t samples);

    // The recorded pairs, in dispatch order (for tests and tools).
    std::vector<const ContactRecord*> records();

private:
    struct FixtureLink {
        b2Fixture* fixture = nullptr;
        int32_t next = -1;
        // The record and the side (0 for A, 1 for B) whose list it is in.
        int32_t record = -1;
        int32_t side = 0;
    };
    struct Group {
        int32_t first = -1;
        int32_t last = -1;
        int32_t tag = 0;
        int32_t count = 0;
    };
    // A slot of the table that finds this step's record of a (tag of object A, body B) pair.
    // A slot whose step is not the current one is free: a new step frees them all at once.
    struct PairSlot {
        const b2Body* bodyB = nullptr;
        int32_t tag = 0;
        int32_t record = -1;
        uint32_t step = 0;
    };
    // The group of a tag this step: through the table for the tags it covers, else by the sorted list.
    int32_t groupOfTag(int32_t tag) const;
    void addGroup(int32_t tag);
    ContactPoint& addPoint(int32_t record);
    // Adds a fixture other than the side's first to its list, unless it is there already.
    void addFixtureOnce(int32_t record, int32_t side, b2Fixture* fixture);
    // A new record of the pair, last of its group (made when the tag has none).
    int32_t addRecord(int32_t group, int32_t tag, b2Fixture* fixtureA, b2Fixture* fixtureB, bool keepsDepth);
    // The slot of the pair: its own when the pair has a record this step, else the free slot
    // where it goes.
    PairSlot& pairSlot(int32_t tag, const b2Body* bodyB);
    // Makes the first `slots` slots of the pair table (a power of two) the ones in use, with this
    // step's records in them; the table grows only past its room.
    void usePairSlots(size_t slots);
    // Frees every slot of the pair table at once.
    void freePairSlots();
    // Enters the group's records from this one on (`count` of them) into the pair table.
    void enterPairs(int32_t group, int32_t from, size_t count);
    // Points every record's lists at their entries, laid out one after the other.
    void layOut();

    // This step's records and samples are the first m_recordCount and m_pointCount; the stores
    // only grow, and an entry past them is taken again as it is and set anew.
    std::vector<ContactRecord> m_records;
    std::vector<ContactPoint> m_points;
    size_t m_recordCount = 0;
    size_t m_pointCount = 0;
    std::vector<FixtureLink> m_fixtureLinks;
    // Groups of records with the same object A, in order of first report.
    std::vector<Group> m_groups;
    // Object tag to group position plus one (0 for none this step), for tags from 0 to the table's
    // size (sized by reserve() past the world's tags, so that most records are found at once).
    std::vector<int32_t> m_tagTable;
    // The same for the tags past the table, sorted by tag.
    std::vector<std::pair<int32_t, int32_t>> m_tagGroups;
    // (Tag, body B) to record for the groups with many records, kept at most half full; a report
    // then finds its record at once, however many pairs its object A has. Only the front of the
    // table is in use, about as large as the steps need, so that its slots stay in the cache; the
    // room behind it (sized by reserve()) takes a step with more pairs without allocating.
    std::vector<PairSlot> m_pairSlots;
    size_t m_pairMask = 0;
    size_t m_pairEntries = 0;
    uint32_t m_step = 1;
    // The laid-out lists the records' spans show.
    std::vector<ContactPoint*> m_pointOrder;
    std::vector<b2Fixture*> m_fixtureOrder;
    bool m_laidOut = true;
    World* m_world = nullptr;
};

// Tells level objects that Box2D destroyed one of their joints.
class WorldDestructionListener : public b2DestructionListener {
public:
    explicit WorldDestructionListener(World* world) : m_world(world) {}
    void SayGoodbye(b2Fixture*) override {}
    void SayGoodbye(b2Joint* joint) override;

private:
    World* m_world = nullptr;
};

// The contact's world manifold, worked out here rather than by a call into the physics library:
// the very steps and float operations of b2Contact::GetWorldManifold (so the very same numbers),
// which the contact callbacks ask for at every sample.
void contactWorldManifold(const b2Contact* contact, b2WorldManifold* out);
// The normal of that world manifold alone (from A to B), for a caller that needs no more of it;
// (1, 0) for a manifold without points.
b2Vec2 contactWorldNormal(const b2Contact* contact);

// The penetration depth of a contact: minus the smallest separation of its world manifold's points;
// 0 without points.
float contactPenetration(b2Contact* contact);
