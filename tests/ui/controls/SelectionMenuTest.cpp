/*
 * Checks a menu that remembers one current item and gives the selected mark to it. A press moves
 * the mark to the item under the finger, but that item becomes current and is activated only when
 * the touch ends on it; any other ending here gives the mark back. The tests send touches through
 * the dispatcher, then compare the menu's current item, the items' marks and the shared log, where
 * the recorder notes activations.
 */
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/controls/MenuItemTestSupport.h"

#include "ui/controls/SelectionMenu.h"

#include <vector>

using namespace engine;
using namespace engine::ui;

namespace {

// Three 40-point items A, B and C (tags 0, 1, 2) centred at x 100, 200 and 300, y 100.
class SelectionMenuTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        activations = new ActivationRecorder(&log);
        // The tags equal the indices, so "activated 1" in the log means items[1], which is B.
        for (int i = 0; i < 3; ++i) {
            items[i] = recordingItem(activations, i, Size(40, 40));
            items[i]->setPosition(Point(100.0f + 100.0f * static_cast<float>(i), 100));
        }
        // The null pointer ends the argument list. With the menu at the origin, the items'
        // positions are also the points to tap.
        menu = SelectionMenu::createWithItems(items[0], items[1], items[2], nullptr);
        menu->setPosition(Point(0, 0));
        scene->addChild(menu);
    }
    void TearDown() override {
        activations->release();
        ControlTest::TearDown();
    }

    // Read from the items themselves, so that a mark left behind on a second item shows up as
    // well.
    std::vector<bool> marks() const {
        return {items[0]->isSelected(), items[1]->isSelected(), items[2]->isSelected()};
    }

    ActivationRecorder* activations = nullptr;
    MenuItem* items[3] = {};
    SelectionMenu* menu = nullptr;
};

TEST_F(SelectionMenuTest, ATapMakesTheItemCurrentAndActivatesIt) {
    menu->selectItemAtIndex(0);
    tap(200, 100);
    EXPECT_EQ(menu->getSelectedItem(), items[1]);
    EXPECT_EQ(menu->selectedIndex(), 1);
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(log, (Log{"activated 1"}));
}

TEST_F(SelectionMenuTest, TappingTheCurrentItemActivatesItAgainAndKeepsItSelected) {
    menu->selectItemAtIndex(1);
    tap(200, 100);
    tap(200, 100);
    EXPECT_EQ(menu->getSelectedItem(), items[1]);
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(log, (Log{"activated 1", "activated 1"}));
}

TEST_F(SelectionMenuTest, APressThatEndsElsewhereLeavesTheCurrentItem) {
    struct Case {
        const char* name;
        Point end;
        int32_t phase;
    };
    // The highlight does not follow the finger: ending on another item chooses nothing either.
    const Case cases[] = {
        {"released outside", Point(200, 250), TouchDispatcher::Ended},
        {"released on C", Point(300, 100), TouchDispatcher::Ended},
        {"cancelled", Point(200, 100), TouchDispatcher::Cancelled},
    };
    // Each case starts again from A as the current item. The cancelled case ends on B itself, so
    // only its phase sets it apart from a tap.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menu->selectItemAtIndex(0);
        log.clear();
        began(200, 100);
        EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));
        moved(c.end.x, c.end.y);
        EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));
        touchAt(c.phase, c.end.x, c.end.y);
        EXPECT_EQ(menu->getSelectedItem(), items[0]);
        // The mark went from A to B at the press and has to come back to A, which stayed current
        // throughout.
        EXPECT_EQ(marks(), (std::vector<bool>{true, false, false}));
        EXPECT_EQ(menu->getTouchedItem(), nullptr);
        EXPECT_EQ(menu->getState(), Menu::kStateWaiting);
        EXPECT_TRUE(log.empty());
    }
}

TEST_F(SelectionMenuTest, WithoutACurrentItemAnAbandonedPressLeavesNothingSelected) {
    began(200, 100);
    ended(200, 250);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    EXPECT_EQ(marks(), (std::vector<bool>(3, false)));
    EXPECT_TRUE(log.empty());
}

TEST_F(SelectionMenuTest, ASecondTouchIsRefusedWhileOneIsTracked) {
    addLowerReceiver();
    began(200, 100);
    auto* second = new Touch();
    // The y is counted from the other edge of a 320-point-high view, so this touch, with its own
    // id 1, lies on C at y 100.
    second->setTouchInfo(1, 300, 320 - 100);
    Set touches;
    touches.addObject(second);
    dispatcher()->dispatchTouches(&touches, nullptr, TouchDispatcher::Began);
    // The menu is still tracking the first touch, so it lets this one through to the lower
    // receiver instead of marking C.
    EXPECT_EQ(log, (Log{"lower began"}));
    EXPECT_FALSE(items[2]->isSelected());
    dispatcher()->dispatchTouches(&touches, nullptr, TouchDispatcher::Ended);
    second->release();

    // The first touch was not disturbed by the second one's end: it still activates B.
    ended(200, 100);
    EXPECT_EQ(log, (Log{"lower began", "activated 1"}));
    tap(300, 100); // the menu takes touches again
    EXPECT_EQ(menu->getSelectedItem(), items[2]);
}

TEST_F(SelectionMenuTest, ATouchOnNoItemGoesToTheHandlersBelow) {
    addLowerReceiver();
    // Between A, which ends at x 120, and B, which begins at x 180.
    tap(150, 100);
    EXPECT_EQ(log, (Log{"lower began"}));
    EXPECT_EQ(menu->getState(), Menu::kStateWaiting);
}

TEST_F(SelectionMenuTest, SelectedIndexIsTheCurrentItemsPlaceOrZero) {
    EXPECT_EQ(menu->selectedIndex(), 0); // none current
    struct Case {
        int32_t index;
        int32_t reported;
        std::vector<bool> marks;
    };
    // The order of the rows matters, because the selection carries over: 3 and −1 report 1 only
    // because the row before them chose B.
    const Case cases[] = {
        {2, 2, {false, false, true}},  {0, 0, {true, false, false}},
        {1, 1, {false, true, false}},  {3, 1, {false, true, false}}, // past the children: nothing changes
        {-1, 1, {false, true, false}},
    };
    for (const Case& c : cases) {
        menu->selectItemAtIndex(c.index);
        EXPECT_EQ(menu->selectedIndex(), c.reported) << c.index;
        EXPECT_EQ(marks(), c.marks) << c.index;
    }
    // Choosing by index moves the mark but activates nothing, unlike a tap.
    EXPECT_TRUE(log.empty());
}

TEST_F(SelectionMenuTest, AnEmptyMenuIsMade) {
    SelectionMenu* empty = SelectionMenu::createWithItems(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->selectedIndex(), 0);
    // With no children even index 0 is out of range, and it is ignored like 3 and −1 above.
    empty->selectItemAtIndex(0);
    EXPECT_EQ(empty->getSelectedItem(), nullptr);
}

} // namespace
