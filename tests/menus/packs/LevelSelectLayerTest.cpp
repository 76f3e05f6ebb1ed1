/*
 * Runs LevelSelectLayer against a real World with a null renderer, with progress written to the
 * save before the layer is opened. A card's slot is its group times ten plus its place in the
 * group. Groups are numbered without gaps: a time of day with no levels gets no group, while
 * thumbnails are indexed by time of day, so pack 1's night is group 2 but thumbnail 3. Starting a
 * level turns a slot back into a time of day and a place, which the tests read from the world's
 * level info.
 */
#include "tests/menus/packs/PackScreenFixture.h"

#include "engine/core/input/PadFocus.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "menus/common/ListLayoutTags.h"
#include "menus/packs/LevelPackThumbnail.h"
#include "menus/packs/LevelSelectLayer.h"
#include "menus/packs/LevelSelectMonitor.h"
#include "ui/screens/PopupLayer.h"

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

using engine::Point;
using packtest::levelId;

namespace {

constexpr int32_t C = LevelSelectMonitor::kCompleted;
constexpr int32_t O = LevelSelectMonitor::kOpen;
constexpr int32_t L = LevelSelectMonitor::kLocked;

class LevelSelectLayerTest : public PackScreenTest {
protected:
    void SetUp() override {
        PackScreenTest::SetUp();
        // The remembered slot is static and outlives the layer, so it is cleared before and after
        // each test. Otherwise one test could decide where another puts its focus.
        LevelSelectLayer::rememberedLevelSlot = -1;
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
    }
    void TearDown() override {
        LevelSelectLayer::rememberedLevelSlot = -1;
        PackScreenTest::TearDown();
        // The layers in the scene were given a raw pointer to the world, so the world goes last,
        // after the fixture's own teardown.
        world.reset();
    }
    // A group of -1 asks for no particular one and leaves the choice to the layer. Other values
    // are times of day, not group indices.
    LevelSelectLayer* open(int32_t pack, int32_t group = -1, GameSetup setup = GameSetup()) {
        LevelSelectLayer* layer = LevelSelectLayer::create(world.get(), pack, timeOfDayFrom(group), setup);
        EXPECT_NE(layer, nullptr);
        if (layer)
            scene->addChildWithZAndTag(layer, 1, 14);
        return layer;
    }
    // Slots without a card are skipped, so a group with fewer than ten levels gives a shorter
    // list.
    static std::vector<int32_t> states(LevelSelectLayer* layer, int32_t group) {
        std::vector<int32_t> out;
        for (int32_t j = 0; j < LevelSelectLayer::kSlotsPerGroup; ++j)
            if (LevelSelectMonitor* card = layer->card(group * 10 + j))
                out.push_back(card->state());
        return out;
    }
    // A detached group still has its node, so what counts is whether the node's parent is the
    // container.
    static std::set<int32_t> attachedGroups(LevelSelectLayer* layer) {
        std::set<int32_t> out;
        for (int32_t k = 0; k < layer->groupCount(); ++k)
            if (layer->groupNode(k)->getParent() == layer->container())
                out.insert(k);
        return out;
    }
    static Point centreOf(engine::Node* node) {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }
    static std::string title(LevelSelectLayer* layer) {
        return static_cast<engine::LabelBMFont*>(
                   layer->titleNode()->findChildByTag(LevelListTitleTags::kTitle))
            ->getText();
    }

    // Declared before the world, which keeps a pointer to it: members are destroyed in reverse
    // order, so the renderer goes after the world.
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
};

TEST_F(LevelSelectLayerTest, CardsOpenOneAfterTheOtherAlongTheChainOfCompletedLevels) {
    struct Case {
        const char* name;
        std::vector<int32_t> completed; // fixture levels of pack 0 by slot
        std::vector<int32_t> dawn;
        std::vector<int32_t> day;
    };
    // A card is open when the one before it is completed, and slot 0 needs nothing before it. With
    // 0 and 2 done, both 1 and 3 are open. The chain runs across groups: slot 9 opens slot 10, and
    // with 10 done as well, 11 is the open one.
    const Case cases[] = {
        {"fresh", {}, {O, L, L, L, L, L, L, L, L, L}, {L, L, L, L, L, L, L, L, L, L}},
        {"three done", {0, 1, 2}, {C, C, C, O, L, L, L, L, L, L}, {L, L, L, L, L, L, L, L, L, L}},
        {"a gap", {0, 2}, {C, O, C, O, L, L, L, L, L, L}, {L, L, L, L, L, L, L, L, L, L}},
        {"dawn done",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {C, C, C, C, C, C, C, C, C, C},
         {C, O, L, L, L, L, L, L, L, L}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveManager::instance().reset();
        // Splits the slot into time of day and place, so 10 becomes the first level of the day.
        // This works because pack 0 has no empty time of day.
        for (int32_t slot : c.completed)
            complete(levelId(0, slot / 10, slot % 10));
        LevelSelectLayer* layer = open(0);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(states(layer, 0), c.dawn);
        EXPECT_EQ(states(layer, 1), c.day);
        layer->removeFromParentWithCleanup(true);
    }
}

TEST_F(LevelSelectLayerTest, TheScreenOpensOnTheGroupTheProgressAndTheCallerChoose) {
    // The last played and the requested values are times of day, while the expected group is an
    // index among the groups that exist. In pack 1 they differ: night is 3 as a request and 2 as a
    // group.
    struct Case {
        const char* name;
        int32_t pack;
        std::vector<int32_t> completedPacks;
        int32_t dawnCompleted; // levels of pack 0's dawn completed
        int32_t lastTimeOfDay;
        int32_t requested;
        int32_t group;
    };
    // Ten completed dawn levels make up the whole dawn, so the screen opens on day. In pack 1 a
    // last visit to the empty dusk falls back to day, group 1.
    const Case cases[] = {
        {"first visit", 0, {}, 0, 0, -1, 0},
        {"dawn done: the next time of day", 0, {}, 10, 0, -1, 1},
        {"completed pack: the time of day last played", 0, {0}, 0, 2, -1, 2},
        {"a requested group wins", 0, {}, 0, 0, 3, 3},
        {"but not in pack 2", 2, {}, 0, 0, 3, 0},
        {"nor in pack 3", 3, {3}, 0, 0, 1, 0},
        // Pack 1's dusk is empty: its groups are dawn, day and night.
        {"completed pack, last played in an empty time of day", 1, {1}, 0, 2, -1, 1},
        {"a requested night", 1, {}, 0, 0, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveManager::instance().reset();
        for (int32_t pack : c.completedPacks)
            completePack(pack);
        for (int32_t j = 0; j < c.dawnCompleted; ++j)
            complete(levelId(0, 0, j));
        // Despite its name, the value stored here is a time of day.
        SaveManager::instance().setLastLevelIndex(c.lastTimeOfDay);
        LevelSelectLayer* layer = open(c.pack, c.requested);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->currentGroup(), c.group);
        layer->removeFromParentWithCleanup(true);
    }
}

TEST_F(LevelSelectLayerTest, ThePadMovesThroughTheGridAndAcrossToTheNextGroup) {
    completePack(0);
    struct Case {
        int32_t from;
        engine::PadButton key;
        int32_t to;
    };
    using Nav = engine::ui::MenuPadNavigator;
    // A group is a grid of two rows of five: places 0 to 4 above, 5 to 9 below. Right from the
    // last column goes to the same row of the next group, so 4 leads to 10 and 9 to 15. Down from
    // the lower row and right from slot 39 have no target and leave the focus where it is.
    const Case cases[] = {
        {0, Nav::kKeyRight, 1},  {1, Nav::kKeyLeft, 0},    {0, Nav::kKeyDown, 5},    {5, Nav::kKeyUp, 0},
        {5, Nav::kKeyRight, 6},  {3, Nav::kKeyRight, 4},   {4, Nav::kKeyRight, 10},  {10, Nav::kKeyLeft, 4},
        {9, Nav::kKeyRight, 15}, {15, Nav::kKeyLeft, 9},   {14, Nav::kKeyRight, 20}, {19, Nav::kKeyRight, 25},
        {9, Nav::kKeyDown, 9},   {39, Nav::kKeyRight, 39},
    };
    LevelSelectLayer* layer = open(0, 0);
    ASSERT_NE(layer, nullptr);
    frames(20);
    engine::setPadInUse();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << engine::padCode(c.key));
        // The rows jump between groups, so the starting card's group is shown before the card gets
        // the focus.
        layer->updateGroupPage(c.from / 10);
        layer->focusItem(layer->card(c.from));
        layer->onButtonDown(0, c.key);
        EXPECT_EQ(layer->focusedItem(), layer->card(c.to));
        EXPECT_EQ(layer->currentGroup(), c.to / 10);
    }
    // Up from a top-row card: the leaderboard button, and down from it back to that card.
    layer->focusItem(layer->card(12));
    // Slot 12 is neither the first card of its group nor of the pack, so going back to it shows
    // that the layer kept the card it came from.
    layer->onButtonDown(0, Nav::kKeyUp);
    EXPECT_EQ(layer->focusedItem(), layer->leaderboardButton());
    layer->onButtonDown(0, Nav::kKeyDown);
    EXPECT_EQ(layer->focusedItem(), layer->card(12));
}

TEST_F(LevelSelectLayerTest, TheFocusGoesToTheRememberedCardOrTheFirstUncompletedOne) {
    struct Case {
        const char* name;
        int32_t completedInDawn;
        int32_t remembered;
        int32_t requested;
        int32_t focus;
    };
    // With four dawn levels done, the first uncompleted card is slot 4. A remembered slot counts
    // only inside the shown group: 2 is used in group 0, 12 is not. When group 1 is asked for,
    // slot 4 lies outside it and the focus goes to slot 10.
    const Case cases[] = {
        {"first uncompleted", 4, -1, 0, 4},
        {"remembered in the group", 4, 2, 0, 2},
        {"remembered elsewhere: forgotten", 4, 12, 0, 4},
        {"first uncompleted in another group: the group's first card", 4, -1, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveManager::instance().reset();
        for (int32_t j = 0; j < c.completedInDawn; ++j)
            complete(levelId(0, 0, j));
        GameSetup setup;
        // The remembered slot comes in through the setup, and the static one is cleared so that it
        // cannot take its place.
        setup.levelIndex = c.remembered;
        LevelSelectLayer::rememberedLevelSlot = -1;
        LevelSelectLayer* layer = open(0, c.requested, setup);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->focusedItem(), layer->card(c.focus));
        layer->removeFromParentWithCleanup(true);
    }
    // Replaying a completed card remembers it; an open one is forgotten.
    LevelSelectLayer* layer = open(0, 0);
    ASSERT_NE(layer, nullptr);
    frames(20);
    // Items are numbered by slot. The save of the last case is still in force with four dawn
    // levels done, so card 1 counts as a replay.
    layer->onPadItemActivated(1, engine::PadButton::A);
    EXPECT_EQ(LevelSelectLayer::rememberedLevelSlot, 1);
}

TEST_F(LevelSelectLayerTest, OnlyTheShownGroupAndItsNeighboursStayInTheCarousel) {
    completePack(0);
    LevelSelectLayer* layer = open(0, 0);
    ASSERT_NE(layer, nullptr);
    // The shown group and one on either side, cut off at the ends: group 0 has none before it and
    // group 3 none after it.
    const std::set<int32_t> expected[4] = {{0, 1}, {0, 1, 2}, {1, 2, 3}, {2, 3}};
    // Goes up and then back down, so groups are both detached and attached again at either side.
    for (int32_t g : {0, 1, 2, 3, 2, 1, 0}) {
        SCOPED_TRACE(g);
        layer->updateGroupPage(g);
        EXPECT_EQ(attachedGroups(layer), expected[g]);
    }
    layer->updateGroupPage(2);
    // Lets the slide to group 2 finish, so that the cards are at rest when their places are taken.
    frames(60);
    // A card of a detached group cannot be hit; one of the shown group can. (The dawn card's place
    // is one where no card of the shown group lies.)
    const Point dawnCard = layer->groupNode(0)->convertToWorldSpace(layer->card(4)->getPosition());
    EXPECT_EQ(layer->hitTest(dawnCard), -1);
    EXPECT_EQ(layer->hitTest(centreOf(layer->card(23))), 23);
}

TEST_F(LevelSelectLayerTest, TheTitleNamesThePackAndTheTimeOfDayExceptForPacksTwoAndThree) {
    completePack(1);
    LevelSelectLayer* layer = open(1, 3);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(title(layer), localizedText("PACK_1") + " - " + localizedText("NIGHT"));
    // The dusk thumbnail stays locked even though the pack is completed, because pack 1 has no
    // dusk levels.
    EXPECT_EQ(layer->thumbnails()[2]->locked(), true);
    layer->removeFromParentWithCleanup(true);
    layer = open(2);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(title(layer), localizedText("PACK_2"));
    // Pack 2 has a single group and no thumbnails: the list still has its entries, but they are
    // null.
    EXPECT_EQ(layer->groupCount(), 1);
    for (LevelPackThumbnail* thumbnail : layer->thumbnails())
        EXPECT_EQ(thumbnail, nullptr);
}

TEST_F(LevelSelectLayerTest, StartingALevelSetsUpTheWorldFromTheTappedCard) {
    struct Case {
        const char* name;
        int32_t pack;
        int32_t shownGroup;
        int32_t slot;
        uint8_t flags; // of the level's record
        bool coop;
        int32_t timeOfDay;
        int32_t index;
        bool completedBefore;
    };
    // A level counts as completed before only with both flags. One finished with a skip has just
    // the first and starts as no rerun.
    const uint8_t unskipped = levelCompleted | levelWithoutSkip;
    // The time of day comes from the tapped card, not from the shown group: slot 23 gives 2 even
    // while group 1 is shown. In pack 1 slot 21 lies in group 2, which is the night, so the time
    // of day is 3 and the index 1.
    const Case cases[] = {
        {"dusk, slot 23", 0, 2, 23, unskipped, false, 2, 3, true},
        {"finished with a skip", 0, 2, 23, levelCompleted, false, 2, 3, false},
        {"the open card", 0, 2, 20, 0, false, 2, 0, false},
        {"a card of the neighbouring group during a slide", 0, 1, 23, unskipped, false, 2, 3, true},
        {"night after an empty dusk", 1, 2, 21, unskipped, false, 3, 1, true},
        {"co-op", 0, 0, 1, unskipped, true, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveManager::instance().reset();
        // The fixture's co-op pack 0 holds the levels of "pack 5".
        const int32_t listed = c.coop ? 5 : c.pack;
        // Co-op completes only the first level, which opens slot 1. The other cases complete the
        // whole pack so that the tapped card is not locked.
        if (c.coop)
            complete(levelId(listed, 0, 0));
        else
            completePack(c.pack);
        SaveLevelRecord record;
        record.flags = c.flags;
        // Written after the pack was completed, so that these flags replace the ones the tapped
        // level got from it.
        SaveManager::instance().setLevelRecord(levelId(listed, c.timeOfDay, c.slot % 10), record);
        GameSetup setup;
        setup.coop = c.coop;
        // Both avatars are set in every case, so the single active player expected outside co-op
        // comes from the mode and not from a missing avatar.
        setup.avatarIds[0] = 0;
        setup.avatarIds[1] = 2;
        LevelSelectLayer* layer = open(c.pack, -1, setup);
        ASSERT_NE(layer, nullptr);
        layer->updateGroupPage(c.shownGroup);
        layer->tryStartLevel(c.slot);
        const LevelInfo& info = *world->levelInfo();
        EXPECT_EQ(numberOf(info.timeOfDay()), c.timeOfDay);
        EXPECT_EQ(info.levelIndex(), c.index);
        EXPECT_EQ(info.packId(), c.pack);
        EXPECT_EQ(info.rerun(), c.completedBefore);
        EXPECT_FALSE(info.rerunOff());
        EXPECT_EQ(info.mode(), c.coop ? GameMode::Coop : GameMode::SinglePlayer);
        EXPECT_EQ(world->m_activePlayers.size(), c.coop ? 2u : 1u);
        // The layer stays locked while the game's loading scene, kind 0, is waiting.
        EXPECT_TRUE(layer->locked);
        EXPECT_EQ(nextLoadingKind(), 0);
        layer->removeFromParentWithCleanup(true);
        restartDirector();
    }
}

TEST_F(LevelSelectLayerTest, ALockedCardShowsItsPopupAndStartsNothing) {
    LevelSelectLayer* layer = open(0);
    ASSERT_NE(layer, nullptr);
    frames(20);
    // With nothing completed only slot 0 is open, so slot 5 is sure to be locked.
    ASSERT_EQ(layer->card(5)->state(), L);
    layer->onPadItemActivated(5, engine::PadButton::A);
    auto* popup = dynamic_cast<engine::ui::PopupLayer*>(layer->findChildByTag(LevelSelectLayer::kPopupTag));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(static_cast<engine::LabelBMFont*>(popup->layoutRoot()->findChildByTag(0))->getText(),
              localizedText("LEVEL_LOCKED"));
    EXPECT_EQ(static_cast<engine::LabelBMFont*>(popup->layoutRoot()->findChildByTag(1))->getText(),
              localizedText("COMPLETE_PREVIOUS"));
    EXPECT_TRUE(layer->locked);
    EXPECT_EQ(director()->getNextScene(), nullptr);
}

TEST_F(LevelSelectLayerTest, BackReturnsToThePacksOnThisPackOnlyOnce) {
    LevelSelectLayer* layer = open(1);
    ASSERT_NE(layer, nullptr);
    frames(20);
    layer->onButtonDown(0, engine::PadButton::B);
    ASSERT_EQ(nextLoadingKind(), 3);
    // The pack id travels with the loading scene, so the pack screen can open on the pack just
    // left.
    EXPECT_EQ(nextLoadingScene()->index(), 1);
    engine::Scene* pending = director()->getNextScene();
    // A direct second call must leave the waiting scene in place, as the pointer comparison shows.
    layer->backPressed();
    EXPECT_EQ(director()->getNextScene(), pending);
}

TEST_F(LevelSelectLayerTest, DragsAndButtonsChangeTheGroup) {
    // Dawn done and day started: dusk's thumbnail is still locked.
    for (int32_t j = 0; j < 10; ++j)
        complete(levelId(0, 0, j));
    LevelSelectLayer* layer = open(0, 1);
    ASSERT_NE(layer, nullptr);
    frames(60);
    ASSERT_FALSE(layer->thumbnails()[1]->locked());
    ASSERT_TRUE(layer->thumbnails()[2]->locked());
    // A whole drag with one move, followed by enough frames for the slide to end before the next.
    // The start is 100 points above the middle of the window.
    const auto drag = [&](float dx) {
        const Point start(kWidth * 0.5f, kHeight * 0.5f + 100.0f);
        engine::Touch* touch = touchAt(start);
        ASSERT_TRUE(layer->onTouchBegan(touch, nullptr));
        moveTouch(touch, Point(start.x + dx, start.y));
        layer->onTouchMoved(touch, nullptr);
        layer->onTouchEnded(touch, nullptr);
        frames(60);
    };
    // The limit lies between 0.14 and 0.16 of a group's width. Dragging right goes to the group
    // before, dragging left to the one after.
    drag(0.14f * LevelSelectLayer::kGroupWidth);
    EXPECT_EQ(layer->currentGroup(), 1);
    drag(0.16f * LevelSelectLayer::kGroupWidth);
    EXPECT_EQ(layer->currentGroup(), 0);
    drag(-0.16f * LevelSelectLayer::kGroupWidth);
    EXPECT_EQ(layer->currentGroup(), 1);
    // Forward into a group whose thumbnail is locked: back; button 14 goes there.
    drag(-0.3f * LevelSelectLayer::kGroupWidth);
    EXPECT_EQ(layer->currentGroup(), 1);
    // The locked thumbnail holds back just the drag: the shoulder button still shows group 2.
    layer->onButtonDown(0, engine::PadButton::RightShoulder);
    EXPECT_EQ(layer->currentGroup(), 2);
    layer->onButtonDown(0, engine::PadButton::LeftShoulder);
    EXPECT_EQ(layer->currentGroup(), 1);

    // A press on the thumbnails does not drag; a tap on an unlocked one shows its group.
    const Point dawn = centreOf(layer->thumbnails()[0]);
    engine::Touch* touch = touchAt(dawn);
    ASSERT_TRUE(layer->onTouchBegan(touch, nullptr));
    const float x = layer->container()->getPositionX();
    // Five points are little enough for the release to count as a tap, while the container must
    // not follow the finger.
    moveTouch(touch, Point(dawn.x + 5.0f, dawn.y));
    layer->onTouchMoved(touch, nullptr);
    EXPECT_FLOAT_EQ(layer->container()->getPositionX(), x);
    layer->onTouchEnded(touch, nullptr);
    EXPECT_EQ(layer->currentGroup(), 0);
    // A locked one does nothing.
    frames(60);
    const Point dusk = centreOf(layer->thumbnails()[2]);
    touch = touchAt(dusk);
    // The layer accepts the touch on a locked thumbnail as well. It is the release that leaves the
    // group unchanged.
    ASSERT_TRUE(layer->onTouchBegan(touch, nullptr));
    layer->onTouchEnded(touch, nullptr);
    EXPECT_EQ(layer->currentGroup(), 0);
}

// Pack 1 of the fixture is shaped as the sample's first pack: dawn, day, an empty dusk, a short
// night. A thumbnail opens as the first card of its group does (the last group before it completed),
// or once one of its own levels is completed; the empty dusk's stays locked. The screen opens on the
// last group whose first card is open, and a tap on an open thumbnail reaches its group.
TEST_F(LevelSelectLayerTest, ThumbnailsOpenByTheCardsRuleAcrossAnEmptyTimeOfDay) {
    struct Case {
        const char* name;
        std::vector<int32_t> completed; // times of day of pack 1 completed
        std::vector<int32_t> nightDone; // places completed in the night
        std::array<bool, 4> locked;     // dawn, day, dusk, night
        int32_t group;                  // the group the screen opens on
    };
    // In the last row a night level in place 1 is done, which unlocks the night's thumbnail, but
    // the night's first card is still closed because the day is not finished. The screen therefore
    // opens on day, group 1.
    const Case cases[] = {
        {"fresh", {}, {}, {false, true, true, true}, 0},
        {"dawn done", {0}, {}, {false, false, true, true}, 1},
        {"dawn and day done: the night is next", {0, 1}, {}, {false, false, true, false}, 2},
        {"a night level done before the day", {0}, {1}, {false, false, true, false}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveManager::instance().reset();
        for (int32_t g : c.completed)
            for (int32_t j = 0; j < 10; ++j)
                complete(levelId(1, g, j));
        for (int32_t j : c.nightDone)
            complete(levelId(1, 3, j));
        LevelSelectLayer* layer = open(1);
        ASSERT_NE(layer, nullptr);
        std::array<bool, 4> locked{};
        // Read by time of day, so the empty dusk has an entry of its own between day and night.
        for (size_t t = 0; t < 4; ++t)
            locked[t] = layer->thumbnails()[t]->locked();
        EXPECT_EQ(locked, c.locked);
        EXPECT_EQ(layer->currentGroup(), c.group);
        // A tap on the night's thumbnail from the dawn group shows the night when it is open.
        layer->updateGroupPage(0);
        // The tap has to come after the slide to dawn has ended, so that the group it leads to is
        // the only change.
        frames(60);
        const Point night = centreOf(layer->thumbnails()[3]);
        engine::Touch* touch = touchAt(night);
        ASSERT_TRUE(layer->onTouchBegan(touch, nullptr));
        layer->onTouchEnded(touch, nullptr);
        // The night is thumbnail 3 but group 2, as the empty dusk has no group. A locked night
        // leaves the screen on dawn, group 0.
        EXPECT_EQ(layer->currentGroup(), c.locked[3] ? 0 : 2);
        layer->removeFromParentWithCleanup(true);
    }
}

} // namespace
