// A running level's tick takes nothing from the heap: counted by a replacement of the global
// operator new, which is why this test is a program of its own.
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "tools/common/AllocationCounter.h"
#include "tools/common/StandInAvatar.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(TickAllocationTest, ATickOfAThousandTumblingBoxesAllocatesNothing) {
    NullWorldRenderer renderer;
    platform::FakeClock clock;
    World world(nullptr, &renderer, new LevelInfo(0));
    world.setStepClock(&clock);
    tools::addCheckpoints(world, {5.5f, 2000.0f});
    auto add = [&](tools::BoxBlock* block, float x, float y) {
        block->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world.addObject(block, true, false);
    };
    add(new tools::BoxBlock(false, 40.0f), 20.0f, -0.5f);
    // Columns 1 m apart within the camera's reach, stacked 34 high: the stacks topple and spread,
    // so the contacts keep changing from tick to tick.
    for (int i = 0; i < 1000; ++i) {
        add(new tools::BoxBlock(true, 0.4f), 5.0f + static_cast<float>(i % 30),
            0.5f + 0.81f * static_cast<float>(i / 30));
    }
    // Dormant boxes out of reach cost no allocation either.
    for (int i = 0; i < 500; ++i) {
        add(new tools::BoxBlock(true, 0.4f), 200.0f + 0.5f * static_cast<float>(i), 2.0f);
    }
    world.reset(ResetNewAttempt);
    world.setState(3);
    world.tick(); // the first tick wakes what the reset activated
    const long before = tools::heapAllocations();
    for (int t = 0; t < 120; ++t) {
        world.tick();
    }
    EXPECT_EQ(tools::heapAllocations() - before, 0);
}

// The players' avatars are stepped every tick from a copy of their list (a death changes the list);
// the copy takes nothing from the heap either.
TEST(TickAllocationTest, ATickWithThePlayersAvatarsAllocatesNothing) {
    NullWorldRenderer renderer;
    platform::FakeClock clock;
    World::setAvatarMaker([](Player&) { return new tools::StandInAvatar(); });
    {
        World world(nullptr, &renderer, new LevelInfo(0));
        world.setStepClock(&clock);
        tools::addCheckpoints(world, {5.5f, 2000.0f});
        auto* ground = new tools::BoxBlock(false, 40.0f);
        ground->setPlacementAll(q::Position{20.0f, -0.5f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world.addObject(ground, true, false);
        world.reset(ResetNewAttempt);
        world.setState(3);
        world.m_offscreenDeath = false;
        world.tick();
        size_t avatars = 0;
        for (const Player* player : world.m_activePlayers) {
            avatars += player->avatars.size();
        }
        ASSERT_GT(avatars, 0u);
        const long before = tools::heapAllocations();
        for (int t = 0; t < 120; ++t) {
            world.tick();
        }
        EXPECT_EQ(tools::heapAllocations() - before, 0);
    }
    World::setAvatarMaker(nullptr);
}

} // namespace
