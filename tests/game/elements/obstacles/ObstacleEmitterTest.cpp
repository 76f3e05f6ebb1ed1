/*
 * Ticks emitters, aiming cannons and a laser turret against a clock that the tests set themselves,
 * and checks when they fire, at what, and what becomes of the obstacles they launch. The fixture's
 * now is that clock, launched holds the released obstacles and owned the ones a test made, so
 * either side can be destroyed while the other lives on. Where several cases share one world, the
 * emitters stand apart or the earlier avatars and launches are cleared, so that no case disturbs
 * the next.
 */
#include "tests/game/elements/obstacles/ObstacleTestWorld.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

using obstacletest::ObstacleTest;

class ObstacleEmitterTest : public ObstacleTest {
protected:
    // Ticks the emitter (and the physics, so that launched obstacles fly off) from the current
    // clock for n ticks; the ticks at which it launched.
    std::vector<int32_t> runEmitter(q::Obstacle* emitter, int32_t ticks) {
        std::vector<int32_t> launches;
        // The shared clock moves on with the loop and is not set back, so a second call carries on
        // where the first ended.
        for (int32_t i = 0; i < ticks; ++i, ++now) {
            // Growth of the list marks a launch, so a tick is noted once however many obstacles it
            // releases.
            const size_t before = launched.size();
            emitter->tick();
            if (launched.size() != before) {
                launches.push_back(now);
            }
            world->m_physicsWorld->Step(1.0f / 60.0f, 8, 3);
        }
        return launches;
    }
};

TEST_F(ObstacleEmitterTest, ABurstEmptiesAtTheIntervalThenReloadsWithAWarningHalfASecondBeforeItsEnd) {
    q::Obstacle* emitter = make(10, 0.0f, 0.0f);
    std::vector<int32_t> warnings;
    q::ObstacleHooks::playSound = [&](q::GameObject*, int32_t index, float, int32_t, float) {
        if (index == q::ObstacleSound::ReloadWarning) {
            warnings.push_back(now);
        }
        return true;
    };
    // The first burst waits for a reload time from the start too (less the tick of no reload).
    EXPECT_EQ(runEmitter(emitter, 200), (std::vector<int32_t>{59, 64, 124, 129, 189, 194}));
    // Each warning falls 30 ticks after the last shot of a burst and 30 before the next burst: 64
    // + 30 = 94 = 124 - 30. The opening wait gives none, and the one after 194 would be due at
    // 224, past the 200 ticks run.
    EXPECT_EQ(warnings, (std::vector<int32_t>{94, 159}));
}

TEST_F(ObstacleEmitterTest, WithoutAimOrLimitsAnEmitterLaunchesEveryTickWithNoAvatarAnywhere) {
    q::Obstacle* emitter = make(13, 0.0f, 0.0f);
    // Without limits the burst is as large as an int32_t can count and the range is 10000 m, kept
    // squared. The reload start stays at -1 because no burst ever runs out.
    EXPECT_EQ(emitter->emitterState.burstAmmo, INT_MAX);
    EXPECT_FLOAT_EQ(emitter->emitterState.emissionDistanceSquared, 100000000.0f);
    EXPECT_EQ(runEmitter(emitter, 4).size(), 4u);
    EXPECT_EQ(emitter->emitterState.reloadStartTick, -1);
}

// A launched obstacle belongs to its emitter's world from the start: its clock starts at the launch,
// so it keeps clear of its emitter for its first second.
TEST_F(ObstacleEmitterTest, ALaunchedObstacleStartsItsClockAtTheLaunchInItsEmittersWorld) {
    // A start other than zero tells a clock set at the launch from one left at zero.
    now = 100;
    q::Obstacle* emitter = make(13, 0.0f, 0.0f);
    const std::vector<int32_t> launches = runEmitter(emitter, 3);
    // One obstacle for each launch tick, which lets the loop pair the two lists by index.
    ASSERT_EQ(launched.size(), launches.size());
    for (size_t i = 0; i < launches.size(); ++i) {
        EXPECT_EQ(launched[i]->world(), world.get());
        EXPECT_EQ(launched[i]->spawnTick, launches[i]);
    }
}

TEST_F(ObstacleEmitterTest, AnAimingEmitterLaunchesOnlyAtANearAvatarInItsSight) {
    struct Case {
        b2Vec2 avatar;
        bool launches;
        float motorSpeed;
    } cases[] = {
        {b2Vec2(0.0f, 3.0f), true, 0.0f},  // straight ahead
        {b2Vec2(3.0f, 0.0f), false, 3.0f}, // beside: turns towards it
        {b2Vec2(0.0f, 8.0f), false, 0.0f}, // ahead but farther than "emissionDistance"
    };
    for (const Case& c : cases) {
        launched.clear();
        world->m_activePlayers.clear();
        player.avatars.clear();
        addAvatar(c.avatar.x, c.avatar.y);
        // The clock goes back for each case, so every cannon is made at 100 and ticked once at
        // 101.
        now = 100;
        q::Obstacle* cannon = run(12, 0.0f, 0.0f);
        ASSERT_NE(cannon->motor.joint, nullptr);
        now = 101;
        cannon->tick();
        EXPECT_EQ(launched.size(), c.launches ? 1u : 0u) << c.avatar.x << "," << c.avatar.y;
        EXPECT_NEAR(static_cast<b2RevoluteJoint*>(cannon->motor.joint)->GetMotorSpeed(), c.motorSpeed, 1e-4f);
    }
}

TEST_F(ObstacleEmitterTest,
       ABlockedLineOfFireOrALaunchPointInsideAFixtureLaunchesNothingAndKeepsTheAmmunition) {
    // The block positions are offsets from the emitter. A solid block stops the shot only up to
    // the end of the checked line: 1.9 m ahead blocks it, 3 m ahead does not, and an avatar in the
    // way never counts as an obstruction.
    struct Case {
        const char* what;
        b2Vec2 block;
        bool avatar;
        bool launches;
    } cases[] = {
        {"a block across the line", b2Vec2(0.0f, 1.9f), false, false},
        {"a block over the launch point", b2Vec2(0.2f, 1.0f), false, false},
        {"an avatar across the line", b2Vec2(0.0f, 1.9f), true, true},
        {"a block beyond the line", b2Vec2(0.0f, 3.0f), false, true},
    };
    for (const Case& c : cases) {
        launched.clear();
        now = 0;
        // The index of the case times 10 m keeps the emitters clear of the blocks left by earlier
        // cases.
        q::Obstacle* emitter = make(10, 10.0f * static_cast<float>(&c - cases), 0.0f);
        const b2Vec2 at = emitter->body()->GetPosition() + c.block;
        if (c.avatar) {
            addAvatar(at.x, at.y);
        } else {
            make(1, at.x, at.y);
        }
        // Past the opening reload wait, so only the obstruction can hold the shot back.
        now = 60;
        emitter->tick();
        EXPECT_EQ(launched.size(), c.launches ? 1u : 0u) << c.what;
        // A burst holds two: a launch leaves one, while a blocked attempt must not use any up.
        EXPECT_EQ(emitter->emitterState.ammoLeft, c.launches ? 1 : 2) << c.what;
    }
}

TEST_F(ObstacleEmitterTest,
       LaunchedObstaclesLeaveTheEmitterScaledWithAnImpulseGrowingWithTheSquareOfTheScale) {
    // The impulse is 10 times the square of the child's scale: 0.5 gives 10 * 0.25 = 2.5. With
    // scaleWithEmitter off, the child keeps scale 1 and the full 10 although the emitter is half
    // size.
    struct Case {
        float scale;
        bool scaleWithEmitter;
        float childScale;
        float impulse;
    } cases[] = {{1.0f, true, 1.0f, 10.0f}, {0.5f, true, 0.5f, 2.5f}, {0.5f, false, 1.0f, 10.0f}};
    for (const Case& c : cases) {
        launched.clear();
        q::Obstacle* emitter = make(13, 20.0f * static_cast<float>(&c - cases), 0.0f);
        emitter->setScale(c.scale);
        emitter->emitterState.scaleWithEmitter = c.scaleWithEmitter;
        emitter->emitterState.highSpeedAmmo = true;
        emitter->tick();
        ASSERT_EQ(launched.size(), 1u);
        q::Obstacle* child = launched.front().get();
        EXPECT_FLOAT_EQ(child->scale(), c.childScale);
        EXPECT_EQ(child->parentEmitter, emitter);
        EXPECT_EQ(emitter->emitterState.launched, (std::vector<q::Obstacle*>{child}));
        b2Body* body = child->body();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetType(), b2_dynamicBody);
        EXPECT_TRUE(body->IsBullet());
        // Read before any physics step, so mass times velocity is still exactly the launch
        // impulse, without gravity or contacts.
        EXPECT_NEAR(body->GetMass() * body->GetLinearVelocity().y, c.impulse, 1e-3f * c.impulse);
        // The bit has to be missing on every fixture, since Box2D filters collisions fixture by
        // fixture.
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            EXPECT_EQ(fixture->GetFilterData().maskBits & 0x1000, 0);
        }
        // The explosion's force is the same in all cases; it does not shrink with the scale.
        EXPECT_FLOAT_EQ(child->explosivePart.force, 20.0f);
    }
}

TEST_F(ObstacleEmitterTest, AnEmitterThatGoesAwayLetsItsLaunchedObstaclesCollideWithEverything) {
    q::Obstacle* emitter = make(13, 0.0f, 0.0f);
    emitter->tick();
    ASSERT_EQ(launched.size(), 1u);
    q::Obstacle* child = launched.front().get();
    // Destroys the emitter alone; the child belongs to launched, so the pointer to it stays valid
    // for the checks below.
    owned.clear();
    EXPECT_EQ(child->parentEmitter, nullptr);
    EXPECT_EQ(child->body()->GetFixtureList()->GetFilterData().maskBits, 0xFFFF);
}

TEST_F(ObstacleEmitterTest, AnEmitterWhoseBodyIsRebuiltForgetsTheObstaclesItReleased) {
    q::Obstacle* emitter = make(13, 0.0f, 0.0f);
    emitter->tick();
    ASSERT_EQ(launched.size(), 1u);
    q::Obstacle* child = launched.front().get();
    // A new size makes the body anew: the launched obstacle is let go and no longer listed.
    emitter->setScale(0.8f);
    EXPECT_EQ(child->parentEmitter, nullptr);
    EXPECT_TRUE(emitter->emitterState.launched.empty());
    // The released obstacle goes; the emitter's next release touches nothing of it.
    launched.clear();
    // A second rebuild goes through the release again, now that the child is destroyed, so a
    // pointer left in the list would be used after its end. From here on child must not be read.
    emitter->setScale(1.0f);
    EXPECT_TRUE(emitter->emitterState.launched.empty());
}

TEST_F(ObstacleEmitterTest, AMirroredObstacleTurnsItsMotorTheOtherWay) {
    q::Obstacle* plain = run(12, 0.0f, 0.0f);
    q::Obstacle* mirrored = run(12, 5.0f, 0.0f);
    // Flipped after the joint exists, so the mirroring has to leave a joint that turns the other
    // way.
    mirrored->toggleMirror();
    ASSERT_TRUE(mirrored->hasFlag(q::ObstacleFlag::Mirrored));
    ASSERT_NE(mirrored->motor.joint, nullptr);
    const float speed = plain->motor.speed;
    EXPECT_FLOAT_EQ(static_cast<b2RevoluteJoint*>(plain->motor.joint)->GetMotorSpeed(), speed);
    EXPECT_FLOAT_EQ(static_cast<b2RevoluteJoint*>(mirrored->motor.joint)->GetMotorSpeed(),
                    -mirrored->motor.speed);
    // The lug is on the other side.
    b2AABB box = mirrored->body()->GetFixtureList()->GetAABB(0);
    // The union of all fixture boxes is in world coordinates, so the body's x of 5 is taken off
    // before the left edge is compared.
    for (b2Fixture* f = mirrored->body()->GetFixtureList(); f; f = f->GetNext()) {
        box.Combine(f->GetAABB(0));
    }
    EXPECT_LT(box.lowerBound.x - 5.0f, -0.5f);
}

TEST_F(ObstacleEmitterTest, TheMotorsTorqueThenSpeedAreDrawnFromTheWorldsGenerator) {
    // A second generator with the same seed replays the draws in the order the obstacle makes
    // them: the pulse phase, the torque, then the speed.
    world->m_random.seed(11);
    RandomGenerator same(11);
    same.nextRaw(); // the pulse phase
    const float u = same.nextUnit();
    const float v = same.nextUnit();
    q::Obstacle* cannon = make(12, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(cannon->motor.maxTorque, 100.0f + u * 0.0f);
    EXPECT_FLOAT_EQ(cannon->motor.speed, 3.0f + v * 0.0f);
    // Equal next numbers show that making the cannon drew exactly as often as the replay; an added
    // or dropped draw would shift everything drawn later.
    EXPECT_EQ(world->m_random.nextRaw(), same.nextRaw());
}

TEST_F(ObstacleEmitterTest, AnEnergyRateFromAPropertyDefaultOfZeroIsMinusOne) {
    // The cases fit 100 divided by the default: 4 gives 25 and 0.5 gives 200. Zero, which cannot
    // divide, gives -1.
    struct Case {
        float propertyDefault;
        float rate;
    } cases[] = {{0.0f, -1.0f}, {4.0f, 25.0f}, {0.5f, 200.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(q::turretEnergyRate(c.propertyDefault), c.rate) << c.propertyDefault;
    }
}

TEST_F(ObstacleEmitterTest, ATurretOutOfEnergyStopsFiringUntilItHasHalfItsEnergyBack) {
    q::GameObject laser;
    // Stands for the laser's switch: the turret reads and sets it through the hooks, and each set
    // is logged with its tick, so a repeated call without a change would show up too.
    bool on = false;
    std::vector<std::pair<int32_t, bool>> switches;
    q::ObstacleHooks::findAttachedLaser = [&](const q::Obstacle&) { return &laser; };
    q::ObstacleHooks::laserEnabled = [&](q::GameObject*) { return on; };
    q::ObstacleHooks::setLaserEnabled = [&](q::GameObject*, bool value) {
        on = value;
        switches.emplace_back(now, value);
    };
    q::Obstacle* turret = make(539, 0.0f, 0.0f);
    turret->emitterState.energyDrain = 10.0f;
    turret->emitterState.energyRecharge = 5.0f;
    // The loop counts with the shared clock itself, so the ticks logged in switches are the loop's
    // own.
    for (now = 0; now < 40; ++now) {
        turret->tick();
        EXPECT_GE(turret->emitterState.energy, 0.0f);
        EXPECT_LE(turret->emitterState.energy, 100.0f);
    }
    // On at once; 100 lasts ten ticks of 10; back on once 5 a tick has brought it to 50.
    EXPECT_EQ(switches, (std::vector<std::pair<int32_t, bool>>{
                            {0, true}, {11, false}, {21, true}, {27, false}, {37, true}}));
    EXPECT_TRUE(launched.empty());
    // The laser is on since tick 37 with part of its energy spent, so the reset has both to switch
    // it off and to refill it.
    turret->reset();
    EXPECT_FALSE(on);
    EXPECT_FLOAT_EQ(turret->emitterState.energy, 100.0f);
}

} // namespace
