/*
 * Checks the arrow picker and the indicator picker, which step through a list of items with a left
 * and a right arrow and show one item at a time. Cases that hold for both run through the Picker
 * struct, which hides the two types behind callbacks and arrow positions; the others use the
 * concrete picker. Items write "activated" and their index to the shared log, next to the lines of
 * a receiver placed below, so one log shows both what was activated and where a touch went.
 * Pickers are placed over the same rectangle, so loops remove each one before making the next.
 */
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/controls/MenuItemTestSupport.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "ui/controls/ControlArrowPicker.h"
#include "ui/controls/ControlIndicatorPicker.h"
#include "ui/controls/Scale9Sprite.h"

#include <functional>
#include <vector>

using namespace engine;
using namespace engine::ui;

namespace {

enum class Kind { Arrow, Indicator };

const char* nameOf(Kind kind) {
    return kind == Kind::Arrow ? "arrow picker" : "indicator picker";
}

// What the shared cases need of either picker.
struct Picker {
    Control* control = nullptr;
    // The callbacks hold a plain pointer to the picker, so they may be used only while it is
    // alive, which here means until it is removed from the scene.
    std::function<int()> index;
    std::function<void(int, bool)> select;
    // In index order, so an item's place here is the index the picker selects it by.
    std::vector<Node*> items;
    Point left;  // the middle of the left arrow, in GL points
    Point right; // the middle of the right arrow
};

// Both pickers 300 × 40 with their corner at (100, 100). The arrow picker's buttons cover x 100..140
// and 360..400 and its centre is 208 wide around x 250; the indicator picker's 20-point arrows cover
// x 100..120 and 380..400, y 110..130.
class ControlPickerTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The fixture holds this reference for the whole test and gives it up in TearDown, before
        // the base class cleans up. The recorder writes into the base fixture's log.
        activations = new ActivationRecorder(&log);
    }
    void TearDown() override {
        activations->release();
        ControlTest::TearDown();
    }

    Sprite* sprite(float w, float h) { return Sprite::createWithTextureRect(texture, Rect(0, 0, w, h)); }
    Scale9Sprite* slice() {
        return Scale9Sprite::createWithSpriteFrame(
            SpriteFrame::createWithTexture(texture, Rect(0, 0, 30, 30)));
    }
    // Each item reports its own index when activated, so "activated 2" names the third one.
    std::vector<Node*> items(int count, const Size& size = Size(50, 10)) {
        std::vector<Node*> made;
        for (int i = 0; i < count; ++i)
            made.push_back(recordingItem(activations, i, size));
        return made;
    }
    // With the anchor at the corner, a point inside the picker lies at its local position plus
    // (100, 100) in the scene. The middle of the left arrow button, (20, 20), is therefore touched
    // at (120, 120).
    template <class T> T* place(T* picker) {
        picker->setAnchorPoint(Point(0, 0));
        picker->setPosition(Point(100, 100));
        scene->addChild(picker);
        return picker;
    }

    // Built the editor's way: no items at creation, then one by one.
    ControlArrowPicker* arrowPicker(const std::vector<Node*>& list, const Size& size = Size(300, 40),
                                    float dotWidth = 10) {
        ControlArrowPicker* picker = ControlArrowPicker::create(sprite(20, 20), sprite(dotWidth, dotWidth),
                                                                slice(), slice(), slice(), size, nullptr);
        for (Node* item : list)
            picker->addItem(item);
        // The layouts run once the whole list is in, since the spacing of the dots depends on the
        // number of items. Index 0 is then selected without activation, so the log stays empty.
        picker->layoutDots();
        picker->layoutItems();
        picker->setSelectedIndex(0, false);
        return place(picker);
    }
    ControlIndicatorPicker* indicatorPicker(const std::vector<Node*>& list, const Size& size = Size(300, 40),
                                            float dotWidth = 12) {
        auto* picker = new ControlIndicatorPicker();
        // The items go in with init here, so no layout calls follow. A failed init is reported,
        // but the helper carries on and still returns the picker.
        EXPECT_TRUE(picker->init(sprite(20, 20), sprite(dotWidth, dotWidth), sprite(14, 14), size, list));
        picker->autorelease();
        return place(picker);
    }
    Picker picker(Kind kind, int count) {
        Picker p;
        p.items = items(count);
        if (kind == Kind::Arrow) {
            ControlArrowPicker* arrow = arrowPicker(p.items);
            p.control = arrow;
            p.index = [arrow] { return arrow->getSelectedIndex(); };
            p.select = [arrow](int index, bool activate) { arrow->setSelectedIndex(index, activate); };
            p.left = Point(120, 120);
            p.right = Point(380, 120);
        } else {
            ControlIndicatorPicker* indicator = indicatorPicker(p.items);
            p.control = indicator;
            p.index = [indicator] { return indicator->getSelectedIndex(); };
            p.select = [indicator](int index, bool activate) {
                indicator->setSelectedIndex(index, activate);
            };
            p.left = Point(110, 120);
            p.right = Point(390, 120);
        }
        return p;
    }
    // Takes a point in the scene, not one local to the picker.
    void tapAt(const Point& point) { tap(point.x, point.y); }
    static std::vector<bool> visibility(const std::vector<Node*>& nodes) {
        std::vector<bool> shown;
        for (Node* node : nodes)
            shown.push_back(node->isVisible());
        return shown;
    }

    ActivationRecorder* activations = nullptr;
};

TEST_F(ControlPickerTest, TheArrowsWrapBothWaysAndActivateTheNewItemOnce) {
    for (Kind kind : {Kind::Arrow, Kind::Indicator}) {
        SCOPED_TRACE(nameOf(kind));
        log.clear();
        Picker p = picker(kind, 3);
        // A step left from index 0 would be -1 and wraps to 2, the last of three.
        tapAt(p.left);
        EXPECT_EQ(p.index(), 2);
        EXPECT_EQ(visibility(p.items), (std::vector<bool>{false, false, true}));
        EXPECT_EQ(log, (Log{"activated 2"}));
        // A step right from 2 wraps to 0. The log grows by a single line per tap, so no item is
        // activated twice.
        tapAt(p.right);
        EXPECT_EQ(p.index(), 0);
        tapAt(p.right);
        EXPECT_EQ(p.index(), 1);
        EXPECT_EQ(log, (Log{"activated 2", "activated 0", "activated 1"}));
        // A picker left in place would lie under the next one and could answer its touches too.
        p.control->removeFromParent();
    }
}

TEST_F(ControlPickerTest, SetSelectedIndexWrapsAnyIndexAndActivatesOnlyWhenAsked) {
    struct Case {
        int index;
        int chosen;
    };
    // Negative indices count back from the end however far they go: -4 and -7 both leave -1 after
    // whole rounds of 3, hence 2. The % operator alone would give -1 there, which is no valid
    // index.
    const Case cases[] = {{-1, 2}, {-3, 0}, {-4, 2}, {-7, 2}, {3, 0}, {4, 1}, {1, 1}};
    for (Kind kind : {Kind::Arrow, Kind::Indicator}) {
        Picker p = picker(kind, 3);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(kind)) + " index " + std::to_string(c.index));
            p.select(c.index, false);
            EXPECT_EQ(p.index(), c.chosen);
            std::vector<bool> expected(3, false);
            expected[static_cast<size_t>(c.chosen)] = true;
            EXPECT_EQ(visibility(p.items), expected);
        }
        // None of the selections above asked for activation, so the log has to be empty still.
        EXPECT_TRUE(log.empty());
        p.select(-1, true);
        EXPECT_EQ(log, (Log{"activated 2"}));
        log.clear();
        p.control->removeFromParent();
    }
}

TEST_F(ControlPickerTest, ATouchEndingOnTheOtherArrowStepsThatWay) {
    for (Kind kind : {Kind::Arrow, Kind::Indicator}) {
        SCOPED_TRACE(nameOf(kind));
        log.clear();
        Picker p = picker(kind, 3);
        // From the middle item the two directions give different results: 0 to the left, 2 to the
        // right.
        p.select(1, false);
        began(p.right.x, p.right.y);
        moved(250, p.right.y);
        // Where the touch ends decides the step, not where it began: pressed on the right arrow
        // but released on the left one, it goes from 1 to 0.
        ended(p.left.x, p.left.y);
        EXPECT_EQ(p.index(), 0);
        EXPECT_EQ(log, (Log{"activated 0"}));

        log.clear();
        began(p.right.x, p.right.y);
        ended(250, p.right.y); // between the arrows
        EXPECT_EQ(p.index(), 0);
        EXPECT_TRUE(log.empty());
        p.control->removeFromParent();
    }
}

TEST_F(ControlPickerTest, OnlyTheIndicatorPickerSwallowsItsTouches) {
    addLowerReceiver();
    for (Kind kind : {Kind::Arrow, Kind::Indicator}) {
        SCOPED_TRACE(nameOf(kind));
        log.clear();
        Picker p = picker(kind, 3);
        tapAt(p.right);
        EXPECT_EQ(p.index(), 1);
        // The receiver below logs the start of the touch, while the item is activated at its end,
        // so "lower began" comes first. The indicator picker claims the touch and the receiver
        // sees nothing.
        if (kind == Kind::Arrow)
            EXPECT_EQ(log, (Log{"lower began", "activated 1"}));
        else
            EXPECT_EQ(log, (Log{"activated 1"}));
        log.clear();
        tap(250, 120); // no arrow: left to the handler below
        EXPECT_EQ(log, (Log{"lower began"}));
        p.control->removeFromParent();
    }
}

TEST_F(ControlPickerTest, AVerticalDragOfMoreThanTwentyPointsAbandonsAnArrowPress) {
    std::vector<Node*> list = items(3);
    ControlArrowPicker* picker = arrowPicker(list);
    Scale9Sprite* left = picker->getLeftButton();
    Scale9Sprite* right = picker->getRightButton();

    // The press shrinks only the button under the touch, to 0.9.
    began(380, 110);
    EXPECT_FLOAT_EQ(right->getScale(), 0.9f);
    EXPECT_FLOAT_EQ(left->getScale(), 1.0f);
    // Only the vertical distance from the start counts: 110 to 130 is exactly 20 and still
    // allowed, and the 15 points sideways do not matter. At 131 the press is dropped and the
    // button returns to full size.
    moved(395, 130); // 20 points up: still pressed
    EXPECT_TRUE(picker->isSelected());
    moved(395, 131);
    EXPECT_FALSE(picker->isSelected());
    EXPECT_FLOAT_EQ(right->getScale(), 1.0f);
    // Releasing over the button again does not revive an abandoned press.
    ended(380, 110);
    EXPECT_EQ(picker->getSelectedIndex(), 0);
    EXPECT_TRUE(log.empty());

    // Dragging down abandons it as well.
    began(120, 130);
    EXPECT_FLOAT_EQ(left->getScale(), 0.9f);
    // From 130 down to 109 is 21 points, just past the limit.
    moved(120, 109);
    ended(120, 130);
    EXPECT_FLOAT_EQ(left->getScale(), 1.0f);
    EXPECT_EQ(picker->getSelectedIndex(), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(ControlPickerTest, ACancelledArrowPressChangesNothing) {
    std::vector<Node*> list = items(3);
    ControlArrowPicker* picker = arrowPicker(list);
    began(380, 120);
    // The cancellation comes at the same point as the press, where an ordinary release would have
    // stepped to index 1.
    touchAt(TouchDispatcher::Cancelled, 380, 120);
    EXPECT_FALSE(picker->isSelected());
    EXPECT_FLOAT_EQ(picker->getRightButton()->getScale(), 1.0f);
    EXPECT_EQ(picker->getSelectedIndex(), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(ControlPickerTest, TheArrowButtonsTouchAreaGrowsByTheFactor) {
    struct Case {
        float x, y;
        bool claimed;
    };
    // Factor 0.25 grows the 40-point left button by 10 points on every side: x 90..150, y 90..150.
    // Half a point inside and outside each edge: touch points come back from the view rounded.
    const Case cases[] = {
        {90.5f, 120, true},  {89.5f, 120, false},  {149.5f, 120, true}, {150.5f, 120, false},
        {120, 149.5f, true}, {120, 150.5f, false}, {120, 90.5f, true},  {120, 89.5f, false},
    };
    std::vector<Node*> list = items(3);
    ControlArrowPicker* picker = arrowPicker(list);
    picker->touchAreaFactor = 0.25f;
    for (const Case& c : cases) {
        // Each tap has to start from index 0, where a step left gives 2. Without the reset, a
        // claimed tap would move on from the index the last one left.
        picker->setSelectedIndex(0, false);
        log.clear();
        tap(c.x, c.y);
        EXPECT_EQ(log, c.claimed ? Log{"activated 2"} : Log{}) << c.x << "," << c.y;
    }
}

TEST_F(ControlPickerTest, ArrowPickerDotsSpreadUnderTheCentreAtMostHalfADotApart) {
    struct Case {
        float width; // centre width = width - 2 × 40 - 12
        int count;
        float step;
    };
    // The step is the 10-point dot plus the gap. The first case has 26 points to spare and is cut
    // to 5, so the step is 15 and the dots stand at 116, 131, 146, 161 and 176. The second gives
    // 10 - 5.5 = 4.5, so the dots overlap. In the third (10 - 20) / 3 - 10 is about -13.3 and is
    // raised to -10, which puts the dots on one spot.
    const Case cases[] = {
        {292, 5, 15},   // centre 200: gap min(max(-10, 180/5 - 10), 5) = 5
        {292, 40, 4.5}, // gap 180/40 - 10 = -5.5
        {102, 3, 0},    // centre 10: the gap stops at minus a dot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<Node*> list = items(c.count);
        ControlArrowPicker* picker = arrowPicker(list, Size(c.width, 40));
        ASSERT_EQ(picker->getDots().size(), static_cast<size_t>(c.count));
        const float centreX = c.width / 2;
        EXPECT_FLOAT_EQ(picker->getCentreBackground()->getPositionX(), centreX);
        for (int i = 0; i < c.count; ++i) {
            // Dot positions are local to the picker, so the (100, 100) offset of the scene does
            // not enter here.
            const Point at = picker->getDots()[static_cast<size_t>(i)]->getPosition();
            EXPECT_NEAR(
                at.x, centreX + (static_cast<float>(i) - static_cast<float>(c.count - 1) / 2) * c.step, 1e-3f)
                << i;
            EXPECT_FLOAT_EQ(at.y, 4);
        }
        picker->removeFromParent();
    }
}

TEST_F(ControlPickerTest, TheArrowPickersChosenDotIsWhiteAndInFront) {
    std::vector<Node*> list = items(3);
    ControlArrowPicker* picker = arrowPicker(list);
    picker->setSelectedIndex(1, false);
    const Color3B blue{0, 0, 255};
    const std::vector<Sprite*>& dots = picker->getDots();
    for (size_t i = 0; i < dots.size(); ++i) {
        EXPECT_EQ(dots[i]->getColor(), i == 1 ? whiteColor3B : blue) << i;
        // Dots may overlap when there are many, so the chosen one needs the higher order, 50 over
        // 45, to stay in sight.
        EXPECT_EQ(dots[i]->getZOrder(), i == 1 ? 50 : 45) << i;
    }
}

TEST_F(ControlPickerTest, IndicatorPickerDotsShrinkToTheWidthAndTheMarkerCoversTheChosenOne) {
    struct Case {
        float width;
        int count;
        float step;
        float scale;
    };
    // At full size a dot takes 12 + 10 = 22 points. Ten of them would need 220 where only 100 are
    // there, so step and scale both shrink by 100 / 220: the step to 10, the scale to 10 / 22. The
    // first dot is then at 5 and the last at 95.
    const Case cases[] = {
        {300, 3, 22, 1},           // 12-point dots 10 points apart
        {100, 10, 10, 10.0f / 22}, // the width allows 10 points a dot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<Node*> list = items(c.count);
        ControlIndicatorPicker* picker = indicatorPicker(list, Size(c.width, 40));
        const std::vector<Sprite*>& dots = picker->getDots();
        ASSERT_EQ(dots.size(), static_cast<size_t>(c.count));
        for (int i = 0; i < c.count; ++i) {
            Sprite* dot = dots[static_cast<size_t>(i)];
            EXPECT_NEAR(dot->getPositionX(),
                        c.width / 2 + (static_cast<float>(i) - static_cast<float>(c.count - 1) / 2) * c.step,
                        1e-3f)
                << i;
            EXPECT_FLOAT_EQ(dot->getPositionY(), 0);
            EXPECT_NEAR(dot->getScale(), c.scale, 1e-5f);
            // The marker stands in for the chosen dot, which is hidden; index 0 is chosen at the
            // start.
            EXPECT_EQ(dot->isVisible(), i != 0) << i;
        }
        EXPECT_TRUE(picker->getSelectionMarker()->getPosition().equals(dots[0]->getPosition()));
        // -1 wraps to the last item. The marker moves there, the first dot comes back and the last
        // one is hidden.
        picker->setSelectedIndex(-1, false);
        EXPECT_TRUE(picker->getSelectionMarker()->getPosition().equals(dots.back()->getPosition()));
        EXPECT_TRUE(dots[0]->isVisible());
        EXPECT_FALSE(dots.back()->isVisible());
        picker->removeFromParent();
    }
}

TEST_F(ControlPickerTest, ItemsShrinkToTheRoomButNeverGrowPastTheLimit) {
    struct Case {
        Kind kind;
        Size item;
        float scale;
    };
    // The arrow picker's room is 0.8 × 208 by 40 and its limit 0.39; the indicator picker's room is
    // 300 - (20 + 20 + 40) by 40 and its limit the first item's scale, 0.5 here.
    const Case cases[] = {
        {Kind::Arrow, Size(1000, 20), 0.8f * 208 / 1000},
        {Kind::Arrow, Size(50, 400), 0.1f},
        {Kind::Arrow, Size(50, 10), 0.39f},
        {Kind::Indicator, Size(1000, 20), 0.22f},
        {Kind::Indicator, Size(100, 400), 0.1f},
        {Kind::Indicator, Size(100, 10), 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.kind)) + " " + std::to_string(c.item.width) + " x " +
                     std::to_string(c.item.height));
        std::vector<Node*> list = items(2, c.item);
        Control* control = nullptr;
        if (c.kind == Kind::Arrow) {
            control = arrowPicker(list);
        } else {
            // The scale has to be set before the picker is built, because init takes the limit
            // from the first item. The second item starts at its own scale and still ends up at
            // the same one.
            list[0]->setScale(0.5f);
            control = indicatorPicker(list);
        }
        for (Node* item : list) {
            EXPECT_NEAR(item->getScale(), c.scale, 1e-5f);
            // Items are centred in the picker: half of 300 x 40, in its local coordinates.
            EXPECT_TRUE(item->getPosition().equals(Point(150, 20)));
        }
        control->removeFromParent();
    }
}

TEST_F(ControlPickerTest, ADisabledArrowPickerIsDimmedRefusesTouchesAndShowsNoItem) {
    std::vector<Node*> list = items(3);
    ControlArrowPicker* picker = arrowPicker(list);
    addLowerReceiver();
    picker->setEnabled(false);
    EXPECT_EQ(picker->getState(), ControlStateDisabled);
    EXPECT_EQ(picker->getDots()[0]->getOpacity(), 127);
    EXPECT_EQ(static_cast<MenuItem*>(list[0])->getOpacity(), 127);
    // The touch is on the right arrow, but the disabled picker lets it through to the receiver
    // below.
    tap(380, 120);
    EXPECT_EQ(log, (Log{"lower began"}));
    // Asking for activation has no effect while the picker is disabled: no item is shown and the
    // log does not grow.
    picker->setSelectedIndex(1, true);
    EXPECT_EQ(visibility(list), (std::vector<bool>(3, false)));
    EXPECT_EQ(log, (Log{"lower began"}));

    picker->setEnabled(true);
    EXPECT_EQ(picker->getDots()[0]->getOpacity(), 255);
    // The item is checked only after a new selection, not straight after enabling.
    picker->setSelectedIndex(1, false);
    EXPECT_EQ(visibility(list), (std::vector<bool>{false, true, false}));
}

TEST_F(ControlPickerTest, ADisabledIndicatorPickerShowsTheChosenDotInPlaceOfTheMarker) {
    std::vector<Node*> list = items(3);
    ControlIndicatorPicker* picker = indicatorPicker(list);
    picker->setSelectedIndex(1, false);
    // Disabling swaps the marker for the dot it covered and hides the chosen item, but keeps the
    // index at 1.
    picker->setEnabled(false);
    EXPECT_FALSE(picker->getSelectionMarker()->isVisible());
    EXPECT_TRUE(picker->getDots()[1]->isVisible());
    EXPECT_FALSE(list[1]->isVisible());
    EXPECT_EQ(picker->getLeftArrow()->getOpacity(), 127);
    tap(390, 120);
    EXPECT_EQ(picker->getSelectedIndex(), 1);
    EXPECT_TRUE(log.empty());

    // Enabling undoes the swap and shows the chosen item again, with no new selection needed.
    picker->setEnabled(true);
    EXPECT_TRUE(picker->getSelectionMarker()->isVisible());
    EXPECT_FALSE(picker->getDots()[1]->isVisible());
    EXPECT_TRUE(list[1]->isVisible());
    EXPECT_EQ(picker->getLeftArrow()->getOpacity(), 255);
}

TEST_F(ControlPickerTest, TheLeftArrowIsAMirroredCopyOfTheGivenOne) {
    // The offset and the unequal sides make the texture rectangle distinctive, so a left arrow cut
    // from another part of the texture would be noticed.
    Sprite* arrow = Sprite::createWithTextureRect(texture, Rect(8, 4, 20, 16));
    ControlArrowPicker* picker =
        ControlArrowPicker::create(arrow, nullptr, slice(), slice(), slice(), Size(300, 40), nullptr);
    ASSERT_NE(picker, nullptr);
    Sprite* left = picker->getLeftArrow();
    Sprite* right = picker->getRightArrow();
    EXPECT_EQ(left->getParent(), picker->getLeftButton());
    EXPECT_EQ(right->getParent(), picker->getRightButton());
    // The given sprite itself becomes the right arrow; the left one is a second sprite with the
    // same texture and rectangle, flipped.
    EXPECT_EQ(right, arrow);
    EXPECT_TRUE(left->isFlipX());
    EXPECT_FALSE(right->isFlipX());
    EXPECT_TRUE(left->getTextureRect().equals(arrow->getTextureRect()));
    EXPECT_EQ(left->getTexture(), texture);
    // 0.33 of the button's height.
    EXPECT_FLOAT_EQ(left->getScale(), 0.33f * 40 / 16);
    // The middle of the 40 x 40 button, local to the button that holds the arrow.
    EXPECT_TRUE(left->getPosition().equals(Point(20, 20)));
}

TEST_F(ControlPickerTest, APickerWithoutItsRequiredPartsIsNotMade) {
    // The missing dot is not the reason for the null result: the test above makes a picker without
    // one. The arrow and the button background left out here are required.
    EXPECT_EQ(ControlArrowPicker::create(nullptr, nullptr, slice(), slice(), slice(), Size(300, 40), nullptr),
              nullptr);
    EXPECT_EQ(ControlArrowPicker::create(sprite(20, 20), nullptr, slice(), nullptr, slice(), Size(300, 40),
                                         nullptr),
              nullptr);
    EXPECT_EQ(ControlIndicatorPicker::create(nullptr, nullptr, nullptr, Size(300, 40), nullptr), nullptr);
}

TEST_F(ControlPickerTest, WithoutItemsThePickersStayAtIndexZero) {
    ControlArrowPicker* arrow = arrowPicker({});
    ControlIndicatorPicker* indicator = indicatorPicker({});
    // An empty list leaves nothing to wrap by, so any index has to end as 0, and the request to
    // activate finds no item.
    arrow->setSelectedIndex(-1, true);
    indicator->setSelectedIndex(5, true);
    EXPECT_EQ(arrow->getSelectedIndex(), 0);
    EXPECT_EQ(indicator->getSelectedIndex(), 0);
    EXPECT_TRUE(arrow->getDots().empty());
    EXPECT_TRUE(indicator->getDots().empty());
    // With no items there is no marker either, although a sprite for it was given, so callers have
    // to expect null.
    EXPECT_EQ(indicator->getSelectionMarker(), nullptr);
    EXPECT_TRUE(log.empty());
}

} // namespace
