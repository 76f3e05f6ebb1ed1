/*
 * Puts known curves into the global item table, applies a ConsumableState to a bare World once for
 * each case, and reads back the item effects' time stack and the world's time-scale target. The
 * table is shared by the whole process, so the set-up keeps the two entries it replaces and the
 * tear-down puts them back.
 */
#include "game/elements/obstacles/ConsumableState.h"
#include "game/objects/items/ItemDefinitions.h"
#include "game/objects/items/ItemEffects.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

class ConsumableStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->m_itemEffects = {new q::ItemEffects(world.get()),
                                [](q::ItemEffects* effects) { delete effects; }};
        // Kind 6 takes the faster curve and kind 7 the slower one; kind - 6 gives their slots 0
        // and 1 in saved.
        for (int32_t kind : {6, 7}) {
            saved[kind - 6] = std::move(q::g_itemDefinitions[static_cast<size_t>(kind)]);
            auto definition = std::make_unique<q::ItemDefs::FastForward>();
            definition->time = kind == 6 ? faster : slower;
            q::g_itemDefinitions[static_cast<size_t>(kind)] = std::move(definition);
        }
    }
    void TearDown() override {
        world.reset();
        for (int32_t kind : {6, 7}) {
            q::g_itemDefinitions[static_cast<size_t>(kind)] = std::move(saved[kind - 6]);
        }
    }

    const q::ItemCurve faster{1.0f, 2.0f, 0.5f, 0.5f};
    const q::ItemCurve slower{1.0f, 0.5f, 0.5f, 0.5f};
    std::unique_ptr<q::ItemDefs::ItemDefsBase> saved[2];
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
};

TEST_F(ConsumableStateTest, KindOneEasesTheTimeScaleThreeStepsAndOtherKindsLeaveIt) {
    // Three steps down from a stack of 2 is -1, so the target lies one step along the slower
    // curve; from 5 it is 2, two steps along the faster one.
    struct Case {
        int32_t kind;
        int32_t stackBefore;
        int32_t stackAfter;
        float target;
    } cases[] = {
        {1, 2, -1, q::evaluateItemCurve(1, q::ItemCurve{1.0f, 0.5f, 0.5f, 0.5f})},
        {1, 5, 2, q::evaluateItemCurve(2, q::ItemCurve{1.0f, 2.0f, 0.5f, 0.5f})},
        {0, 2, 2, 7.0f},
        {10, 2, 2, 7.0f},
    };
    for (const Case& c : cases) {
        q::ConsumableState state;
        world->m_itemEffects->timeStack = c.stackBefore;
        // A marker value that must still stand after a kind that leaves time alone.
        world->m_timeScaleTarget = 7.0f;
        state.apply(*world, c.kind);
        EXPECT_EQ(world->m_itemEffects->timeStack, c.stackAfter) << c.kind << " " << c.stackBefore;
        EXPECT_FLOAT_EQ(world->m_timeScaleTarget, c.target);
    }
}

} // namespace
