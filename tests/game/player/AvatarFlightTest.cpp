// The avatar's step: wings, cruise, mood, wing-beat rate, forward speed and the exit flight.
#include "game/world/core/LevelContainer.h"
#include "tests/game/player/AvatarTestWorld.h"

#include <cmath>

namespace {

using avatartest::AvatarWorldTest;

TEST_F(AvatarWorldTest, WithoutInputTheWingsRestAndNoBeatIsHeard) {
    q::Avatar* avatar = makeAvatar(5.0f, 5.0f);
    // The phase is kept from before the first tick, so any creeping of the wings during the 60
    // idle ticks would show at the end.
    const float phase = avatar->flapPhase;
    for (int i = 0; i < 60; ++i) {
        tick(*avatar);
        ASSERT_TRUE(avatar->wingsResting) << "tick " << i;
        ASSERT_FALSE(avatar->flapSoundPlayed) << "tick " << i;
    }
    EXPECT_EQ(avatar->flapPhase, phase);
    // One beat of the fly input starts the flapping and its down-stroke sound.
    avatar->setActionInput(1.0f);
    tick(*avatar);
    EXPECT_FALSE(avatar->wingsResting);
    EXPECT_NE(avatar->flapPhase, phase);
}

// Below 40 m/s the body's damping is the settings' player damping per tick (times 60), read on
// every tick: settings read anew take effect at the next tick, whatever their text.
TEST_F(AvatarWorldTest, TheBodysDampingFollowsTheSettingsReadAnew) {
    q::Avatar* avatar = makeAvatar(5.0f, 3.0f);
    const struct {
        const char* damping; // the attribute's text; null for none
        float expected;
    } steps[] = {
        {"0.01", 0.6f}, {"0.02", 1.2f}, {"0.020", 1.2f}, {nullptr, 0.0f}, {"0.01", 0.6f}, {"0.01", 0.6f},
    };
    // The parser works inside this buffer and the document keeps pointing into it. It is declared
    // outside the loop so that it is still alive whenever a tick reads the settings.
    std::string text;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.damping ? step.damping : "none");
        text = std::string("<gameplay><player gravity=\"11.5\"") +
               (step.damping ? std::string(" linearDamping=\"") + step.damping + "\"" : std::string()) +
               " angularDamping=\"0.05\" upForce=\"27\"/></gameplay>";
        // The nodes of the previous round are dropped before the new text is parsed, so no old
        // damping value remains to be found.
        gameplayDocument.clear();
        gameplayDocument.parse<0>(text.data());
        tick(*avatar, false);
        EXPECT_NEAR(avatar->body()->GetLinearDamping(), step.expected, 1e-5f);
    }
}

TEST_F(AvatarWorldTest, CruiseGrowsWhileFullForwardIsHeldAndDropsWhenPulledBack) {
    // The rates follow from the numbers: full forward while flying gains 0.01 in 10 ticks, or
    // 0.001 per tick, and half forward loses 0.001 in 2 ticks, or 0.0005 per tick. Starting from
    // 0.0005, two such losses would reach -0.0005, so the result is held at 0. Without flying the
    // value stays where it was.
    struct Case {
        const char* what;
        float horizontal;
        float fly;
        float start;
        int ticks;
        float expected;
    } cases[] = {
        {"full forward while flying", 1.0f, 1.0f, 0.0f, 10, 0.01f},
        {"full forward without flying", 1.0f, 0.0f, 0.005f, 10, 0.005f},
        {"pulled back past -0.1", -0.2f, 1.0f, 0.5f, 1, 0.0f},
        {"half forward eases off", 0.5f, 1.0f, 0.01f, 2, 0.009f},
        {"never below 0", 0.0f, 1.0f, 0.0005f, 2, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        q::Avatar* avatar = makeAvatar(5.0f, 5.0f);
        avatar->cruise() = c.start;
        for (int i = 0; i < c.ticks; ++i) {
            // Both inputs are given again before every tick, so each step sees them as held.
            avatar->setActionInput(c.fly);
            avatar->setSteeringInput(c.horizontal, 0.0f);
            tick(*avatar);
        }
        EXPECT_NEAR(avatar->cruise(), c.expected, 1e-6f);
    }
}

TEST_F(AvatarWorldTest, OneMetreAheadOfTheCameraIsNotScared) {
    cameraX = 10.0f;
    struct Case {
        // The limit itself belongs to the calm side: at exactly 11, one metre ahead of the camera
        // at 10, the avatar is not scared, while 10.999 is enough to scare it.
        float x;
        bool scared;
    } cases[] = {{11.0f, false}, {10.999f, true}, {12.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        q::Avatar* avatar = makeAvatar(c.x, 5.0f);
        tick(*avatar, false);
        EXPECT_EQ(avatar->eyeMood == 1, c.scared);
    }
}

TEST_F(AvatarWorldTest, WingBeatRateTable) {
    // At tick 1000, in the air at rest, with the kill line's speed 2.4.
    const float base = 0.25f * (20.0f / 22.4f) / 3.0f; // size 1, no input, no push
    // An age of 10000 ticks puts a power-up far in the past, so it has no effect and each case
    // varies one influence against the base rate.
    struct Case {
        const char* what;
        float fly;
        float scroll;
        float size;
        int32_t speedUpAgo;
        int32_t slowDownAgo;
        int32_t level;
        float expected;
    } cases[] = {
        {"resting input", 0.0f, 0.0f, 1.0f, 10000, 10000, 1, base},
        {"small and flying with the kill line", 1.0f, 2.4f, 0.5f, 10000, 10000, 1, 0.375f},
        {"half a second after a speed power-up", 0.0f, 0.0f, 1.0f, 30, 10000, 1, base + 0.2f},
        {"just slowed", 0.0f, 0.0f, 1.0f, 10000, 11, 1, base * 0.2f},
        {"big", 0.0f, 0.0f, 4.0f, 10000, 10000, 1, base * 2.0f / 3.0f},
        {"halfway between the checkpoints of level 71", 0.0f, 0.0f, 1.0f, 10000, 10000, 71, base * 1.15f},
    };
    // The avatar stands at x = 50, halfway along this span. The hook is set for all cases, but
    // only the one in level 71 expects a rise of 15 percent; level 1 keeps the base rate at the
    // same place.
    q::AvatarServices::checkpointSpan = [](const World*, float& first, float& last) {
        first = 0.0f;
        last = 100.0f;
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->m_tick = 1000;
        world->m_level->levelNumber = c.level;
        q::Avatar* avatar = makeAvatar(50.0f, 5.0f);
        avatar->setActionInput(c.fly);
        // The ticks of the power-ups are written directly as now minus their age, so no ticks have
        // to be run to let them grow old.
        avatar->speedUpTick = 1000 - c.speedUpAgo;
        avatar->slowDownTick = 1000 - c.slowDownAgo;
        EXPECT_NEAR(avatar->wingRate(1000, c.scroll, c.size), c.expected, 1e-5f);
    }
}

TEST_F(AvatarWorldTest, SpeedPowerUpAddsUpToFiveMetresPerSecondFadingOverNinetyTicks) {
    // Flying at the forward limit: the plain target is 2.5 m/s.
    struct Case {
        const char* what;
        int32_t speedUpAgo;
        int32_t slowDownAgo;
        bool resting;
        float expected;
    } cases[] = {
        {"just taken", 0, 10000, false, 7.5f},
        {"half faded", 45, 10000, false, 5.0f},
        {"faded out", 90, 10000, false, 2.5f},
        {"long gone", 91, 10000, false, 2.5f},
        {"a slow power-up waits for the speed window", 30, 45, false, 2.5f + 5.0f * 2.0f / 3.0f},
        {"slowed alone", 10000, 45, false, 0.0f},
        {"resting wings fly at the camera's push", 0, 10000, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        q::Avatar* avatar = makeAvatar(9.0f, 5.0f);
        // The state is set by hand because forwardTargetSpeed is asked directly, without a tick
        // that would work out the wings and the airborne flag.
        avatar->wingsResting = c.resting;
        avatar->airborne() = true;
        avatar->speedUpTick = 500 - c.speedUpAgo;
        avatar->slowDownTick = 500 - c.slowDownAgo;
        EXPECT_NEAR(avatar->forwardTargetSpeed(500, 9.0f, 0.0f, 0.0f), c.expected, 1e-5f);
    }
}

TEST_F(AvatarWorldTest, ExitFlightFromRestEndsAtTheMouthAlongThePipe) {
    // The pipe at (20, 5) facing +x: its mouth is 2 m before it, at (18, 5).
    q::AvatarServices::exitPipe = [](const World*, q::ExitPipe& pipe) {
        pipe.position = b2Vec2(20.0f, 5.0f);
        pipe.angle = 0.0f;
        return true;
    };
    struct Case {
        float x;
        int ticks; // steps until finished, the finishing one included
    } cases[] = {
        {11.6f, 27}, // L = 6.4 m: T = 2L / 30 = 0.4267 s, 26 ticks of flight and the last
        {18.0f, 1},  // at the mouth already: nothing to fly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        q::Avatar* avatar = makeAvatar(c.x, 5.0f);
        int steps = 0;
        // The limit of 200 steps makes a flight that never finishes fail the step count instead of
        // hanging the test.
        while (!avatar->finished && steps < 200) {
            tick(*avatar, false);
            ++steps;
            ASSERT_TRUE(avatar->exiting);
            if (!avatar->finished) {
                // While it flies out the avatar's fixture is a sensor, so solid things cannot stop
                // it on the way to the mouth.
                EXPECT_TRUE(avatar->body()->GetFixtureList()->IsSensor());
            }
        }
        EXPECT_EQ(steps, c.ticks);
        const b2Vec2 p = avatar->body()->GetPosition();
        // The second case has no distance to fly and a duration of 0, where a division by that
        // duration would give values that are not finite.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_NEAR(p.x, 18.0f, 1e-4f);
        EXPECT_NEAR(p.y, 5.0f, 1e-4f);
        EXPECT_NEAR(avatar->exitEndVelocity.x, 30.0f, 1e-5f);
        EXPECT_NEAR(avatar->exitEndVelocity.y, 0.0f, 1e-5f);
        // From rest to 30 m/s the mean speed is 15, so the time is twice the distance divided by
        // 30. At the mouth this gives 0.
        EXPECT_NEAR(avatar->exitDuration, 2.0f * (18.0f - c.x) / 30.0f, 1e-5f);
        EXPECT_GE(avatar->finishTimeMs, 0.0);
        EXPECT_FALSE(avatar->body()->IsEnabled());
        // Finished: the step does nothing any more.
        tick(*avatar, false);
        EXPECT_NEAR(avatar->body()->GetPosition().x, 18.0f, 1e-4f);
    }
}

TEST_F(AvatarWorldTest, AFastAvatarKeepsItsSpeedIntoATiltedPipe) {
    q::AvatarServices::exitPipe = [](const World*, q::ExitPipe& pipe) {
        pipe.position = b2Vec2(20.0f, 5.0f);
        pipe.angle = 0.5f;
        return true;
    };
    q::Avatar* avatar = makeAvatar(14.0f, 3.0f);
    // 40 m/s is above the 30 m/s that an avatar starting from rest leaves with, so the higher
    // speed has to be kept.
    avatar->body()->SetLinearVelocity(b2Vec2(40.0f, 0.0f));
    for (int i = 0; i < 200 && !avatar->finished; ++i) {
        tick(*avatar, false);
    }
    ASSERT_TRUE(avatar->finished);
    // The mouth lies 2 m back from the pipe along its direction, at about (18.24, 4.04) for this
    // tilt.
    const b2Vec2 mouth(20.0f - 2.0f * std::cos(0.5f), 5.0f - 2.0f * std::sin(0.5f));
    EXPECT_NEAR(avatar->body()->GetPosition().x, mouth.x, 1e-3f);
    EXPECT_NEAR(avatar->body()->GetPosition().y, mouth.y, 1e-3f);
    // The speed of 40 is kept but turned into the pipe's direction, which gives about (35.1,
    // 19.2).
    EXPECT_NEAR(avatar->exitEndVelocity.x, 40.0f * std::cos(0.5f), 1e-3f);
    EXPECT_NEAR(avatar->exitEndVelocity.y, 40.0f * std::sin(0.5f), 1e-3f);
}

} // namespace
