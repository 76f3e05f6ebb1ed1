/*
 * Checks items from their JSON definitions to their effect on players. Curves turn a stack count
 * into a value, the loader fills global definitions that each loading test first creates anew, and
 * the effects object combines both when a player collects something. Results leave through
 * replaceable service functions, which the tests set to record calls and the fixture clears
 * afterwards.
 */
#include "game/objects/items/ItemDefinitions.h"
#include "game/objects/items/ItemEffects.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "tests/support/FileText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// A player seat with only its index set.
Player itemTestPlayer(int32_t index) {
    Player player;
    player.index = index;
    return player;
}

bool load(const std::string& text) {
    return q::loadItemDefinitions(text.data(), text.size());
}

TEST(ItemCurveTest, StacksMoveTheValueTowardsTheEnd) {
    struct Case {
        q::ItemCurve curve;
        int32_t n;
        float expected;
    };
    // The curve fields are start, end, value0 and value1. Each item moves the value by a weight w
    // towards the end, where w starts at 0 and becomes w × value1 + value0 per item. With the
    // first curve, one item gives 1 + 0.5 × (2 - 1) = 1.5 and the second 1.5 + 0.75 × (2 - 1.5) =
    // 1.875. A value0 and value1 of 0 never move it.
    const Case cases[] = {
        {{1.0f, 2.0f, 0.5f, 0.5f}, 0, 1.0f},
        {{1.0f, 2.0f, 0.5f, 0.5f}, 1, 1.5f},
        // Second item: w = 0.5 × 0.5 + 0.5 = 0.75.
        {{1.0f, 2.0f, 0.5f, 0.5f}, 2, 1.875f},
        {{1.0f, 3.0f, 1.0f, 0.0f}, 1, 3.0f},
        {{1.0f, 3.0f, 0.0f, 0.0f}, 5, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(q::evaluateItemCurve(c.n, c.curve), c.expected) << c.n;
    }
}

TEST(ItemDefinitionsTest, LoadsItemArraysAndSettingsByMemberName) {
    q::createItemDefinitions();
    EXPECT_FALSE(load("{ not json"));
    ASSERT_TRUE(load(R"({
        "ItemsA": [
            {"Id": 0, "Name": "Heavy", "Phys": {"Density": 2, "Friction": 0.5},
             "Scale": {"Start": 1, "End": 2, "Value0": 0.5, "Value1": 0.5},
             "Assets": [{"Gfx": "a.png", "PosX": 1}, {"Gfx": "b.png"}]},
            {"Id": 2, "Assets": [{"Gfx": "s1.png", "Scale": 2}, {"Gfx": "s2.png"}], "StartForceTicks": 12.7},
            {"Id": 10, "Count": 3},
            {"Id": 12, "Name": "none"}, {"Id": -1, "Name": "none"}
        ],
        "Item": [{"Id": 1, "Name": "ignored"}],
        "Settings": {"GfxDef": "items", "ObjectCategory": 4, "zOrder": 9}
    })"));
    // This kind keeps a single asset, the first of its list, while the speed kind further down
    // keeps both. Numbers the JSON leaves out, such as the asset's scale, are read as 0.
    const auto& heavy = q::itemDefinition<q::ItemDefs::Heavy>(0);
    EXPECT_EQ(heavy.name, "Heavy");
    EXPECT_FLOAT_EQ(heavy.density, 2.0f);
    EXPECT_FLOAT_EQ(heavy.restitution, 0.0f);
    EXPECT_FLOAT_EQ(heavy.scale.end, 2.0f);
    EXPECT_EQ(heavy.asset.gfx, "a.png");
    EXPECT_FLOAT_EQ(heavy.asset.scale, 0.0f);
    const auto& speed = q::itemDefinition<q::ItemDefs::Speed>(2);
    ASSERT_EQ(speed.assets.size(), 2u);
    EXPECT_FLOAT_EQ(speed.assets[0].scale, 2.0f);
    // The fraction of 12.7 is cut off, not rounded.
    EXPECT_EQ(speed.startForceTicks, 12);
    EXPECT_EQ(q::itemDefinition<q::ItemDefs::Clone>(10).count, 3);
    // Kind 1 appears only in the array named "Item", which is not loaded, so its name stays empty.
    // The ids 12 and -1 fit no kind and are skipped without failing the load.
    EXPECT_EQ(q::itemDefinition<q::ItemDefs::Light>(1).name, "");
    EXPECT_EQ(q::g_itemGfxDef, "items");
    EXPECT_EQ(q::g_itemObjectCategory, 4);
    EXPECT_EQ(q::g_itemZOrder, 9);

    // A "Phys" that is not an object keeps the material; a missing one sets it to 0.
    ASSERT_TRUE(load(R"({"Items": [{"Id": 0, "Phys": "x"}]})"));
    EXPECT_FLOAT_EQ(q::itemDefinition<q::ItemDefs::Heavy>(0).density, 2.0f);
    ASSERT_TRUE(load(R"({"Items": [{"Id": 0}]})"));
    EXPECT_FLOAT_EQ(q::itemDefinition<q::ItemDefs::Heavy>(0).density, 0.0f);
}

TEST(ItemDefinitionsTest, SampleFileGivesEveryKindItsName) {
    const std::string text = readFileText(std::string(QUILLOW_FIXTURES) + "/../../data/Resources/Items.json");
    q::createItemDefinitions();
    ASSERT_TRUE(load(text));
    for (int32_t kind = 0; kind < q::kItemKindCount; ++kind) {
        EXPECT_FALSE(q::g_itemDefinitions[static_cast<size_t>(kind)]->name.empty()) << kind;
    }
}

class ItemEffectsTest : public testing::Test {
protected:
    // Value1 is 0 in all these curves, so the weight stays the same for every item: 0.5 covers
    // half of the remaining way, and the 1 of kind 5 reaches the end at once.
    void SetUp() override {
        q::createItemDefinitions();
        ASSERT_TRUE(load(R"({"Items": [
            {"Id": 0, "Scale": {"Start": 1, "End": 2, "Value0": 0.5, "Value1": 0}},
            {"Id": 1, "Scale": {"Start": 1, "End": 0.5, "Value0": 0.5, "Value1": 0}},
            {"Id": 2, "KillLineVelX": {"Start": 1, "End": 2, "Value0": 0.5, "Value1": 0}},
            {"Id": 3, "KillLineVelX": {"Start": 1, "End": 0.5, "Value0": 0.5, "Value1": 0}},
            {"Id": 4, "Restitution": {"Start": 0.2, "End": 1, "Value0": 0.5, "Value1": 0}},
            {"Id": 5, "Restitution": {"Start": 0.2, "End": 0, "Value0": 1, "Value1": 0},
                      "StickyDuration": {"Start": 0, "End": 60, "Value0": 1, "Value1": 0}}
        ]})"));
        q::ItemEffectServices::baseRestitution = [](int32_t) { return 0.2f; };
        world = std::make_unique<World>(nullptr, &renderer, nullptr);
        world->m_players.clear();
        world->m_activePlayers.clear();
        for (int32_t i = 0; i < 3; ++i) {
            world->m_players.push_back(itemTestPlayer(i));
        }
        // The pointers are taken in a second loop, after all players are in place, because adding
        // to m_players can move its elements and leave earlier pointers dangling.
        for (Player& player : world->m_players) {
            world->m_activePlayers.push_back(&player);
        }
    }
    void TearDown() override {
        world.reset();
        q::ItemEffectServices::clear();
    }

    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
};

TEST_F(ItemEffectsTest, EveryPairIsCountedForTheCollector) {
    for (int32_t kind = 0; kind < 12; ++kind) {
        SCOPED_TRACE(kind);
        q::ItemEffects effects(world.get());
        Player& player = world->m_players[0];
        // Kinds come in pairs of an even one and the next odd one: 0 with 1, 2 with 3, up to 10
        // with 11.
        const int32_t opposite = kind % 2 == 0 ? kind + 1 : kind - 1;
        effects.onItemCollected(player, kind);
        effects.onItemCollected(player, kind);
        EXPECT_EQ(effects.stackCount(player, kind), 2);
        effects.onItemCollected(player, opposite);
        EXPECT_EQ(effects.stackCount(player, kind), 1);
        // The opposite item takes one off the stack and is not counted itself, so two of a kind
        // and one opposite leave 1 and 0.
        EXPECT_EQ(effects.stackCount(player, opposite), 0);
        EXPECT_EQ(effects.stackCount(world->m_players[1], kind), 0) << "another player collected none";
        effects.reset();
        EXPECT_EQ(effects.stackCount(player, kind), 0);
    }
}

TEST_F(ItemEffectsTest, OpposingItemsCancel) {
    q::ItemEffects effects(world.get());
    Player& player = world->m_players[0];
    effects.onItemCollected(player, 0);
    EXPECT_FLOAT_EQ(effects.form(player)->scale, 1.5f);
    EXPECT_EQ(effects.stackCount(player, 0), 1);
    effects.onItemCollected(player, 1);
    EXPECT_FLOAT_EQ(effects.form(player)->scale, 1.0f);
    // The stack is empty by now, so this item starts one of its own on the other curve: 1 + 0.5 ×
    // (0.5 - 1) = 0.75.
    effects.onItemCollected(player, 1);
    EXPECT_FLOAT_EQ(effects.form(player)->scale, 0.75f);
    EXPECT_EQ(effects.stackCount(player, 0), 0);
    EXPECT_EQ(effects.stackCount(player, 1), 1);

    float killLine = 0.0f;
    q::ItemEffectServices::loadKillLineSpeed = [&](World*, float factor) { killLine = factor; };
    effects.onItemCollected(player, 3);
    effects.onItemCollected(player, 3);
    // Two items of kind 3 give 1, then 0.75, then 0.625. The kind 2 item that follows takes one
    // away, which brings the factor back to 0.75.
    EXPECT_FLOAT_EQ(killLine, 0.625f);
    effects.onItemCollected(player, 2);
    EXPECT_FLOAT_EQ(killLine, 0.75f);

    effects.reset();
    EXPECT_FLOAT_EQ(effects.form(player)->scale, 1.0f);
    // Reset must call the service again with the neutral factor, otherwise the world would keep
    // the last speed.
    EXPECT_FLOAT_EQ(killLine, 1.0f);
    EXPECT_EQ(effects.speedStack, 0);
}

TEST_F(ItemEffectsTest, CoopBounceGoesToEveryActivePlayer) {
    // In mode 2 an item of kind 4 reaches all three players, in mode 0 only the one who collected
    // it. One item lifts the bounce from 0.2 to 0.2 + 0.5 × (1 - 0.2) = 0.6.
    for (const int32_t mode : {0, 2}) {
        SCOPED_TRACE(mode);
        world->levelInfo()->setMode(gameModeFrom(mode));
        q::ItemEffects effects(world.get());
        int32_t applied = 0;
        q::ItemEffectServices::applyForm = [&](Player&, const q::ItemForm&) { ++applied; };
        effects.onItemCollected(world->m_players[1], 4);
        for (const Player& player : world->m_players) {
            const bool changed = mode == 2 || player.index == 1;
            EXPECT_FLOAT_EQ(effects.form(player)->restitution, changed ? 0.6f : 0.2f) << player.index;
        }
        EXPECT_EQ(applied, mode == 2 ? 3 : 1);
        // Sticky brings the bounce below the base and a sticky duration.
        effects.onItemCollected(world->m_players[1], 5);
        // The first sticky item only cancels the bounce item collected before; it takes this
        // second one to start a sticky stack.
        effects.onItemCollected(world->m_players[1], 5);
        EXPECT_FLOAT_EQ(effects.form(world->m_players[1])->restitution, 0.0f);
        EXPECT_FLOAT_EQ(effects.form(world->m_players[1])->stickyDuration, 60.0f);
    }
}

} // namespace
