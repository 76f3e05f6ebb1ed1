// A running level's tick takes nothing from the heap: counted by a replacement of the global
// operator new, which is why this test is a program of its own.
#include "engine/core/files/FileUtils.h"
#include "game/elements/effects/ParticleEffect.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "services/gamedata/GameDocuments.h"
#include "services/particles/ParticleEffectRegistry.h"
#include "tools/common/AllocationCounter.h"
#include "tools/common/StandInAvatar.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(TickAllocationTest, ATickOfAThousandTumblingBoxesAllocatesNothing) {
    NullWorldRenderer renderer;
    platform::FakeClock clock;
    World world(nullptr, &renderer, new LevelInfo());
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
    world.setState(PlayState::Playing);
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
    World::setAvatarMaker([](World&, Player&) { return new tools::StandInAvatar(); });
    {
        World world(nullptr, &renderer, new LevelInfo());
        world.setStepClock(&clock);
        tools::addCheckpoints(world, {5.5f, 2000.0f});
        auto* ground = new tools::BoxBlock(false, 40.0f);
        ground->setPlacementAll(q::Position{20.0f, -0.5f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world.addObject(ground, true, false);
        world.reset(ResetNewAttempt);
        world.setState(PlayState::Playing);
        world.logicSwitches().setOffscreenDeath(false);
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

// Effects spawned during play (a burst of two emitters, as a breaking obstacle or a hit item
// makes) that run out and leave at the next tick: once a few have come and gone, spawning them and
// letting them go takes nothing from the heap.
TEST(TickAllocationTest, SpawnedEffectsThatComeAndGoAllocateNothing) {
    engine::FileUtils::instance()->setSearchPaths({std::string(QUILLOW_FIXTURES) + "/../../data/Resources/"});
    static char effects[] =
        "<effects folder=\"particles\"><burst maxMedium=\"50\" maxPoor=\"50\">"
        "<a filename=\"pollen.plist\"/><b filename=\"fireflies.plist\"/></burst></effects>";
    particleEffectsDocument.parse<0>(effects);
    ParticleEffectRegistry::destroyInstance();
    q::registerEffectClasses();
    {
        NullWorldRenderer renderer;
        platform::FakeClock clock;
        World world(nullptr, &renderer, new LevelInfo());
        world.setStepClock(&clock);
        tools::addCheckpoints(world, {5.5f, 2000.0f});
        world.reset(ResetNewAttempt);
        world.setState(PlayState::Playing);
        auto cycle = [&] {
            ASSERT_TRUE(q::spawnNamedEffect(world, "burst", 8.0f, 2.0f));
            ASSERT_EQ(world.m_particleEffects.size(), 2u);
            world.tick();
            ASSERT_TRUE(world.m_particleEffects.empty());
        };
        for (int t = 0; t < 5; ++t) {
            cycle();
        }
        const long before = tools::heapAllocations();
        for (int t = 0; t < 60; ++t) {
            cycle();
        }
        // Without the kept blocks (the address sanitizer's build) each effect takes its own block and
        // nothing else allocates.
        const long expected = q::ParticleEffect::keepsSpareBlocks() ? 0 : 2 * 60;
        EXPECT_EQ(tools::heapAllocations() - before, expected);
    }
    ParticleEffectRegistry::destroyInstance();
    particleEffectsDocument.clear();
    engine::FileUtils::purgeFileUtils();
}

} // namespace
