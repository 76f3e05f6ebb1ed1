/*
 * Checks what the controls share: the table of receivers by event, sending and removing, the
 * enabled and highlighted states, and how touches are claimed, swallowed or let through. The tests
 * use a bare control that adds no events of its own, so the log holds only what a test sends or
 * what a receiver below notes. Events are bits in a mask, and the log shows them as numbers: 1 for
 * touch down, 32 for touch up inside and 256 for value changed.
 */
#include "tests/ui/controls/ControlTestSupport.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Dictionary.h"
#include "ui/controls/ControlTouches.h"
#include "ui/controls/ControlUtils.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A control that claims touches inside it and gives its dispatch table to the tests.
class PlainControl : public Control {
public:
    static PlainControl* create() {
        return initAndAutorelease(new PlainControl(), [](PlainControl* c) { return c->init(); });
    }
    // Claiming by the inside test alone lets the tests see whether a claimed touch also reaches a
    // handler below.
    bool onTouchBegan(Touch* touch, void*) override { return isTouchInside(touch); }
    Dictionary* table() const { return m_dispatchTable; }
};

class ControlBaseTest : public ControlTest {
protected:
    void SetUp() override {
        // The control joins the scene that the base set-up creates. Touches are not enabled here;
        // a test that sends them through the dispatcher turns them on itself.
        ControlTest::SetUp();
        control = PlainControl::create();
        control->setContentSize(Size(100, 100));
        scene->addChild(control);
    }
    PlainControl* control = nullptr;
};

TEST_F(ControlBaseTest, SendingWithoutReceiversLeavesAnEmptyList) {
    control->sendActionsForControlEvents(ControlEventValueChanged);
    // The table is keyed by the single event bit, and sending creates the missing list. Code that
    // looks into the table must therefore expect lists that exist but hold no entry.
    auto* list = dynamic_cast<Array*>(control->table()->objectForIntKey(256));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 0u);
}

TEST_F(ControlBaseTest, APairAddedTwiceRunsTwiceAndOneRemovalRemovesBoth) {
    control->addTargetWithActionForControlEvents(recorder, recordEvent(), ControlEventTouchUpInside);
    control->addTargetWithActionForControlEvents(recorder, recordEvent(), ControlEventTouchUpInside);
    control->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(log, (Log{"r 32", "r 32"}));
    log.clear();
    // Adding doesn't look for duplicates, while removing takes out every match, so adds and
    // removals need not be paired.
    control->removeTargetWithActionForControlEvents(recorder, recordEvent(), ControlEventTouchUpInside);
    control->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_TRUE(log.empty());
}

TEST_F(ControlBaseTest, RemovalByTargetOrWithBothNull) {
    auto* other = new EventRecorder("o", &log);
    const int32_t events = ControlEventTouchDown | ControlEventValueChanged;
    control->addTargetWithActionForControlEvents(recorder, recordEvent(), events);
    control->addTargetWithActionForControlEvents(recorder, recordOther(), events);
    control->addTargetWithActionForControlEvents(other, recordEvent(), events);

    // Target only: every action of that target, for the events given.
    control->removeTargetWithActionForControlEvents(recorder, nullptr, ControlEventTouchDown);
    control->sendActionsForControlEvents(events);
    // The sending goes bit by bit, lowest first, and within a bit in the order of adding. For bit
    // 1 only the other target is left; for bit 256 all three entries remain, as the removal named
    // touch down only.
    EXPECT_EQ(log, (Log{"o 1", "r 256", "r other 256", "o 256"}));

    // Both null: the events' lists are emptied for every target.
    log.clear();
    control->removeTargetWithActionForControlEvents(nullptr, nullptr, ControlEventValueChanged);
    control->sendActionsForControlEvents(events);
    EXPECT_EQ(log, (Log{"o 1"}));
    other->release();
}

TEST_F(ControlBaseTest, SeveralBitsCallOncePerBitLowerFirst) {
    control->addTargetWithActionForControlEvents(recorder, recordEvent(),
                                                 ControlEventTouchDown | ControlEventTouchUpInside);
    // 33 is 1 + 32, the two bits registered above, sent in one call.
    control->sendActionsForControlEvents(33);
    EXPECT_EQ(log, (Log{"r 1", "r 32"}));
}

TEST_F(ControlBaseTest, EnablingSetsTheStateEvenWhenHighlighted) {
    control->setHighlighted(true);
    // Disabling replaces the highlighted state, and enabling goes to normal; the earlier highlight
    // does not come back.
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), ControlStateDisabled);
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), ControlStateNormal);
}

TEST_F(ControlBaseTest, SwallowFlagTakesEffectOnReRegistration) {
    control->setTouchEnabled(true);
    addLowerReceiver();
    tap(50, 50);
    EXPECT_TRUE(log.empty());

    control->controlSwallowsTouches = false;
    // Turning touches off and on registers the control with the dispatcher again, this time with
    // the changed flag.
    control->setTouchEnabled(false);
    control->setTouchEnabled(true);
    tap(50, 50);
    EXPECT_EQ(log, (Log{"lower began"}));
}

// A control over another touch handler (a picker over a button): once it stops swallowing, a touch
// inside it reaches the handler below as well; a second call changes nothing.
TEST_F(ControlBaseTest, StoppingToSwallowLetsTouchesThroughOnce) {
    control->setTouchEnabled(true);
    addLowerReceiver();
    tap(50, 50);
    EXPECT_TRUE(log.empty());

    stopSwallowingTouches(control);
    EXPECT_FALSE(control->controlSwallowsTouches);
    EXPECT_TRUE(control->isTouchEnabled());
    tap(50, 50);
    EXPECT_EQ(log, (Log{"lower began"}));

    // The second call finds the flag already off; touches must stay enabled and the lower receiver
    // must still hear each tap exactly once.
    stopSwallowingTouches(control);
    EXPECT_FALSE(control->controlSwallowsTouches);
    EXPECT_TRUE(control->isTouchEnabled());
    tap(50, 50);
    EXPECT_EQ(log, (Log{"lower began", "lower began"}));
    // Null is accepted and does nothing.
    stopSwallowingTouches(nullptr);
}

TEST_F(ControlBaseTest, InsideTestIncludesEdgesAndVisibleParents) {
    control->setTouchEnabled(true);
    began(100, 100);
    EXPECT_TRUE(control->isTouchInside(touch));
    // A new beginning replaces the fixture's touch, so the test below looks at this point. The
    // right edge is at x = 100: exactly on it counts as inside, half a point further does not.
    began(100.5f, 50);
    EXPECT_FALSE(control->isTouchInside(touch));

    EXPECT_TRUE(control->hasVisibleParents());
    // Hides the scene and not the control, so the answer has to come from looking up through the
    // parents.
    scene->setVisible(false);
    EXPECT_FALSE(control->hasVisibleParents());
    scene->setVisible(true);
}

TEST(ControlUtilsTest, RectUnion) {
    // The rectangles span 0 to 10 and 5 to 15 on both axes. The union runs from the smallest
    // corner to the largest, which makes its size 15 and not the sum of the two sizes.
    Rect united = ControlUtils::RectUnion(Rect(0, 0, 10, 10), Rect(5, 5, 10, 10));
    EXPECT_TRUE(united.equals(Rect(0, 0, 15, 15)));
}

} // namespace
