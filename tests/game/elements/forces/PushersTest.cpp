// Magnets, fans and force objects in a running world: what they hand the objects they push, and how
// they ride the objects they are linked to.
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/ForceObject.h"
#include "game/elements/forces/Magnet.h"
#include "services/bytes/ByteBuffer.h"
#include "tests/game/elements/forces/ForcesTestWorld.h"

#include <cmath>

namespace {

using q::ObjectType::Avatar;
using q::ObjectType::Item;
using q::ObjectType::Obstacle;

constexpr float kHalfTurn = 3.14159265f;

// Every pushed object starts the tick with this pending force and torque: an object that adds keeps
// it, one that replaces loses it.
const b2Vec2 seeded{7.0f, 7.0f};
constexpr float seededTorque = 1.0f;

struct PushCase {
    const char* name;
    int32_t type;
    bool dynamic;
    float x;
    float y;
    b2Vec2 push; // what the pusher hands over; the expected pending force follows from the type's rule
    bool pushed;
};

b2Vec2 expectedPending(const PushCase& c) {
    if (!c.pushed) {
        return seeded;
    }
    return c.type == Obstacle ? seeded + c.push : c.push;
}

class PushersTest : public ForcesTestWorld {
protected:
    Pushed* addPushed(int32_t type, bool dynamic, float x, float y, float radius = 0.5f) {
        return add(new Pushed(type, radius, dynamic), x, y);
    }

    void seed(Pushed* object) { object->setPendingForce(seeded, seededTorque); }

    void tick() { world->tick(); }

    // A new world for the next case of a table.
    void fresh() {
        TearDown();
        SetUp();
    }

    // A magnet and a switched-off fan linked to the leader, and a switched-off force object that
    // targets it, all placed 2 m right of the leader at (10, 3).
    struct Riders {
        q::Magnet* magnet;
        q::BlowVacuum* fan;
        q::ForceObject* force;
    };
    Riders addRiders(Pushed* leader) {
        auto* magnet = add(new q::Magnet(world.get()), 12.0f, 3.0f);
        magnet->setLinkedObject(leader);
        auto* fan = add(new q::BlowVacuum(world.get()), 12.0f, 3.0f);
        fan->setLinkedObject(leader);
        fan->setEnabled(false);
        auto* force = add(new q::ForceObject(world.get()), 12.0f, 3.0f);
        force->enabled = false;
        force->setTargetObject(leader);
        return {magnet, fan, force};
    }

    static void expectRidersAt(const Riders& riders, float x, float y) {
        for (const q::GameObject* rider :
             {static_cast<q::GameObject*>(riders.magnet), static_cast<q::GameObject*>(riders.fan),
              static_cast<q::GameObject*>(riders.force)}) {
            EXPECT_NEAR(rider->position().x, x, 1e-4f) << rider->name();
            EXPECT_NEAR(rider->position().y, y, 1e-4f) << rider->name();
        }
    }
};

// A magnet of radius 4 and strength 100 at (10, 3); objects of radius 0.5 around it.
TEST_F(PushersTest, AMagnetPullsTowardsItsCentreByTheDistanceOfTheObjectsEdge) {
    const PushCase cases[] = {
        {"avatar 2.5 m right: w = 2, k = 0.5", Avatar, true, 12.5f, 3.0f, {-50.0f, 0.0f}, true},
        {"dynamic item 2.5 m up", Item, true, 10.0f, 5.5f, {0.0f, -50.0f}, true},
        {"dynamic obstacle 2.5 m left adds", Obstacle, true, 7.5f, 3.0f, {50.0f, 0.0f}, true},
        {"touching the circle with its edge only", Avatar, true, 14.5f, 3.0f, {0.0f, 0.0f}, false},
        {"static obstacle", Obstacle, false, 11.0f, 3.0f, {0.0f, 0.0f}, false},
        {"static item", Item, false, 9.0f, 3.0f, {0.0f, 0.0f}, false},
        {"exactly at the centre", Avatar, true, 10.0f, 3.0f, {0.0f, 0.0f}, false},
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        auto* magnet = add(new q::Magnet(world.get()), 10.0f, 3.0f);
        magnet->setEnabled(true);
        magnet->radius = 4.0f;
        magnet->strength = 100.0f;
        Pushed* object = addPushed(c.type, c.dynamic, c.x, c.y);
        start();
        seed(object);
        tick();
        const b2Vec2 expected = expectedPending(c);
        EXPECT_NEAR(object->force.x, expected.x, 1e-3f);
        EXPECT_NEAR(object->force.y, expected.y, 1e-3f);
        EXPECT_FLOAT_EQ(object->torque, seededTorque);
    }
}

TEST_F(PushersTest, AMagnetWithoutSizeOrStrengthOfNoNumberPullsNothing) {
    const struct {
        const char* name;
        float radius;
        float strength;
    } cases[] = {{"radius 0", 0.0f, 100.0f}, {"negative radius", -3.0f, 100.0f}, {"strength NaN", 4.0f, NAN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        auto* magnet = add(new q::Magnet(world.get()), 10.0f, 3.0f);
        magnet->setEnabled(true);
        magnet->radius = c.radius;
        magnet->strength = c.strength;
        Pushed* object = addPushed(Avatar, true, 10.2f, 3.0f);
        start();
        seed(object);
        tick();
        EXPECT_EQ(object->force, seeded);
    }
}

TEST_F(PushersTest, TheMagnetsSoundFollowsItsStrengthAndHowNearAvatarsAndOthersAre) {
    auto* magnet = add(new q::Magnet(world.get()), 10.0f, 3.0f);
    magnet->setEnabled(true);
    magnet->radius = 4.0f;
    // The avatar's edge is 0.15 m from the centre: full nearness; the obstacle only touches the circle.
    addPushed(Avatar, true, 10.65f, 3.0f);
    addPushed(Obstacle, true, 10.0f, 7.5f);
    for (const auto& [strength, parameter1] :
         {std::pair{100.0f, 0.4f}, {250.0f, 1.0f}, {1000.0f, 1.0f}, {-500.0f, 1.0f}}) {
        magnet->strength = strength;
        start();
        tick();
        EXPECT_FLOAT_EQ(magnet->soundParameters()[1], parameter1) << strength;
        EXPECT_FLOAT_EQ(magnet->soundParameters()[2], 1.0f) << strength;
        EXPECT_NEAR(magnet->soundParameters()[0], 1.0f - (4.0f - 0.15f) / 4.0f, 1e-5f) << strength;
    }
}

// A fan at (10, 3) blowing up, 4 m wide and 4 m long, strength 100; objects of radius 0.5.
TEST_F(PushersTest, AFanPushesAlongItsAxisWeakeningAlongAndAcrossIt) {
    const PushCase cases[] = {
        {"at the fan's origin: the full push", Avatar, true, 10.0f, 3.0f, {0.0f, 100.0f}, true},
        {"2 m along: axial 1.5 of 4", Avatar, true, 10.0f, 5.0f, {0.0f, 62.5f}, true},
        {"1.5 m aside, 1 m along", Item, true, 11.5f, 4.0f, {0.0f, 43.75f}, true},
        {"dynamic obstacle adds", Obstacle, true, 10.0f, 5.0f, {0.0f, 62.5f}, true},
        {"just behind the fan's line", Avatar, true, 10.0f, 2.8f, {0.0f, 0.0f}, false},
        {"static obstacle", Obstacle, false, 10.0f, 5.0f, {0.0f, 0.0f}, false},
        {"static item", Item, false, 10.0f, 5.0f, {0.0f, 0.0f}, false},
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        auto* fan = add(new q::BlowVacuum(world.get()), 10.0f, 3.0f);
        fan->setEnabled(true);
        fan->blowWidth = 4.0f;
        fan->blowHeight = 4.0f;
        fan->blowStrength = 100.0f;
        Pushed* object = addPushed(c.type, c.dynamic, c.x, c.y);
        start();
        seed(object);
        tick();
        const b2Vec2 expected = expectedPending(c);
        EXPECT_NEAR(object->force.x, expected.x, 1e-3f);
        EXPECT_NEAR(object->force.y, expected.y, 1e-3f);
    }
}

// A fan whose size or turn changes in play (by the level's logic, say) blows by the new ones from
// the next tick on. An avatar of radius 0.5 at 1 m along the fan's axis and 1 m across it: 0.5 m
// along and aside by its edge, a push of 100 x 7/8 x 3/4.
TEST_F(PushersTest, AFanBlowsByItsSizeAndTurnOfTheTick) {
    auto* fan = add(new q::BlowVacuum(world.get()), 10.0f, 3.0f);
    fan->setEnabled(true);
    fan->blowWidth = 4.0f;
    fan->blowHeight = 4.0f;
    fan->blowStrength = 100.0f;
    Pushed* object = addPushed(Avatar, true, 11.0f, 4.0f);
    start();
    const struct {
        const char* name;
        float height;
        float angle;
        b2Vec2 pending;
    } steps[] = {
        {"as placed, blowing up", 4.0f, 0.0f, {0.0f, 65.625f}},
        {"a stream too short to reach it", 0.25f, 0.0f, seeded},
        {"long again", 4.0f, 0.0f, {0.0f, 65.625f}},
        {"turned a quarter right, blowing right", 4.0f, -kHalfTurn / 2.0f, {65.625f, 0.0f}},
        {"back up", 4.0f, 0.0f, {0.0f, 65.625f}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        fan->blowHeight = s.height;
        fan->setPlacementAll(q::Position{10.0f, 3.0f, 0.0f}, s.angle, 1.0f, 1.0f);
        object->body()->SetTransform(b2Vec2(11.0f, 4.0f), 0.0f);
        seed(object);
        tick();
        EXPECT_NEAR(object->force.x, s.pending.x, 1e-3f);
        EXPECT_NEAR(object->force.y, s.pending.y, 1e-3f);
    }
}

TEST_F(PushersTest, AFanWithoutWidthOrLengthPushesNothing) {
    for (const auto& [width, height] : {std::pair{0.0f, 4.0f}, {4.0f, 0.0f}}) {
        fresh();
        auto* fan = add(new q::BlowVacuum(world.get()), 10.0f, 3.0f);
        fan->setEnabled(true);
        fan->blowWidth = width;
        fan->blowHeight = height;
        fan->blowStrength = 100.0f;
        Pushed* object = addPushed(Avatar, true, 10.0f, 3.2f);
        start();
        seed(object);
        tick();
        EXPECT_EQ(object->force, seeded) << width << " x " << height;
    }
}

TEST_F(PushersTest, TheFansEffectTableBlendsTheRowsAroundItsStrength) {
    const XmlNode* table = q::forcesToolDefinition("blow_vacuum");
    using Tuning = q::BlowVacuum::EffectTuning;
    EXPECT_EQ(q::BlowVacuum::tuningFor(table, 50.0f), (Tuning{20.0f, 2.0f, 6.0f, 4.0f, 30.0f}));
    EXPECT_EQ(q::BlowVacuum::tuningFor(table, 250.0f), (Tuning{30.0f, 3.0f, 8.0f, 6.0f, 50.0f}));
    EXPECT_EQ(q::BlowVacuum::tuningFor(table, -5.0f), Tuning{});
}

// A body of several fixtures (a sensor among them) reaches the query once per fixture; the obstacle,
// whose pushes add, must still take each pusher's push once.
TEST_F(PushersTest, AnObjectOfSeveralFixturesTakesEachPushOnce) {
    auto* fan = add(new q::BlowVacuum(world.get()), 10.0f, 3.0f);
    fan->setEnabled(true);
    fan->blowWidth = 4.0f;
    fan->blowHeight = 4.0f;
    fan->blowStrength = 100.0f;
    auto* magnet = add(new q::Magnet(world.get()), 12.0f, 5.0f);
    magnet->setEnabled(true);
    magnet->radius = 4.0f;
    magnet->strength = 100.0f;
    Pushed* object = addPushed(Obstacle, true, 10.0f, 5.0f);
    start();
    b2CircleShape sensorShape;
    sensorShape.m_radius = 0.3f;
    b2FixtureDef sensor;
    sensor.shape = &sensorShape;
    sensor.isSensor = true;
    object->body()->CreateFixture(&sensor);
    b2PolygonShape boxShape;
    boxShape.SetAsBox(0.2f, 0.2f);
    object->body()->CreateFixture(&boxShape, 1.0f);
    seed(object);
    tick();
    // The fan's push (2 m along: 62.5 up) and the magnet's pull (2 m away: 62.5 right) add to the seed.
    EXPECT_NEAR(object->force.x, seeded.x + 62.5f, 1e-3f);
    EXPECT_NEAR(object->force.y, seeded.y + 62.5f, 1e-3f);
}

// A force object driving a target at (10, 3) that does not move by itself.
TEST_F(PushersTest, AForceObjectHandsItsTargetAForceOrATorqueByTheTargetsRule) {
    const struct {
        const char* name;
        int32_t targetType;
        int32_t mode;
        float x; // where the force object stands
        bool applyAtPosition;
        b2Vec2 force;
        float torque;
    } cases[] = {
        {"linear on an obstacle adds", Obstacle, q::ForceObject::Linear, 10.0f, false, {0.0f, 10.0f}, 0.0f},
        {"linear 1 m right, at its position: torque 1 x F",
         Obstacle,
         q::ForceObject::Linear,
         11.0f,
         true,
         {0.0f, 10.0f},
         10.0f},
        {"linear 1 m right, at the centre",
         Obstacle,
         q::ForceObject::Linear,
         11.0f,
         false,
         {0.0f, 10.0f},
         0.0f},
        {"linear on an avatar replaces", Avatar, q::ForceObject::Linear, 10.0f, false, {0.0f, 10.0f}, 0.0f},
        {"angular on an obstacle leaves the force",
         Obstacle,
         q::ForceObject::Angular,
         10.0f,
         false,
         {0.0f, 0.0f},
         5.0f},
        {"angular on an item replaces the force with zero",
         Item,
         q::ForceObject::Angular,
         10.0f,
         false,
         {0.0f, 0.0f},
         5.0f},
        {"angular on an avatar replaces the force with zero",
         Avatar,
         q::ForceObject::Angular,
         10.0f,
         false,
         {0.0f, 0.0f},
         5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        Pushed* target = addPushed(c.targetType, false, 10.0f, 3.0f);
        auto* force = add(new q::ForceObject(world.get()), c.x, 3.0f);
        force->enabled = true;
        force->forceStrength = 10.0f;
        force->torque = 5.0f;
        force->applyAtPosition = c.applyAtPosition;
        if (c.mode == q::ForceObject::Angular) {
            ByteBuffer record;
            record.appendByte(1);
            record.appendFloat(10.0f);
            record.appendFloat(5.0f);
            record.appendByte(1);
            record.appendByte(0);
            record.appendByte(0);
            record.appendShort(-1);
            ASSERT_EQ(force->readRecord(1, record, {}, {}), 0);
        }
        force->setTargetObject(target);
        start();
        seed(target);
        tick();
        const bool adds = c.targetType == Obstacle;
        const b2Vec2 expected = adds ? seeded + c.force : c.force;
        EXPECT_NEAR(target->force.x, expected.x, 1e-4f);
        EXPECT_NEAR(target->force.y, expected.y, 1e-4f);
        EXPECT_NEAR(target->torque, seededTorque + c.torque, 1e-4f);
    }
}

TEST_F(PushersTest, AFixedDirectionKeepsThePushWhereItWasPlacedWhileTheTargetSpins) {
    for (const bool fixed : {true, false}) {
        fresh();
        Pushed* target = addPushed(Obstacle, false, 10.0f, 3.0f);
        auto* force = add(new q::ForceObject(world.get()), 10.0f, 3.0f);
        force->enabled = true;
        force->forceStrength = 10.0f;
        force->fixedDirection = fixed;
        force->setTargetObject(target);
        start();
        target->body()->SetTransform(target->body()->GetPosition(), kHalfTurn / 2.0f);
        tick();
        // Turned a quarter to the left, the target's up points to −x.
        const b2Vec2 expected = fixed ? b2Vec2(0.0f, 10.0f) : b2Vec2(-10.0f, 0.0f);
        EXPECT_NEAR(target->force.x, expected.x, 1e-4f) << fixed;
        EXPECT_NEAR(target->force.y, expected.y, 1e-4f) << fixed;
    }
}

// The push's direction, kept from tick to tick, follows every turn of the target and every change
// of the fixed-direction switch between ticks.
TEST_F(PushersTest, TheLinearPushFollowsTheTargetsTurnsFromTickToTick) {
    fresh();
    Pushed* target = addPushed(Obstacle, false, 10.0f, 3.0f);
    auto* force = add(new q::ForceObject(world.get()), 10.0f, 3.0f);
    force->enabled = true;
    force->forceStrength = 10.0f;
    force->setTargetObject(target);
    start();
    const struct {
        const char* name;
        float turn; // the target's angle before the tick
        bool fixed;
        b2Vec2 expected;
    } steps[] = {
        {"upright", 0.0f, false, {0.0f, 10.0f}},
        {"upright again", 0.0f, false, {0.0f, 10.0f}},
        {"a quarter left", kHalfTurn / 2.0f, false, {-10.0f, 0.0f}},
        {"still a quarter left", kHalfTurn / 2.0f, false, {-10.0f, 0.0f}},
        {"fixed: as placed", kHalfTurn / 2.0f, true, {0.0f, 10.0f}},
        {"free again", kHalfTurn / 2.0f, false, {-10.0f, 0.0f}},
        {"half a turn", kHalfTurn, false, {0.0f, -10.0f}},
        {"back upright", 0.0f, false, {0.0f, 10.0f}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        force->fixedDirection = s.fixed;
        target->body()->SetTransform(target->body()->GetPosition(), s.turn);
        target->body()->SetAngularVelocity(0.0f);
        seed(target);
        tick();
        EXPECT_NEAR(target->force.x, seeded.x + s.expected.x, 1e-3f);
        EXPECT_NEAR(target->force.y, seeded.y + s.expected.y, 1e-3f);
    }
}

// An obstacle at (10, 3) turned a quarter to the left after the start: the riders 2 m right of it
// circle to 2 m above it.
TEST_F(PushersTest, RidersCircleWithTheObjectTheyAreLinkedTo) {
    Pushed* leader = addPushed(Obstacle, false, 10.0f, 3.0f);
    const Riders riders = addRiders(leader);
    start();
    leader->body()->SetTransform(leader->body()->GetPosition(), kHalfTurn / 2.0f);
    tick();
    expectRidersAt(riders, 10.0f, 5.0f);
    EXPECT_NEAR(riders.fan->angle(), kHalfTurn / 2.0f, 1e-5f);
    EXPECT_NEAR(riders.force->angle(), kHalfTurn / 2.0f, 1e-5f);
    EXPECT_EQ(leader->force, b2Vec2_zero);
    // A restart brings the riders back to where they were placed.
    start();
    EXPECT_NEAR(riders.magnet->position().x, 12.0f, 1e-5f);
    EXPECT_NEAR(riders.force->position().x, 12.0f, 1e-5f);
    EXPECT_NEAR(riders.force->angle(), 0.0f, 1e-6f);
}

// The riders' turn, kept from tick to tick while the leader rests, follows each new turn of the
// leader and its return to an earlier one.
TEST_F(PushersTest, RidersFollowEveryTurnOfTheirLeaderFromTickToTick) {
    Pushed* leader = addPushed(Obstacle, false, 10.0f, 3.0f);
    const Riders riders = addRiders(leader);
    start();
    const struct {
        const char* name;
        float turn; // the leader's angle before the tick
        float x;
        float y;
    } steps[] = {
        {"as placed", 0.0f, 12.0f, 3.0f},
        {"a quarter left", kHalfTurn / 2.0f, 10.0f, 5.0f},
        {"still a quarter left", kHalfTurn / 2.0f, 10.0f, 5.0f},
        {"half a turn", kHalfTurn, 8.0f, 3.0f},
        {"a quarter right", -kHalfTurn / 2.0f, 10.0f, 1.0f},
        {"back as placed", 0.0f, 12.0f, 3.0f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        leader->body()->SetTransform(leader->body()->GetPosition(), s.turn);
        tick();
        expectRidersAt(riders, s.x, s.y);
    }
}

TEST_F(PushersTest, WhileTimeStandsStillForceObjectsNeitherRideNorPush) {
    Pushed* leader = addPushed(Obstacle, false, 10.0f, 3.0f);
    auto* force = add(new q::ForceObject(world.get()), 12.0f, 3.0f);
    force->enabled = true;
    force->forceStrength = 10.0f;
    force->setTargetObject(leader);
    start();
    world->setTimeStopped(true);
    leader->body()->SetTransform(leader->body()->GetPosition(), kHalfTurn / 2.0f);
    tick();
    EXPECT_EQ(leader->force, b2Vec2_zero);
    EXPECT_NEAR(force->position().x, 12.0f, 1e-5f);
}

TEST_F(PushersTest, RemovingALinkedObjectOrTargetLeavesTheRidersWithoutIt) {
    Pushed* leader = addPushed(Obstacle, false, 10.0f, 3.0f);
    auto* magnet = add(new q::Magnet(world.get()), 12.0f, 3.0f);
    magnet->setLinkedObject(leader);
    auto* force = add(new q::ForceObject(world.get()), 12.0f, 3.0f);
    force->setTargetObject(leader);
    world->removeObject(leader, true);
    EXPECT_EQ(magnet->linkedObject(), nullptr);
    EXPECT_EQ(force->targetObject(), nullptr);
    // Removing the force object leaves the lists without it.
    world->removeObject(force, true);
    EXPECT_TRUE(world->m_forces.all.empty());
    start();
    tick();
}

TEST_F(PushersTest, ADuplicatedRiderFollowsTheCopyOfItsLeader) {
    Pushed* leader = addPushed(Obstacle, false, 10.0f, 3.0f);
    Pushed* leaderCopy = addPushed(Obstacle, false, 14.0f, 3.0f);
    auto* magnet = add(new q::Magnet(world.get()), 12.0f, 3.0f);
    magnet->setLinkedObject(leader);
    auto* force = add(new q::ForceObject(world.get()), 12.0f, 3.0f);
    force->setTargetObject(leader);
    auto* magnetCopy = static_cast<q::Magnet*>(magnet->clone());
    auto* forceCopy = static_cast<q::ForceObject*>(force->clone());
    world->addObject(magnetCopy, true, false);
    world->addObject(forceCopy, true, false);
    world->remapObjectReferences({leader, magnet, force}, {leaderCopy, magnetCopy, forceCopy});
    EXPECT_EQ(magnetCopy->linkedObject(), leaderCopy);
    EXPECT_EQ(forceCopy->targetObject(), leaderCopy);
    EXPECT_EQ(magnet->linkedObject(), leader);
    EXPECT_EQ(force->targetObject(), leader);
}

} // namespace
