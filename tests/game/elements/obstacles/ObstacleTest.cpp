/*
 * Checks how obstacles behave in play: explosives and their timers, pulsing, sticky welds, damage
 * and breaking, and finally what a definition, a reset and a copy give. Most tests place obstacles
 * by definition id, then move the clock by setting the tick themselves and call handleContact,
 * tick or breakApart directly, so that each result depends on known numbers. Sounds and signals
 * are caught through hooks or the fixture's list. Box2D is stepped only where a push or a pull has
 * to act on a body.
 */
#include "game/logic/SignalDispatcher.h"
#include "tests/game/elements/obstacles/ObstacleTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using obstacletest::ObstacleTest;
using obstacletest::Sound;

// Explosives

TEST_F(ObstacleTest, AnImpactAtTheSensitivityExplodesAndJustBelowDoesNot) {
    // The limit for definition 3 is an impulse of 5 and counts as reached at exactly 5. Each row
    // takes a new keg, because one that has exploded stays broken.
    struct Case {
        float impulse;
        bool explodes;
    } cases[] = {{5.0f, true}, {4.99f, false}, {50.0f, true}};
    for (const Case& c : cases) {
        q::Obstacle* keg = run(3, 0.0f, 0.0f);
        q::Obstacle* ground = make(1, 0.0f, -1.0f);
        keg->handleContact(ground, &contact(keg, ground, b2Vec2(0.0f, -0.25f), c.impulse));
        EXPECT_EQ(keg->broken, c.explodes) << c.impulse;
    }
}

TEST_F(ObstacleTest, ATimedExplosiveGoesOffAtItsStartPlusTheTimerBlinkingFasterAndFaster) {
    now = 100;
    q::Obstacle* keg = run(4, 0.0f, 0.0f);
    keg->reset();
    keg->setFrozen(false);
    std::vector<int32_t> blinks;
    // The tick is raised after each pass, even after the one that breaks the keg. It therefore
    // stands one past the explosion when the loop ends, and now - 1 is compared below: 100 plus a
    // timer of 60.
    for (; now < 200 && !keg->broken; ++now) {
        const int32_t before = keg->explosivePart.lastBlink;
        keg->tick();
        if (keg->explosivePart.lastBlink != before) {
            blinks.push_back(now);
        }
    }
    EXPECT_EQ(now - 1, 160);
    // Three blinks are the fewest that give two gaps to compare.
    ASSERT_GE(blinks.size(), 3u);
    for (size_t i = 2; i < blinks.size(); ++i) {
        EXPECT_LE(blinks[i] - blinks[i - 1], blinks[i - 1] - blinks[i - 2]);
    }
    // The loop above would accept equal gaps throughout, so the last gap must also be truly
    // shorter than the first.
    EXPECT_LT(blinks.back() - blinks[blinks.size() - 2], blinks[1] - blinks[0]);
}

TEST_F(ObstacleTest, AnExplosionPushesLessFartherAwayAndSetsOffNearbyExplosivesAfterTheSquaredDistance) {
    q::Obstacle* keg = run(3, 0.0f, 0.0f);
    q::Obstacle* near = run(2, 1.0f, 0.0f);
    q::Obstacle* far = run(2, 3.0f, 0.0f);
    q::Obstacle* other = run(3, 0.0f, 2.5f);
    now = 40;
    keg->breakApart(0);
    ASSERT_TRUE(keg->broken);
    // Forces on a Box2D body change its velocity only during a step, so the speeds are read after
    // one.
    world->m_physicsWorld->Step(1.0f / 60.0f, 8, 3);
    const float nearSpeed = near->body()->GetLinearVelocity().Length();
    const float farSpeed = far->body()->GetLinearVelocity().Length();
    EXPECT_GT(nearSpeed, farSpeed);
    EXPECT_GT(farSpeed, 0.0f);
    // The second keg is only armed by the blast. Its timer of 6 starts at tick 40, which makes it
    // due at 46.
    EXPECT_FALSE(other->broken);
    // 2.5 m away: 6.25 squared, whole ticks.
    EXPECT_EQ(other->explosivePart.timerStart, 40);
    EXPECT_EQ(other->explosivePart.timer, 6);
}

class CountingReceiver : public q::SignalSystem::SignalReceiver {
public:
    CountingReceiver() : SignalReceiver(nullptr, nullptr) {}
    uint8_t receive() override {
        ++received;
        return 0;
    }
    int32_t received = 0;
};

TEST_F(ObstacleTest, AnExplosionSendsOnOutputZero) {
    q::Obstacle* keg = run(3, 0.0f, 0.0f);
    CountingReceiver receiver;
    keg->connect(0, &receiver);
    // Explosions signal through this hook, which stands in for the game's wiring. The cast goes
    // across from the game object to the dispatcher, so it works only for owners that are both.
    q::ComponentServices::fireSignal = [](q::GameObject* owner) {
        dynamic_cast<q::SignalSystem::SignalDispatcher*>(owner)->send(0, 0);
    };
    keg->breakApart(0);
    // The second call finds the keg already broken and must not send again.
    keg->breakApart(0);
    EXPECT_EQ(receiver.received, 1);
    // The receiver is a local that ends with this test, so the keg must let go of it first.
    keg->disconnectAll();
}

TEST_F(ObstacleTest, ALaunchedExplosiveIgnoresItsEmitterForSixtyTicks) {
    // The keg is made at tick 10. Contact with its emitter is ignored up to and including tick 70
    // and counts from 71 on, while any other obstacle sets it off even at tick 11.
    struct Case {
        int32_t after;
        q::GameObject* (*other)(q::Obstacle* emitter, q::Obstacle* ground);
        bool explodes;
    } cases[] = {
        {60, [](q::Obstacle* e, q::Obstacle*) -> q::GameObject* { return e; }, false},
        {61, [](q::Obstacle* e, q::Obstacle*) -> q::GameObject* { return e; }, true},
        {1, [](q::Obstacle*, q::Obstacle* g) -> q::GameObject* { return g; }, true},
    };
    for (const Case& c : cases) {
        now = 10;
        q::Obstacle* emitter = make(1, 0.0f, -3.0f);
        q::Obstacle* ground = make(1, 3.0f, -3.0f);
        q::Obstacle* keg = run(3, 0.0f, 0.0f);
        keg->parentEmitter = emitter;
        now = 10 + c.after;
        q::GameObject* other = c.other(emitter, ground);
        // An impulse of 100 is far above the limit of 5, so only the rule about the emitter can
        // keep the keg whole.
        keg->handleContact(other, &contact(keg, other, b2Vec2(0.0f, -0.25f), 100.0f));
        EXPECT_EQ(keg->broken, c.explodes) << c.after;
        keg->parentEmitter = nullptr;
    }
}

TEST_F(ObstacleTest, OnlyExplosivesWithASensitivityAndDeadlyStickyOnesPulse) {
    struct Case {
        int32_t id;
        float rate;
        bool withSound;
    } cases[] = {{3, 0.1f, true}, {8, 0.05f, false}, {4, 0.0f, false}, {1, 0.0f, false}};
    for (const Case& c : cases) {
        sounds.clear();
        q::Obstacle* obstacle = make(c.id, 0.0f, 0.0f);
        // A fixed phase makes the number of pulses depend on the rate alone.
        obstacle->pulsePhase = 0;
        int32_t pulses = 0;
        bool pulsing = false;
        const int32_t ticks = 630; // whole periods of both rates
        for (int32_t t = 0; t < ticks; ++t) {
            world->m_tick = t;
            obstacle->tick();
            // Only the step from resting to swelling is counted, so a pulse that lasts many ticks
            // counts once.
            if (obstacle->pulseScale > 1.0f && !pulsing) {
                ++pulses;
            }
            pulsing = obstacle->pulseScale > 1.0f;
            EXPECT_LE(obstacle->pulseScale, 1.05f);
        }
        // One pulse per period of the sine: 630 * 0.1 / 2 pi is about 10.03, so 10 pulses, and a
        // rate of 0.05 gives 5.
        const int32_t expected =
            c.rate > 0.0f ? static_cast<int32_t>(std::lround(ticks * c.rate / 6.2831853f)) : 0;
        EXPECT_EQ(pulses, expected) << c.id;
        EXPECT_EQ(count(q::ObstacleSound::Pulse), c.withSound ? pulses : 0) << c.id;
        if (c.withSound) {
            EXPECT_EQ(sounds.front(), (Sound{q::ObstacleSound::Pulse, -5.0f}));
        }
    }
}

TEST_F(ObstacleTest, APulseWhoseSoundFoundNoEventTriesAgainNextTick) {
    q::Obstacle* keg = make(3, 0.0f, 0.0f);
    keg->pulsePhase = 0;
    int32_t tries = 0;
    // The hook reports failure twice and success on the third call. The tick stays at 47, so all
    // four calls below fall in the same pulse, and the fourth must not play the sound again.
    q::ObstacleHooks::playSound = [&](q::GameObject*, int32_t, float, int32_t, float) { return ++tries > 2; };
    world->m_tick = 47; // sin(4.7 - pi) is above 0.5
    keg->tick();
    keg->tick();
    keg->tick();
    keg->tick();
    EXPECT_EQ(tries, 3);
    EXPECT_TRUE(keg->pulseSoundPlayed);
}

// Sticky

TEST_F(ObstacleTest, AStickyObstacleWeldsOnlyCloseToItsPositionAndNeverToItsEmitter) {
    // The weld limit lies between 0.19 and 0.21 from the obstacle's position. The last contact is
    // about 0.14 away and would be close enough, so only the emitter rule stops it.
    struct Case {
        b2Vec2 at;
        bool parent;
        bool welds;
    } cases[] = {
        {b2Vec2(0.19f, 0.0f), false, true},
        {b2Vec2(0.0f, 0.21f), false, false},
        {b2Vec2(0.1f, 0.1f), true, false},
    };
    for (const Case& c : cases) {
        q::Obstacle* tar = make(5, 0.0f, 0.0f);
        q::Obstacle* crate = run(2, 0.0f, 1.0f);
        if (c.parent) {
            tar->parentEmitter = crate;
        }
        tar->handleContact(crate, &contact(tar, crate, c.at, 1.0f));
        EXPECT_EQ(tar->stickyPart.hasWeldWith(crate), c.welds) << c.at.x << "," << c.at.y;
        tar->parentEmitter = nullptr;
    }
}

TEST_F(ObstacleTest, AWeldGivesWayWhenPulledHarderThanTheStickyForce) {
    q::Obstacle* tar = make(5, 0.0f, 0.0f);
    q::Obstacle* crate = run(2, 0.0f, 0.1f);
    tar->handleContact(crate, &contact(tar, crate, b2Vec2(0.0f, 0.1f), 1.0f));
    ASSERT_TRUE(tar->stickyPart.hasWeldWith(crate));
    // Its own weight (about 9.8 N, squared about 96) is more than a force of 4 holds.
    for (now = 1; now < 10; ++now) {
        // The force is given again before each step, since Box2D clears a body's forces once a
        // step is done.
        crate->body()->ApplyForceToCenter(crate->body()->GetMass() * b2Vec2(0.0f, -9.81f), true);
        world->m_physicsWorld->Step(1.0f / 60.0f, 8, 3);
        // The tick follows the step so that it sees the pull on the joint as that step worked it
        // out.
        tar->tick();
    }
    EXPECT_FALSE(tar->stickyPart.hasWeldWith(crate));
}

TEST_F(ObstacleTest, AReleasedObjectSticksAgainOnlyAfterItsCoolDown) {
    // An avatar has to wait 20 ticks and other objects 2. The rows test the last tick that is too
    // early and the first that is enough.
    struct Case {
        bool avatar;
        int32_t wait;
        bool welds;
    } cases[] = {{true, 19, false}, {true, 20, true}, {false, 1, false}, {false, 2, true}};
    for (const Case& c : cases) {
        now = 100;
        q::Obstacle* tar = make(5, 0.0f, 0.0f);
        q::GameObject* other =
            c.avatar ? static_cast<q::GameObject*>(addAvatar(0.0f, 0.1f)) : run(2, 0.0f, 0.1f);
        tar->handleContact(other, &contact(tar, other, b2Vec2(0.0f, 0.1f), 1.0f));
        ASSERT_TRUE(tar->stickyPart.hasWeldWith(other));
        tar->stickyPart.releaseAvatars();
        // The weld is taken apart by hand at tick 100. The joints go before the list is cleared,
        // because the list is what holds the pointers to them.
        for (const auto& weld : tar->stickyPart.welds) {
            world->m_physicsWorld->DestroyJoint(weld.joint);
        }
        tar->stickyPart.welds.clear();
        now = 100 + c.wait;
        tar->handleContact(other, &contact(tar, other, b2Vec2(0.0f, 0.1f), 1.0f));
        EXPECT_EQ(tar->stickyPart.hasWeldWith(other), c.welds) << c.avatar << " " << c.wait;
    }
}

// Damage

TEST_F(ObstacleTest, ADeadlyObstacleDamagesOnlyWhenItMayAndBreaksItsTargetOnce) {
    // A hit costs 40 of the 100 health points. The first two rows place the spin limit at 2, with
    // 2 itself still doing damage.
    struct Case {
        int32_t deadly;
        int32_t target;
        float spin;
        float healthAfter;
    } cases[] = {
        {6, 2, 2.0f, 60.0f},  // fast enough
        {6, 2, 1.9f, 100.0f}, // below "minRotation"
        {8, 9, 0.0f, 100.0f}, // both sticky
        {6, 1, 5.0f, 100.0f}, // not destroyable
    };
    for (const Case& c : cases) {
        q::Obstacle* saw = run(c.deadly, 0.0f, 0.0f);
        q::Obstacle* target = run(c.target, 1.0f, 0.0f);
        if (saw->body()->GetType() == b2_dynamicBody) {
            saw->body()->SetAngularVelocity(c.spin);
        }
        saw->handleContact(target, &contact(saw, target, b2Vec2(0.5f, 0.0f), 1.0f));
        EXPECT_FLOAT_EQ(target->health(), c.healthAfter) << c.deadly << " " << c.spin;
    }
}

TEST_F(ObstacleTest, ADelayedDamageBreaksItsTargetOnceWhenTheDelayHasRun) {
    now = 50;
    q::Obstacle* saw = run(7, 0.0f, 0.0f);
    q::Obstacle* target = run(2, 1.0f, 0.0f);
    // Health is lowered so that the one delayed hit is enough to break the target.
    target->setHealth(30.0f);
    saw->handleContact(target, &contact(saw, target, b2Vec2(0.5f, 0.0f), 1.0f));
    EXPECT_FLOAT_EQ(target->health(), 30.0f);
    // The hit at tick 50 must leave the target whole through tick 60, and the second loop gives it
    // ticks 61 to 69 to break.
    for (now = 50; now <= 60; ++now) {
        target->tick();
    }
    EXPECT_FALSE(target->broken);
    // Earlier sounds are dropped, and the ticks go on after the break, so a second break would
    // raise the count above 1.
    sounds.clear();
    for (; now < 70; ++now) {
        target->tick();
    }
    EXPECT_TRUE(target->broken);
    EXPECT_EQ(count(q::ObstacleSound::Break), 1);
}

TEST_F(ObstacleTest, TheSawsBreakPlaysTheSpecialSound) {
    q::Obstacle* target = run(2, 1.0f, 0.0f);
    // The argument 1 picks the saw's sound. Comparing the whole list also shows that the usual
    // Break sound is not played beside it.
    target->breakApart(1);
    EXPECT_EQ(sounds, (std::vector<Sound>{{q::ObstacleSound::SawBreak, 8.0f}}));
}

TEST_F(ObstacleTest, ABrokenObstacleKeepsItsScaleAndAResetMendsIt) {
    q::Obstacle* crate = run(2, 0.0f, 0.0f);
    crate->breakApart(0);
    // A broken obstacle ignores the new scale and stays at 1; the same call works again after the
    // reset.
    crate->setScale(0.5f);
    EXPECT_FLOAT_EQ(crate->scale(), 1.0f);
    crate->reset();
    EXPECT_FALSE(crate->broken);
    EXPECT_FLOAT_EQ(crate->health(), crate->maxHealth());
    crate->setScale(0.5f);
    EXPECT_FLOAT_EQ(crate->scale(), 0.5f);
}

TEST_F(ObstacleTest, TheDefinitionGivesTheFlagsAndAMissingIdFallsBackToTheFirstDefinition) {
    // The flags are compared as a whole, so a definition must not bring extra ones either. Id 777
    // does not exist and takes everything from definition 1.
    struct Case {
        int32_t id;
        uint32_t flags;
        int32_t definitionId;
    } cases[] = {
        {1, q::ObstacleFlag::Initial, 1},
        {3, q::ObstacleFlag::Initial | q::ObstacleFlag::Explosive, 3},
        {4, q::ObstacleFlag::Initial | q::ObstacleFlag::Explosive, 4},
        {8, q::ObstacleFlag::Initial | q::ObstacleFlag::Sticky | q::ObstacleFlag::Deadly, 8},
        {12, q::ObstacleFlag::Initial | q::ObstacleFlag::Emitter | q::ObstacleFlag::AngularMotor, 12},
        {777, q::ObstacleFlag::Initial, 1},
    };
    for (const Case& c : cases) {
        q::Obstacle* obstacle = make(c.id, 0.0f, 0.0f);
        EXPECT_EQ(obstacle->obstacleFlags, c.flags) << c.id;
        EXPECT_EQ(obstacle->definitionId(), c.definitionId);
        EXPECT_EQ(obstacle->typeId(), q::ObjectType::Obstacle);
        EXPECT_FALSE(obstacle->canMirror());
    }
}

TEST_F(ObstacleTest, ACopyKeepsTheSettingsAndStartsItsStateAfresh) {
    now = 30;
    q::Obstacle* cannon = make(12, 0.0f, 0.0f);
    cannon->setHealth(5.0f);
    cannon->emitterState.energy = 3.0f;
    cannon->emitterState.ammoLeft = 0;
    // The clock moves on between making the cannon and copying it, so a spawn tick of 90 can only
    // have been set by the copying.
    now = 90;
    // The copy is not added to the world here, so the pointer owns it and frees it at the end of
    // the test.
    std::unique_ptr<q::GameObject> copy(cannon->clone());
    auto* twin = static_cast<q::Obstacle*>(copy.get());
    EXPECT_EQ(twin->definitionId(), 12);
    EXPECT_EQ(twin->obstacleFlags, cannon->obstacleFlags);
    EXPECT_FLOAT_EQ(twin->motor.speed, cannon->motor.speed);
    EXPECT_FLOAT_EQ(twin->motor.maxTorque, cannon->motor.maxTorque);
    EXPECT_EQ(twin->emitterState.emittedObjectId, 11);
    // The original is down to 3, so 100 shows that the energy is filled again and not copied.
    EXPECT_FLOAT_EQ(twin->emitterState.energy, 100.0f);
    EXPECT_EQ(twin->spawnTick, 90);
    ASSERT_NE(twin->body(), nullptr);
    EXPECT_NE(twin->motor.joint, nullptr);
}

} // namespace
