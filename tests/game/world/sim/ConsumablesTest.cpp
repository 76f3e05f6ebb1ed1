/*
 * Checks what happens to the world's consumable record and its time ramp at a reset, and when a
 * recorded consumable event is replayed. The fixture swaps two shared item definitions for ones
 * with known curves, so the expected time scales can be computed with evaluateItemCurve, and puts
 * the originals back afterwards. The tests write slots, stack and scales directly, run one reset
 * or replay, and read the same fields again.
 */
#include "game/elements/obstacles/ConsumableState.h"
#include "game/objects/items/ItemDefinitions.h"
#include "game/objects/items/ItemEffects.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/InputRecorder.h"
#include "platform/Clock.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

// A world of three checkpoints whose time ramps run on curves of the test's own.
class ConsumablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The item effects make the definitions when none exist, which would replace the curves.
        if (!q::g_itemDefinitions[0]) {
            q::createItemDefinitions();
        }
        // Kinds 6 and 7 go to saved[0] and saved[1]. The table is global, so the originals are
        // moved out, not dropped, and TearDown can give them back to later tests.
        for (int32_t kind : {6, 7}) {
            saved[kind - 6] = std::move(q::g_itemDefinitions[static_cast<size_t>(kind)]);
            auto definition = std::make_unique<q::ItemDefs::FastForward>();
            definition->time = kind == 6 ? faster : slower;
            q::g_itemDefinitions[static_cast<size_t>(kind)] = std::move(definition);
        }
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&clock);
        tools::addCheckpoints(*world, {10.0f, 60.0f, 120.0f});
    }
    void TearDown() override {
        // The world goes first, while the test's definitions still exist; the loop below destroys
        // them.
        world.reset();
        for (int32_t kind : {6, 7}) {
            q::g_itemDefinitions[static_cast<size_t>(kind)] = std::move(saved[kind - 6]);
        }
    }

    const q::ItemCurve faster{1.0f, 2.0f, 0.5f, 0.5f};
    const q::ItemCurve slower{1.0f, 0.5f, 0.5f, 0.5f};
    std::unique_ptr<q::ItemDefs::ItemDefsBase> saved[2];
    NullWorldRenderer renderer;
    platform::FakeClock clock;
    std::unique_ptr<World> world;
};

TEST_F(ConsumablesTest, AResetClearsTheFirstThreeSlotsUnlessItSkipsACheckpointWhichEasesTimeAgain) {
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t usedSlot;
        bool kept;
        bool eased;
    } cases[] = {
        {"a new attempt", ResetNewAttempt, 1, false, false},
        {"a respawn", ResetRespawn, 0, false, false},
        {"a skip with the time consumable used", ResetSkipCheckpoint, 1, true, true},
        {"a skip with another consumable used", ResetSkipCheckpoint, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one world, and a skip row leaves the index further on.
        world->checkpoints().setIndex(0);
        world->reset(ResetNewAttempt);
        ASSERT_NE(world->consumables(), nullptr);
        q::ConsumableState* state = world->consumables();
        // Factor 3 tells the outcomes apart: a cleared slot reads 1, a kept one still reads 3.
        state->slots[static_cast<size_t>(c.usedSlot)] = q::ConsumableState::Slot{2.0f, 3.0f, true};
        state->slots[3].used = true;
        world->m_speedFactor = 1.5f;
        world->m_timeScale = 0.25f;
        world->reset(c.flags);
        ASSERT_EQ(world->consumables(), state) << "one record for the world's life";
        EXPECT_EQ(state->slots[static_cast<size_t>(c.usedSlot)].used, c.kept);
        EXPECT_FLOAT_EQ(state->slots[static_cast<size_t>(c.usedSlot)].factor, c.kept ? 3.0f : 1.0f);
        EXPECT_TRUE(state->slots[3].used) << "slots past the third stay";
        // The sign of the stack picks the curve and its size the argument: -3 means the slower
        // curve evaluated at 3.
        EXPECT_EQ(world->m_itemEffects->timeStack, c.eased ? -3 : 0);
        if (c.eased) {
            EXPECT_FLOAT_EQ(world->m_timeScaleTarget, q::evaluateItemCurve(3, slower));
            EXPECT_FLOAT_EQ(world->m_timeScale, world->m_speedFactor);
        }
        // Resets leave slot 3 alone, so the record is emptied by hand before the next row.
        state->slots = {};
    }
}

TEST_F(ConsumablesTest, AReplayedTimeConsumableEasesTheTimeScaleThroughTheWorldsRecord) {
    world->reset(ResetNewAttempt);
    InputRecorder& recorder = world->inputRecorder();
    world->m_tick = 42;
    recorder.recordEvent(1);
    recorder.startPlayback();
    // A start other than 0 shows that the replay lowers the stack by 3 instead of setting it: 5 -
    // 3 = 2. The result is positive, so the target comes from the faster curve at 2.
    world->m_itemEffects->timeStack = 5;
    ASSERT_TRUE(recorder.replayEventsIfDue());
    EXPECT_TRUE(world->consumables()->slots[1].used);
    EXPECT_EQ(world->m_itemEffects->timeStack, 2);
    EXPECT_FLOAT_EQ(world->m_timeScaleTarget, q::evaluateItemCurve(2, faster));
}

} // namespace
