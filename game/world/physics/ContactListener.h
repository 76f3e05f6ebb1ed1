#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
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

    // The largest normal impulse of the sample (never below 0) per second; cached.
    float peakImpulsePerSecond();
};

// Everything one pair of bodies did to each other during one step. The body pair is ordered as
// Box2D reported it first, so a pair reported both ways round in one step gets two records.
//
// Records and samples come from pools inside the listener and go back at dispatch, so a running
// level's steps do not allocate once the pools have grown to the level's contact count.
struct ContactRecord {
    b2Body* bodyA = nullptr;
    // Every fixture of each body seen in this pair's reports, each once, in order of first report.
    std::vector<b2Fixture*> fixturesA;
    b2Body* bodyB = nullptr;
    std::vector<b2Fixture*> fixturesB;
    b2Transform transformA;
    b2Transform transformB;
    float cachedPeak = -1.0f;
    float cachedTotal = -1.0f;
    float deepestPenetration = -1000.0f;
    // The samples, in arrival order (owned by the listener's pool).
    std::vector<ContactPoint*> points;

    // Over every normal impulse of every sample, per second; each cached once computed.
    float peakImpulsePerSecond();
    float totalImpulsePerSecond();
    bool hasDownwardNormal() const;
    bool hasUpwardNormal() const;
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

    // The recorded pairs, in dispatch order (for tests and tools).
    std::vector<const ContactRecord*> records() const;

private:
    ContactRecord* newRecord();
    ContactPoint* newPoint();

    // Groups of records with the same object A, in order of first report; only the first
    // m_groupCount are in use (the others keep their room for the next step).
    std::vector<std::vector<ContactRecord*>> m_groups;
    size_t m_groupCount = 0;
    // Object tag to group position, sorted by tag.
    std::vector<std::pair<int32_t, size_t>> m_tagGroups;
    std::vector<std::unique_ptr<ContactRecord>> m_recordPool;
    size_t m_recordsUsed = 0;
    std::vector<std::unique_ptr<ContactPoint>> m_pointPool;
    size_t m_pointsUsed = 0;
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

// The penetration depth of a contact: minus the smallest separation of its world manifold's points;
// 0 without points.
float contactPenetration(b2Contact* contact);
