/*
 * Checks steering, speed easing and the forward push of flight on a real Box2D body, and then the
 * small random shift of positions. The fixture's world has no gravity, so a change of velocity
 * comes from the control or from damping. Forces and torques show up only after a world step, so
 * these tests apply them, step by 1/60 s and then read the velocity. The jitter tests need no
 * world and work on plain numbers.
 */
#include "game/objects/avatar/AvatarFlightControl.h"
#include "services/bytes/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class FlightTest : public testing::Test {
protected:
    void SetUp() override {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        body = world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        body->CreateFixture(&circle, 1.0f);
    }
    b2World world{b2Vec2(0.0f, 0.0f)};
    // Owned by the world, which frees it when the fixture goes.
    b2Body* body = nullptr;
};

TEST_F(FlightTest, TargetAngleIsBroughtWithinHalfATurn) {
    struct Case {
        float bodyAngle, target, expected;
    };
    // The result must lie within half a turn of the body's angle. From 10, one turn less is 3.717,
    // still more than 3.1416 away from 0, so a second turn is taken off, giving -2.566. With the
    // body at 1 the target 3 is only 2 away and stays.
    for (const Case& c : {Case{0.0f, 7.0f, 7.0f - 6.2831855f}, Case{0.0f, 10.0f, 10.0f - 2.0f * 6.2831855f},
                          Case{0.0f, -7.0f, -7.0f + 6.2831855f}, Case{1.0f, 3.0f, 3.0f}}) {
        SCOPED_TRACE(c.target);
        body->SetTransform(b2Vec2(0.0f, 0.0f), c.bodyAngle);
        AvatarFlightControl control;
        EXPECT_NEAR(control.steer(body, c.target, 0.0f, false), c.expected, 1e-5f);
    }
}

TEST_F(FlightTest, SteeringTorqueFollowsTheAngleError) {
    AvatarFlightControl control;
    control.active = true;
    control.steer(body, 0.5f, 0.0f, false);
    world.Step(1.0f / 60.0f, 8, 3);
    // α' = g × I / I = (0.5 − 0) × 20, for one step.
    EXPECT_NEAR(body->GetAngularVelocity(), 10.0f / 60.0f, 1e-4f);
}

TEST_F(FlightTest, SpeedFactorEasesByTenthsAndSnapsNearTheTarget) {
    AvatarFlightControl control;
    control.restPosition = b2Vec2(5.0f, 5.0f); // not at rest
    control.speedFactor = 1.0f;
    control.baseSpeedFactor = 2.0f;
    EXPECT_TRUE(control.updateSpeedFactor(nullptr, body));
    EXPECT_FLOAT_EQ(control.speedFactor, 1.1f);
    EXPECT_TRUE(control.easing);
    int steps = 1;
    // Each step closes a tenth of the gap, so after n steps it is 0.9 to the power n. It falls
    // below 0.0001 at step 88, where the factor snaps to exactly 2; without the snap the easing
    // would only creep nearer. The bound of 1000 keeps a failure from looping for ever.
    while (control.easing && steps < 1000) {
        control.updateSpeedFactor(nullptr, body);
        ++steps;
        if (control.easing) {
            EXPECT_GE(std::abs(control.speedFactor - 2.0f), 0.0001f);
        }
    }
    EXPECT_EQ(control.speedFactor, 2.0f);
    EXPECT_LT(steps, 100);
    // Once the factor has settled, a further call reports no change.
    EXPECT_FALSE(control.updateSpeedFactor(nullptr, body));
}

TEST_F(FlightTest, EasingWaitsForItsStartTick) {
    int32_t tick = 5;
    AvatarFlightControl::tickSource = [&](const World*) { return tick; };
    AvatarFlightControl control;
    control.restPosition = b2Vec2(5.0f, 5.0f);
    control.baseSpeedFactor = 0.5f;
    // The start tick itself counts: nothing moves at tick 5, and easing begins at tick 10, not 11.
    control.easeStartTick = 10;
    EXPECT_FALSE(control.updateSpeedFactor(nullptr, body));
    tick = 10;
    EXPECT_TRUE(control.updateSpeedFactor(nullptr, body));
    // The source is static and holds a reference to the local tick, so it must be removed before
    // the test returns.
    AvatarFlightControl::tickSource = nullptr;
}

TEST_F(FlightTest, ForwardAccelerationIsNeverNegative) {
    struct Case {
        float velocity, target;
        bool pushes;
    };
    // From 2 towards 4 the step gains 0.075 × 2 = 0.15. From 4 towards 2 the same formula would
    // give -0.15, but a negative push is held at zero, so the body keeps its 4.
    for (const Case& c : {Case{2.0f, 2.0f, false}, Case{2.0f, 4.0f, true}, Case{4.0f, 2.0f, false}}) {
        SCOPED_TRACE(c.target);
        body->SetLinearVelocity(b2Vec2(c.velocity, 0.0f));
        body->SetAngularVelocity(0.0f);
        AvatarFlightControl control;
        control.active = true;
        control.flyStrength = 1.0f;
        control.applyFlightForces(nullptr, body, c.target, 0.0f, 0.0f, 0.0f, true);
        world.Step(1.0f / 60.0f, 8, 3);
        world.ClearForces();
        if (c.pushes) {
            // a = (0.925 v + 0.075 d − v) × 60: the step gains 0.075 (d − v).
            EXPECT_NEAR(body->GetLinearVelocity().x, c.velocity + 0.075f * (c.target - c.velocity), 1e-4f);
        } else {
            EXPECT_NEAR(body->GetLinearVelocity().x, c.velocity, 1e-5f);
        }
    }
}

TEST_F(FlightTest, DampedBodyEasesToItsTargetSpeedAndHoldsIt) {
    // Under a damping of 21 per second (0.35 per tick) the step still ends at the eased speed; a
    // body already at its target keeps it over many steps instead of speeding up.
    struct Case {
        float velocity, target;
        int steps;
        float expected;
    };
    // Box2D divides the velocity by 1 + 21 / 60 = 1.35 in each step, after adding the force. To
    // end at 2.15 the push must first bring the body to 2.15 × 1.35 = 2.9025, and merely holding 2
    // takes a gain of 0.7 per step. The 120 steps make a small error in this balance add up until
    // it shows.
    for (const Case& c :
         {Case{2.0f, 4.0f, 1, 2.15f}, Case{2.0f, 2.0f, 1, 2.0f}, Case{2.0f, 2.0f, 120, 2.0f}}) {
        SCOPED_TRACE(c.steps);
        body->SetLinearDamping(21.0f);
        body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
        body->SetLinearVelocity(b2Vec2(c.velocity, 0.0f));
        body->SetAngularVelocity(0.0f);
        AvatarFlightControl control;
        control.active = true;
        control.flyStrength = 1.0f;
        for (int i = 0; i < c.steps; ++i) {
            control.applyFlightForces(nullptr, body, c.target, 0.0f, 0.0f, 0.0f, true);
            world.Step(1.0f / 60.0f, 8, 3);
            world.ClearForces();
        }
        EXPECT_NEAR(body->GetLinearVelocity().x, c.expected, 1e-3f);
    }
}

TEST(JitterTest, MovesByAtMostHalfAMillimetreAndRepeatsWithTheSeed) {
    RandomGenerator first(7);
    RandomGenerator second(7);
    for (int i = 0; i < 200; ++i) {
        b2Vec2 a, b;
        jitterPosition(a, b2Vec2(1.0f, 2.0f), first);
        jitterPosition(b, b2Vec2(1.0f, 2.0f), second);
        // Exact equality is meant: with equal seeds both generators must stay in line over all 200
        // rounds.
        EXPECT_EQ(a, b);
        EXPECT_LE(std::abs(a.x - 1.0f), 0.0005f);
        EXPECT_LE(std::abs(a.y - 2.0f), 0.0005f);
    }
}

TEST(JitterTest, AnAxisWithADirectionAlwaysMoves) {
    // Far from the origin a float cannot hold a small offset: from 8,192 m on its steps are almost
    // 1 mm, twice the largest jitter. Whatever the draw, an axis that is given a direction moves by
    // at least one step that way, and by no more than the jitter and one step.
    const float positions[] = {0.0f, 0.001f, 1.0f, 5.0f, 100.0f, 1000.0f, 4096.0f, 8191.0f, 10000.0f};
    // The ends of the range matter most: a unit of 0, or the smallest float above it, gives an
    // offset that would vanish when added to the position.
    const float units[] = {0.0f, std::nextafter(0.0f, 1.0f), 1e-4f, 0.5f, std::nextafter(1.0f, 0.0f), 1.0f};
    for (const float p : positions) {
        for (const float u : units) {
            for (const int32_t sign : {-1, 1}) {
                SCOPED_TRACE(testing::Message() << "at " << p << " with unit " << u << ", sign " << sign);
                // The gap to the next float above p. At 10000 it is about 0.00098, so a shift of
                // 0.0005 or less may be rounded away or up to a whole step.
                const float step = std::nextafter(p, INFINITY) - p;
                const b2Vec2 moved = jitteredPosition(b2Vec2(p, p), sign, u, 0, u);
                // Multiplying by the sign turns a move in the wanted direction into a positive
                // offset for both directions.
                const float offset = (moved.x - p) * static_cast<float>(sign);
                EXPECT_GT(offset, 0.0f);
                EXPECT_LE(offset, 0.0005f + step);
                EXPECT_EQ(moved.y, p) << "an axis without a direction stays";
                const b2Vec2 movedY = jitteredPosition(b2Vec2(p, p), 0, u, sign, u);
                EXPECT_GT((movedY.y - p) * static_cast<float>(sign), 0.0f);
                EXPECT_EQ(movedY.x, p);
            }
        }
    }
}

} // namespace
