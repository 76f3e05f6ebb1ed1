/*
 * Drives a LevelPackLayer inside the fixture's scene by calling its touch, wheel, pad and
 * system-key handlers directly, without real input events. A test opens a layer on a pack id,
 * often runs some frames so that the opening movement is over, acts, and then reads back the
 * current slot, the focus, the container's x or the loading scene waiting in the director. Slots
 * count the cards alone: the story separator has a place in the row and a page dot but no slot.
 * Table tests remove the layer after each case, and reset the save, the online provider or the
 * director where the case changed it.
 */
#include "tests/menus/packs/PackScreenFixture.h"

#include "engine/core/input/PadFocus.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/packs/LevelPackLayer.h"
#include "menus/packs/LevelPackMonitor.h"
#include "ui/screens/PopupLayer.h"

#include <cmath>
#include <string>
#include <vector>

using engine::Point;

namespace {

// Stands for the separator in the expected lists. The pack ids in use are zero or more, so -1
// cannot be mistaken for a card.
constexpr int32_t kSeparator = -1;

class LevelPackLayerTest : public PackScreenTest {
protected:
    // Returns null after a recorded failure when creation fails. ASSERT macros need a function
    // returning void, so the check here is EXPECT and callers stop the test themselves with
    // ASSERT_NE.
    LevelPackLayer* open(int32_t packId, bool coop = false) {
        GameSetup setup;
        setup.coop = coop;
        LevelPackLayer* layer = LevelPackLayer::create(nullptr, packId, setup);
        EXPECT_NE(layer, nullptr);
        if (layer)
            scene->addChildWithZAndTag(layer, 1, 13);
        return layer;
    }
    // The pack ids by slot, with the story separator where it lies between two cards.
    static std::vector<int32_t> carousel(LevelPackLayer* layer) {
        // Goes through the cards in slot order and inserts the separator before the first card
        // lying to its right. The flag keeps it from being listed again for the cards after that
        // one. A separator to the right of the last card would not be listed at all, so a wrongly
        // placed one makes the comparison fail.
        std::vector<int32_t> ids;
        engine::Node* separator = layer->container()->findChildByTag(LevelPackLayer::kSeparatorTag);
        bool separatorListed = false;
        for (LevelPackMonitor* card : layer->cards()) {
            if (separator && !separatorListed && separator->getPositionX() < card->getPositionX()) {
                ids.push_back(kSeparator);
                separatorListed = true;
            }
            ids.push_back(card->packId());
        }
        return ids;
    }
    static float cardWidth(LevelPackLayer* layer) { return layer->cards().front()->getContentSize().width; }
    // Puts the card in the middle of the window as the carousel would after settling.
    static void centre(LevelPackLayer* layer, int32_t slot) {
        layer->container()->setPositionX(kWidth * 0.5f -
                                         layer->cards()[static_cast<size_t>(slot)]->getPositionX());
    }
    // Gives the card's place in world coordinates, as touches need. The card's position is
    // relative to its parent, so the result changes with the container and must be taken after the
    // carousel has come to rest.
    static Point middleOf(LevelPackLayer* layer, int32_t slot) {
        LevelPackMonitor* card = layer->cards()[static_cast<size_t>(slot)];
        return card->getParent()->convertToWorldSpace(card->getPosition());
    }
};

TEST_F(LevelPackLayerTest, CardsFollowTheCarouselOrderWithTheSeparatorBeforeTheStoryPacks) {
    struct Case {
        const char* name;
        bool coop;
        std::vector<int32_t> downloaded;
        std::vector<int32_t> expected;
    };
    // Downloads take the place of pack 4: slot 2 holds 4 without them, and 5 and 6 follow pack 3
    // with them. Packs 0 and 1 stay last, behind the separator.
    const Case cases[] = {
        {"four local packs, nothing downloaded", false, {}, {2, 3, 4, kSeparator, 0, 1}},
        {"four local packs, 5 and 6 downloaded", false, {5, 6}, {2, 3, 5, 6, kSeparator, 0, 1}},
        {"co-op packs 0 and 1", true, {5, 6}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The co-op case gets the downloads too, so its list of 0 and 1 shows that they are left
        // out there.
        if (!c.downloaded.empty())
            useOnlinePacks({5, 6});
        LevelPackLayer* layer = open(0, c.coop);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(carousel(layer), c.expected);
        // One dot per card, and the separator's mark among them when there is a separator.
        EXPECT_EQ(layer->pageDots().size(), c.expected.size());
        layer->removeFromParentWithCleanup(true);
        // Takes the downloads away again, after the layer has gone, so that the next case decides
        // for itself whether there are any.
        setOnlineLevelsProvider(nullptr);
    }
}

// Without downloads the order is 2, 3, 4, 0, 1, which puts pack 1 in slot 4. Pack 77 has no card,
// so the layer falls back to slot 0.
TEST_F(LevelPackLayerTest, TheRequestedPackIsFocusedAndCentredOrSlotZeroWhenItIsAbsent) {
    LevelPackLayer* layer = open(1);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->currentIndex(), 4);
    EXPECT_EQ(layer->focusedItem(), layer->cards()[4]);
    // A card is in the middle when the container's x plus its own x is half the window's width.
    EXPECT_FLOAT_EQ(layer->container()->getPositionX() + layer->cards()[4]->getPositionX(), kWidth * 0.5f);
    EXPECT_EQ(layer->setup().packId, 1);
    layer->removeFromParentWithCleanup(true);

    layer = open(77);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->currentIndex(), 0);
    EXPECT_EQ(layer->focusedItem(), layer->cards()[0]);
    // No frame has run since the layer was opened, and even the focused card still has 0.9, the
    // smallest scale in the fade test's table.
    for (LevelPackMonitor* card : layer->cards())
        EXPECT_FLOAT_EQ(card->getScale(), 0.9f) << card->packId();
    // The setup takes the id of the card in slot 0, not the 77 that was asked for.
    EXPECT_EQ(layer->setup().packId, 2);
}

TEST_F(LevelPackLayerTest, TheTitleIsThePacksNameOrDaydreamWithoutOne) {
    LevelPackLayer* layer = open(3);
    ASSERT_NE(layer, nullptr);
    // Looks the label up anew at each call, so the same lambda serves before and after the move.
    auto title = [&] {
        return static_cast<engine::LabelBMFont*>(layer->header()->findChildByTag(22))->getText();
    };
    EXPECT_EQ(title(), localizedText("PACK_3"));
    // Pack 3 is in slot 1, so one step right reaches pack 4 in slot 2. The assertion on the id
    // makes sure that the title read next belongs to that card.
    layer->onButtonDown(0, engine::PadButton::RightShoulder);
    ASSERT_EQ(layer->cards()[static_cast<size_t>(layer->currentIndex())]->packId(), 4);
    EXPECT_EQ(title(), localizedText("DAYDREAM"));
}

TEST_F(LevelPackLayerTest, CardsFadeAndShrinkWithTheirDistanceFromTheMiddle) {
    struct Case {
        float distance;
        uint8_t opacity;
        float scale;
    };
    // The values fit a straight line between 50 and 450 points. At 250, half way, the opacity is
    // 255 - 65 / 2 = 222.5, cut to 222, and the scale is 1 - 0.1 / 2 = 0.95. Up to 50 points
    // nothing changes.
    const Case cases[] = {{0.0f, 255, 1.0f}, {50.0f, 255, 1.0f}, {250.0f, 222, 0.95f}, {450.0f, 190, 0.9f}};
    LevelPackLayer* layer = open(0);
    ASSERT_NE(layer, nullptr);
    // The carousel also follows the pad focus, which is dropped here so that it has no say in
    // where the container rests.
    engine::resetPadFocus();
    // A touch outside every card holds the carousel where the test puts it.
    ASSERT_TRUE(layer->onTouchBegan(touchAt(Point(5.0f, 5.0f)), nullptr));
    const int32_t slot = layer->currentIndex();
    LevelPackMonitor* card = layer->cards()[static_cast<size_t>(slot)];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // Puts the card the given distance to the left of the middle: container x plus card x
        // becomes half the width minus the distance.
        layer->container()->setPositionX(kWidth * 0.5f - card->getPositionX() - c.distance);
        // A step of zero seconds recomputes the fade and scale from the new position without
        // letting time pass.
        layer->update(0.0f);
        EXPECT_EQ(card->fade(), c.opacity);
        EXPECT_NEAR(card->getScale(), c.scale, 1e-5f);
    }
}

// Dragging right brings in the card on the left, so a positive width lowers the slot. However far
// the drag goes, the carousel moves by one card at most: 2.5 widths give the same result as 0.26.
TEST_F(LevelPackLayerTest, ADragSettlesByOneCardOnlyPastAQuarterOfItsWidth) {
    struct Case {
        float widths; // positive: dragged to the right
        int32_t slotChange;
    };
    const Case cases[] = {{0.24f, 0}, {-0.24f, 0}, {0.26f, -1}, {-0.26f, 1}, {-2.5f, 1}, {2.5f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widths);
        // Pack 3 is in slot 1, which has a neighbour on both sides. From an end slot, one
        // direction would stay put whatever the width.
        LevelPackLayer* layer = open(3);
        ASSERT_NE(layer, nullptr);
        frames(20);
        const int32_t before = layer->currentIndex();
        const Point start = middleOf(layer, before);
        engine::Touch* touch = touchAt(start);
        ASSERT_TRUE(layer->onTouchBegan(touch, nullptr));
        EXPECT_EQ(layer->pressedIndex(), before);
        // The smallest drag, 0.24 of a width, must still be over 15 points for the check on the
        // pressed card below, so the card has to be wider than 62.5 points.
        moveTouch(touch, Point(start.x + c.widths * cardWidth(layer), start.y));
        layer->onTouchMoved(touch, nullptr);
        // Moved more than 15 points: the release enters nothing, even over the card.
        EXPECT_EQ(layer->pressedIndex(), -1);
        layer->onTouchEnded(touch, nullptr);
        EXPECT_EQ(layer->currentIndex(), before + c.slotChange);
        // -1 means that no loading scene is waiting.
        EXPECT_EQ(nextLoadingKind(), -1);
        layer->removeFromParentWithCleanup(true);
    }
}

// The third argument is the kind of wheel event: 3 is ignored, 0 moves the container and leaves
// the slot alone, and 1 settles on a card.
TEST_F(LevelPackLayerTest, TheWheelMovesTheCarouselSettlesAtTheGesturesEndAndIgnoresKindThree) {
    LevelPackLayer* layer = open(3);
    ASSERT_NE(layer, nullptr);
    const int32_t before = layer->currentIndex();
    const float x = layer->container()->getPositionX();
    layer->onScroll(-12.0f, 0.0f, 3);
    EXPECT_FLOAT_EQ(layer->container()->getPositionX(), x);
    layer->onScroll(-12.0f, 0.0f, 0);
    // One unit of the wheel is ten points, so -12 moves the container 120 points to the left.
    EXPECT_FLOAT_EQ(layer->container()->getPositionX(), x - 120.0f);
    EXPECT_EQ(layer->currentIndex(), before);
    // By now the container is far enough from the old card for settling to choose the next one,
    // although this last event is small.
    layer->onScroll(-1.0f, 0.0f, 1);
    EXPECT_EQ(layer->currentIndex(), before + 1);
}

TEST_F(LevelPackLayerTest, ButtonsThirteenAndFourteenStopAtTheEndsWithoutASound) {
    // The absent pack 77 opens the layer on slot 0, the left end, so the first press has nowhere
    // to go.
    LevelPackLayer* layer = open(77);
    ASSERT_NE(layer, nullptr);
    frames(20);
    layer->onButtonDown(0, engine::PadButton::LeftShoulder);
    EXPECT_EQ(layer->currentIndex(), 0);
    EXPECT_EQ(focusSounds, 0);
    layer->onButtonDown(0, engine::PadButton::RightShoulder);
    EXPECT_EQ(layer->currentIndex(), 1);
    EXPECT_EQ(focusSounds, 1);
    const auto last = static_cast<int32_t>(layer->cards().size()) - 1;
    // Ten presses are more than the three still needed from slot 1 to slot 4.
    for (int i = 0; i < 10; ++i)
        layer->onButtonDown(0, engine::PadButton::RightShoulder);
    EXPECT_EQ(layer->currentIndex(), last);
    // One sound for each real move: one from slot 0 to 1 and three more to slot 4 make 4, the
    // index of the last card. The presses at the end add none.
    EXPECT_EQ(focusSounds, last);
    EXPECT_EQ(layer->focusedItem(), layer->cards().back());
}

// Many downloaded packs put cards past slot 10: the carousel follows the pad focus to every card.
TEST_F(LevelPackLayerTest, ThePadFocusMovesTheCarouselToEveryCard) {
    // Twelve downloads together with packs 2, 3, 0 and 1 make the sixteen cards asserted below,
    // since pack 4 has no card once there are downloads. Pack 2 is in slot 0, so the loop can
    // start with slot 1.
    useOnlinePacks({5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    LevelPackLayer* layer = open(2);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->cards().size(), 16u);
    frames(20);
    engine::setPadInUse();
    for (int32_t slot = 1; slot < 16; ++slot) {
        layer->onButtonDown(0, engine::ui::MenuPadNavigator::kKeyRight);
        // Stops at the first missed slot, because each later one would be off as well.
        ASSERT_EQ(layer->currentIndex(), slot);
        EXPECT_EQ(layer->focusedItem(), layer->cards()[static_cast<size_t>(slot)]);
    }
}

TEST_F(LevelPackLayerTest, UpFromACardFocusesTheLeaderboardButtonAndDownReturnsToThatCard) {
    LevelPackLayer* layer = open(0);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->leaderboardButton(), nullptr);
    frames(20);
    engine::setPadInUse();
    // Pack 0 is in slot 3, so coming back to this very card cannot be confused with falling back
    // to the first slot.
    engine::Node* card = layer->focusedItem();
    layer->onButtonDown(0, engine::ui::MenuPadNavigator::kKeyUp);
    EXPECT_EQ(layer->focusedItem(), layer->leaderboardButton());
    layer->onButtonDown(0, engine::ui::MenuPadNavigator::kKeyDown);
    EXPECT_EQ(layer->focusedItem(), card);
}

TEST_F(LevelPackLayerTest, LockedPacksShowTheirPopupAndKeepThePadLockedUntilItHasGone) {
    struct Case {
        int32_t pack;
        std::vector<int32_t> completed;
        const char* message; // null: the pack opens
    };
    // Packs 1 and 3 wait for pack 0, and pack 2 waits for pack 1: completing 0 alone leaves it
    // closed, completing 0 and 1 opens it. Packs 0, 4 and 5 are open with an empty save.
    const Case cases[] = {
        {0, {}, nullptr},           {1, {}, "COMPLETE_DAY_I"},   {3, {}, "COMPLETE_DAY_I"},
        {2, {}, "COMPLETE_DAY_II"}, {2, {0}, "COMPLETE_DAY_II"}, {1, {0}, nullptr},
        {3, {0}, nullptr},          {2, {0, 1}, nullptr},        {4, {}, nullptr},
        {5, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pack " << c.pack << " after " << c.completed.size() << " packs");
        // The save outlives the layer, so without the reset the packs completed in one case would
        // open packs in the next.
        SaveManager::instance().reset();
        for (int32_t pack : c.completed)
            completePack(pack);
        EXPECT_EQ(LevelPackMonitor::isPackLocked(c.pack, false), c.message != nullptr);
        // Pack 5 has no card without downloads, so the layer opens on slot 0. The check below goes
        // by pack id and needs no card.
        LevelPackLayer* layer = open(c.pack);
        ASSERT_NE(layer, nullptr);
        frames(20);
        // Besides answering, the call puts up the popup and locks the layer when the pack is
        // closed. The rest of the case looks at these effects.
        EXPECT_EQ(layer->checkPackUnlocked(c.pack), c.message == nullptr);
        auto* popup = dynamic_cast<engine::ui::PopupLayer*>(layer->findChildByTag(LevelPackLayer::kPopupTag));
        if (!c.message) {
            EXPECT_EQ(popup, nullptr);
            EXPECT_FALSE(layer->locked);
        } else {
            ASSERT_NE(popup, nullptr);
            auto* text = static_cast<engine::LabelBMFont*>(popup->layoutRoot()->findChildByTag(1));
            EXPECT_EQ(text->getText(), localizedText(c.message));
            EXPECT_TRUE(layer->locked);
            const int32_t slot = layer->currentIndex();
            // A press while the popup is up must not move the carousel, and the two frames after
            // it must not release the lock.
            layer->onButtonDown(0, engine::PadButton::RightShoulder);
            frames(2);
            EXPECT_EQ(layer->currentIndex(), slot);
            EXPECT_TRUE(layer->locked);
            popup->removeFromParentWithCleanup(true);
            // The layer drops its lock during a frame once the popup is no longer there, so one
            // has to run before the check.
            frame();
            EXPECT_FALSE(layer->locked);
        }
        layer->removeFromParentWithCleanup(true);
    }
}

TEST_F(LevelPackLayerTest, EnteringAPackGoesToItsLevelSelectionOrItsOnlineList) {
    struct Case {
        int32_t pack;
        int32_t kind; // -1: not entered
    };
    // Pack 1 of this list has no levels.
    useLevels("<levels><sp_levels><pack id=\"0\"><dawn><level id=\"1\"/></dawn></pack><pack id=\"1\"/>"
              "<pack id=\"2\"><dawn><level id=\"3\"/></dawn></pack><pack id=\"3\"/></sp_levels></levels>");
    // Level 1 is the only level of pack 0, so completing it also opens pack 1. Its -1 below
    // therefore comes from having no levels, not from the lock.
    complete(1);
    // Kind 4 is the level selection and 13 the online list. Pack 1000 leads to neither.
    const Case cases[] = {{0, 4}, {4, 13}, {1, -1}, {1000, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pack);
        LevelPackLayer* layer = open(0);
        ASSERT_NE(layer, nullptr);
        layer->enterPack(c.pack);
        EXPECT_EQ(nextLoadingKind(), c.kind);
        // The loading scene carries the pack id as its index. There is none when nothing was
        // entered, and the check is skipped.
        if (LoadingScene* loading = nextLoadingScene()) {
            EXPECT_EQ(loading->index(), c.pack);
        }
        layer->removeFromParentWithCleanup(true);
        // Drops the waiting scene, which the next case would otherwise read as its own result.
        restartDirector();
    }
}

TEST_F(LevelPackLayerTest, ATapOnACardEntersItsPack) {
    LevelPackLayer* layer = open(0);
    ASSERT_NE(layer, nullptr);
    frames(20);
    const Point at = middleOf(layer, layer->currentIndex());
    engine::Touch* touch = touchAt(at);
    ASSERT_TRUE(layer->onTouchBegan(touch, nullptr));
    // The touch ends where it began, so the card pressed at the start is still the pressed one and
    // its pack is entered.
    layer->onTouchEnded(touch, nullptr);
    EXPECT_EQ(nextLoadingKind(), 4);
}

TEST_F(LevelPackLayerTest, BackLeavesForTheMainMenuOrInCoopForTheLobby) {
    for (bool coop : {false, true}) {
        SCOPED_TRACE(coop);
        LevelPackLayer* layer = open(0, coop);
        ASSERT_NE(layer, nullptr);
        frames(20);
        layer->onSystemKey(1);
        // Kind 5 is the lobby and 1 the main menu.
        EXPECT_EQ(nextLoadingKind(), coop ? 5 : 1);
        // A second back while the change is pending changes nothing.
        engine::Scene* pending = director()->getNextScene();
        layer->onButtonDown(0, engine::PadButton::B);
        // Comparing the scene pointers also catches a second scene of the same kind, which
        // comparing kinds would miss.
        EXPECT_EQ(director()->getNextScene(), pending);
        layer->removeFromParentWithCleanup(true);
        restartDirector();
    }
}

TEST_F(LevelPackLayerTest, TheCloneCounterSlidesOutOfTheCornerWithTheScreen) {
    LevelPackLayer* layer = open(0);
    ASSERT_NE(layer, nullptr);
    frames(20);
    engine::Node* monitor = layer->findChildByTag(LevelPackLayer::kMonitorTag);
    ASSERT_NE(monitor, nullptr);
    const float home = monitor->getPositionX();
    EXPECT_FLOAT_EQ(home, kWidth - 115.0f);
    layer->onPadItemActivated(LevelPackLayer::kLeaderboardItemTag, engine::PadButton::A);
    // Once the slide-out ends with no social menu opened, the screen comes back, so the counter
    // has to be measured before that.
    frames(14); // just short of the end of the slide-out
    EXPECT_GT(monitor->getPositionX(), home + 200.0f)
        << "the counter would stay over the social menu's corner";
}

TEST_F(LevelPackLayerTest, TheLeaderboardButtonSlidesTheScreenOutAndBackInWhenNoSocialMenuOpens) {
    LevelPackLayer* layer = open(0);
    ASSERT_NE(layer, nullptr);
    frames(20);
    ASSERT_FALSE(layer->locked);
    layer->onPadItemActivated(LevelPackLayer::kLeaderboardItemTag, engine::PadButton::A);
    EXPECT_TRUE(layer->locked);
    EXPECT_EQ(layer->menuAnimationDirection(), engine::ui::MenuAnimator::kOut);
    // Enough frames for the slide-out to end and, as no social menu opens in the test, for the
    // screen to be shown and unlocked again.
    frames(20);
    EXPECT_TRUE(layer->container()->isVisible());
    EXPECT_FALSE(layer->locked);
    EXPECT_EQ(layer->menuAnimationDirection(), engine::ui::MenuAnimator::kIdle);
}

} // namespace
