// Obstacles run by a ticking world (the world's obstacle step, the activation and the keep window).
#include "platform/Clock.h"
#include "tests/game/elements/obstacles/ObstacleTestWorld.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using obstacletest::ObstacleTest;

// A level of checkpoints and ground, stepped by the clock, with a crate that has a loop sound on it.
q::Obstacle* addCrateOnGround(World& world, platform::FakeClock& clock) {
    world.setStepClock(&clock);
    tools::addCheckpoints(world, {5.5f, 2000.0f});
    auto* ground = new tools::BoxBlock(false, 40.0f);
    ground->setPlacementAll(q::Position{20.0f, -0.5f, 0.0f}, 0.0f, 1.0f, 1.0f);
    world.addObject(ground, true, false);
    auto* crate = new q::Obstacle(World::instance(), 2, q::Position{8.0f, 0.5f, 0.0f});
    crate->loopSoundName = "crate-loop";
    crate->setPlacementAll(q::Position{8.0f, 0.5f, 0.0f}, 0.0f, 1.0f, 1.0f);
    world.addObject(crate, true, true);
    return crate;
}

// A broken obstacle is hidden and switched off once: it leaves the running obstacles and stays out
// of the activation (its loop sound stopped, not started again), until the next reset mends it.
TEST_F(ObstacleTest, ABrokenObstacleInPlayIsSwitchedOffOnceUntilTheReset) {
    q::registerObstacleClasses();
    // Static: the world, and with it the crate, goes after the test's body, in the tear-down.
    static int32_t starts;
    static int32_t stops;
    static platform::FakeClock clock;
    starts = stops = 0;
    q::ObstacleHooks::createLoopSound = [](q::Obstacle&, const std::string&) {
        return platform::EventHandle{1, 1, false};
    };
    q::ObstacleHooks::startLoopSound = [](platform::EventHandle) { ++starts; };
    q::ObstacleHooks::stopLoopSound = [](platform::EventHandle, bool) { ++stops; };
    q::ObstacleHooks::setLoopSpeed = nullptr;
    q::ObstacleHooks::placeLoopSound = nullptr;
    q::Obstacle* crate = addCrateOnGround(*world, clock);
    world->reset(ResetNewAttempt);
    world->setState(PlayState::Playing);
    world->logicSwitches().setOffscreenDeath(false);
    auto running = [&] {
        return std::count(world->m_activeObstacles.begin(), world->m_activeObstacles.end(), crate);
    };
    for (int i = 0; i < 3; ++i) {
        world->tick();
    }
    ASSERT_EQ(running(), 1);
    ASSERT_TRUE(crate->body()->IsEnabled());
    ASSERT_GT(starts, 0);

    crate->breakApart(0);
    const int32_t startsBefore = starts;
    const int32_t stopsBefore = stops;
    for (int i = 0; i < 6; ++i) {
        world->tick();
        EXPECT_EQ(running(), 0) << i;
        EXPECT_FALSE(crate->body()->IsEnabled()) << i;
    }
    EXPECT_EQ(starts, startsBefore);
    EXPECT_EQ(stops, stopsBefore + 1);

    world->reset(ResetNewAttempt);
    world->setState(PlayState::Playing);
    world->tick();
    EXPECT_FALSE(crate->broken);
    EXPECT_EQ(running(), 1);
    EXPECT_TRUE(crate->body()->IsEnabled());
    World::setObstacleStep(nullptr);
}

// An obstacle whose loop sound could not be made tries again on every tick while sound can play
// (a sound system that ran out of voices may have one later), and not at all in a world without
// sound, from the reset that found none.
TEST_F(ObstacleTest, AFailedLoopSoundIsTriedAgainOnEveryTickOnlyWhereSoundCanPlay) {
    q::registerObstacleClasses();
    static int32_t tries;
    static platform::FakeClock clock;
    q::ObstacleHooks::createLoopSound = [](q::Obstacle&, const std::string&) {
        ++tries;
        return platform::EventHandle{};
    };
    q::Obstacle* crate = addCrateOnGround(*world, clock);
    const struct {
        const char* name;
        std::function<bool()> possible;
        int32_t triesPerTick;
    } cases[] = {
        {"sound set up", [] { return true; }, 1},
        {"no sound", [] { return false; }, 0},
        {"not told", nullptr, 1},
        {"sound set up again", [] { return true; }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        q::ObstacleHooks::loopSoundsPossible = c.possible;
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        world->logicSwitches().setOffscreenDeath(false);
        world->tick();
        ASSERT_TRUE(crate->body()->IsEnabled());
        tries = 0;
        for (int i = 0; i < 5; ++i) {
            world->tick();
        }
        EXPECT_EQ(tries, 5 * c.triesPerTick);
        EXPECT_FALSE(crate->hasLoopSound());
    }
    World::setObstacleStep(nullptr);
}

} // namespace
