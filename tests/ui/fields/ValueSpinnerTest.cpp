/*
 * Drives a label picker and a value slider with simulated touches and a hand-moved clock, then
 * checks their values, texts, art and the events they send. Both controls are placed with their
 * lower left corner at (100, 100), so the touch points in the tests follow from the 200 × 40
 * layout. A recorder logs the subscribed events as "r" and the event's number, where 256 is a
 * changed value. Tests that look at one action clear that log first, because it gathers everything
 * since the test began.
 */
#include "tests/ui/fields/FieldTestSupport.h"

#include "engine/core/input/KeyboardNotificationInfo.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/fields/BMFontInputLabel.h"
#include "ui/fields/ControlLabelPicker.h"
#include "ui/fields/ControlValueSlider.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Shared ground for the picker and slider fixtures: art of known size, a way to let time pass, and
// one fixed placement with the event recorder attached.
class SpinnerTest : public FieldTest {
protected:
    // The rectangle sets the sprite's size, which the position arithmetic in the tests relies on.
    Sprite* sprite(float w, float h) { return Sprite::createWithTextureRect(texture, Rect(0, 0, w, h)); }
    // Frames of 1/100 s, the clock moving with them.
    void hold(int milliseconds) {
        // The clock moves before the frame runs, so code that reads the clock and code that adds
        // up frame times see the same 10 ms. A length that is no multiple of 10 is rounded up: 15
        // gives two frames.
        for (int t = 0; t < milliseconds; t += 10) {
            clock.advanceMilliseconds(10);
            frame(0.01f);
        }
    }
    // A template, since it serves both control types. The anchor at (0, 0) makes the position the
    // lower left corner, so a local x of 190 is 290 in the scene.
    template <class Spinner> void place(Spinner* spinner) {
        spinner->setAnchorPoint(Point(0, 0));
        spinner->setPosition(Point(100, 100));
        scene->addChild(spinner);
        // Other control events are not subscribed, so they never appear in the log the tests
        // compare.
        spinner->addTargetWithActionForControlEvents(recorder, recordEvent(),
                                                     ControlEventTouchUpInside | ControlEventTouchUpOutside |
                                                         ControlEventValueChanged);
    }
};

// A 200 × 40 picker from (100, 100); its 20 × 20 arrows span x 100 to 120 and 280 to 300.
class LabelPickerTest : public SpinnerTest {
protected:
    // The two arrows come from a single 20 × 20 sprite. The picker is already in the scene with
    // the recorder attached when this returns.
    ControlLabelPicker* makePicker(float minimum, float value, float maximum, float step) {
        LabelBMFont* label = LabelBMFont::create("", "dejavu-sans-24.fnt");
        ControlLabelPicker* picker = ControlLabelPicker::create(sprite(20, 20), label, minimum, value,
                                                                maximum, 0, step, Size(200, 40));
        place(picker);
        return picker;
    }
    std::string text(ControlLabelPicker* picker) { return picker->getLabel()->getText(); }
};

// The right arrow takes 10 to 11, then two taps on the left one take it to 9. One log entry per
// tap shows that a quick tap doesn't also start the repeating run.
TEST_F(LabelPickerTest, ATapOnAnArrowStepsOnceAndSendsOneEvent) {
    ControlLabelPicker* picker = makePicker(0, 10, 500, 1);
    tap(290, 120);
    EXPECT_EQ(picker->getValue(), 11);
    EXPECT_EQ(text(picker), "11");
    tap(110, 120);
    tap(110, 120);
    EXPECT_EQ(picker->getValue(), 9);
    EXPECT_EQ(log, (Log{"r 256", "r 256", "r 256"}));
    // Between the arrows nothing happens.
    tap(200, 120);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(LabelPickerTest, AHeldArrowWaitsHalfASecondThenRunsFasterAndFaster) {
    ControlLabelPicker* picker = makePicker(0, 10, 500, 1);
    began(290, 120);
    // The step to 11 comes from the touch itself. Fifty frames later the value and the single
    // event are unchanged, so the repeat has not begun.
    hold(500);
    EXPECT_EQ(picker->getValue(), 11);
    EXPECT_EQ(log.size(), 1u);
    hold(1000);
    const float afterOneSecond = picker->getValue();
    hold(1000);
    const float afterTwoSeconds = picker->getValue();
    EXPECT_GT(afterOneSecond, 11);
    // The run gains 30 steps per second every second: about 15 steps in its first second, 45 in
    // its second.
    EXPECT_NEAR(afterOneSecond - 11, 15, 2);
    // With a rate of 30t steps per second, the sum after t seconds is 15t²: 15 after one and 60
    // after two, so the second one adds 45. The tolerance covers whole steps falling on either
    // side of a frame.
    EXPECT_NEAR(afterTwoSeconds - afterOneSecond, 45, 3);
    ended(290, 120);
    hold(500);
    // Releasing the arrow must stop the run; another half second of frames adds nothing.
    EXPECT_EQ(picker->getValue(), afterTwoSeconds);
}

TEST_F(LabelPickerTest, TheLeftArrowRunsDownward) {
    ControlLabelPicker* picker = makePicker(0, 100, 500, 1);
    began(110, 120);
    // The touch takes 100 to 99, the first 500 ms are the wait, and the remaining second runs
    // about 15 steps down, to 84.
    hold(1500);
    EXPECT_NEAR(picker->getValue(), 99 - 15, 2);
}

TEST_F(LabelPickerTest, AtAnEndItsArrowHidesAndAStepStillSends) {
    ControlLabelPicker* picker = makePicker(0, 500, 500, 1);
    EXPECT_FALSE(picker->getRightArrow()->isVisible());
    EXPECT_TRUE(picker->getLeftArrow()->isVisible());
    // The hidden arrow still takes the touch.
    tap(290, 120);
    // The step is clamped back to 500, yet the event is still sent. Listeners can therefore
    // receive an event without a new value.
    EXPECT_EQ(picker->getValue(), 500);
    EXPECT_EQ(log, (Log{"r 256"}));
    // A value below the range is clamped to the minimum, 0, and the arrows' visibility is updated
    // even when no event is asked for.
    picker->setValue(-3, false);
    EXPECT_EQ(picker->getValue(), 0);
    EXPECT_FALSE(picker->getLeftArrow()->isVisible());
    EXPECT_TRUE(picker->getRightArrow()->isVisible());
}

// A value goes to the nearest multiple of the step: 0.4 / 0.25 is 1.6, which rounds to 2 steps,
// 0.5. Halfway values are left alone, so 9 with step 2, being 4.5 steps, stays 9. The text has as
// many decimals as the step needs, which is why 3 shows as "3.00" for a step of 0.05.
TEST_F(LabelPickerTest, ValuesSnapToTheStepAndShowItsDecimals) {
    struct Case {
        float step;
        float given;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.25f, 0.3f, 0.25f, "0.25"},
        {0.25f, 0.4f, 0.5f, "0.50"},
        {0.25f, -0.4f, -0.5f, "-0.50"},
        {0.25f, 0.375f, 0.375f, "0.38"}, // an exact half step stays
        {2, 9, 9, "9"},
        {2, 9.5f, 10, "10"},
        {0.5f, 3, 3, "3.0"},
        {0.05f, 3, 3, "3.00"},
        {0.005f, 3, 3, "3.000"},
        {2.5f, 4, 5, "5.0"},
    };
    for (const Case& c : cases) {
        ControlLabelPicker* picker = makePicker(-10, 0, 10, c.step);
        // The log is shared by the passes of the loop, so the event from the previous case has to
        // go first.
        log.clear();
        picker->setValue(c.given, true);
        EXPECT_FLOAT_EQ(picker->getValue(), c.value) << c.step << " " << c.given;
        EXPECT_EQ(text(picker), c.text) << c.step << " " << c.given;
        EXPECT_EQ(log, (Log{"r 256"}));
        picker->setValue(c.given, false);
        // The size stays at 1 because the second call, with false, sets the value silently.
        EXPECT_EQ(log.size(), 1u);
        picker->removeFromParentWithCleanup(true);
    }
}

// Disabling hides the number and dims the arrows to half opacity, 127 of 255. A tap that would
// have made 11 leaves 10, and enabling restores both looks.
TEST_F(LabelPickerTest, ADisabledPickerHidesItsTextAndTakesNoTouch) {
    ControlLabelPicker* picker = makePicker(0, 10, 500, 1);
    picker->setEnabled(false);
    EXPECT_EQ(picker->getState(), ControlStateDisabled);
    EXPECT_FALSE(picker->getLabel()->isVisible());
    EXPECT_EQ(picker->getLeftArrow()->getOpacity(), 127);
    EXPECT_EQ(picker->getRightArrow()->getOpacity(), 127);
    tap(290, 120);
    EXPECT_EQ(picker->getValue(), 10);
    picker->setEnabled(true);
    EXPECT_TRUE(picker->getLabel()->isVisible());
    EXPECT_EQ(picker->getRightArrow()->getOpacity(), 255);
}

TEST_F(LabelPickerTest, TheRightArrowIsTheLeftOneMirrored) {
    ControlLabelPicker* picker = makePicker(0, 10, 500, 1);
    EXPECT_TRUE(picker->getRightArrow()->isFlipX());
    EXPECT_FALSE(picker->getLeftArrow()->isFlipX());
    // Equal texture rectangles mean the arrows share one piece of art and differ by the flip
    // alone, so a picker needs just one arrow image.
    EXPECT_TRUE(picker->getRightArrow()->getTextureRect().equals(picker->getLeftArrow()->getTextureRect()));
}

// A panel that keeps the opacity it was last given.
class OpacityPanel : public Scale9Sprite {
public:
    // The autorelease pool holds the new panel at first, so it must be retained by an owner, such
    // as a parent node, to outlive the pool's next drain.
    static OpacityPanel* create() {
        auto* panel = new OpacityPanel();
        panel->init();
        panel->autorelease();
        return panel;
    }
    // Notes the value and still passes it on, so the panel behaves as the base class does.
    void setOpacity(uint8_t opacity) override {
        given = opacity;
        Scale9Sprite::setOpacity(opacity);
    }
    // Stays at -1, which no uint8_t can give, until the first call, so a panel that was never
    // dimmed can't match an expected opacity.
    int given = -1;
};

// A 200 × 40 slider from (100, 100), range 0 to 10 by 0.1 at 5: its buttons span x 100 to 140 and
// 260 to 300, its centre 146 to 254, its 98-point track 151 to 249 (y 104 to 108) with a 10-point
// handle, and its number field's touch box x 146 to 254, y 112.5 to 137.5.
class ValueSliderTest : public SpinnerTest {
protected:
    // The defaults put the value in the middle of the range, with room to step and drag both ways.
    // The four panels are OpacityPanels, which the static casts in the disabling test depend on.
    ControlValueSlider* makeSlider(float value = 5, float minimum = 0, float maximum = 10,
                                   float step = 0.1f) {
        ControlValueSlider* slider = ControlValueSlider::create(
            sprite(16, 16), sprite(16, 16), OpacityPanel::create(), OpacityPanel::create(),
            OpacityPanel::create(), OpacityPanel::create(), sprite(10, 10), nullptr, value, minimum, maximum,
            0.5f, step, Size(200, 40));
        place(slider);
        return slider;
    }
    // The handle's centre on the track, in points from the track's left end.
    float handleX(ControlValueSlider* slider) { return slider->getHandle()->getPosition().x; }
};

TEST_F(ValueSliderTest, TheButtonsStepAndShrinkWhileHeld) {
    ControlValueSlider* slider = makeSlider();
    began(280, 120);
    // Checked before the release: the button steps as soon as it is touched, and the release adds
    // no second step.
    EXPECT_FLOAT_EQ(slider->getValue(), 5.1f);
    EXPECT_FLOAT_EQ(slider->getRightButton()->getScale(), 0.9f);
    EXPECT_FLOAT_EQ(slider->getLeftButton()->getScale(), 1.0f);
    ended(280, 120);
    EXPECT_FLOAT_EQ(slider->getRightButton()->getScale(), 1.0f);
    tap(120, 120);
    EXPECT_FLOAT_EQ(slider->getValue(), 5.0f);
    EXPECT_EQ(log, (Log{"r 256", "r 256"}));
    EXPECT_EQ(slider->getTextField()->getLabelString(), "5.0");
    // Half the handle's 10 points is kept free at either end of the 98-point track, so its centre
    // travels 88 points, from 5 to 93. The value 5 of 0 to 10 is halfway, at 49.
    EXPECT_FLOAT_EQ(handleX(slider), 5 + 88 * 0.5f);
}

TEST_F(ValueSliderTest, AHeldButtonRunsAfterHalfASecond) {
    ControlValueSlider* slider = makeSlider();
    began(120, 120);
    hold(500);
    EXPECT_FLOAT_EQ(slider->getValue(), 4.9f);
    hold(1000);
    // The touch gave 4.9 and the wait nothing. One second of running is about 15 steps of 0.1, so
    // roughly 3.4 is left.
    EXPECT_NEAR(slider->getValue(), 4.9f - 1.5f, 0.2f);
    ended(120, 120);
}

TEST_F(ValueSliderTest, AtTheMaximumTheIncreaseIconHidesAndAStepStillSends) {
    ControlValueSlider* slider = makeSlider(10);
    EXPECT_FALSE(slider->getIncreaseIcon()->isVisible());
    EXPECT_TRUE(slider->getDecreaseIcon()->isVisible());
    tap(280, 120);
    EXPECT_FLOAT_EQ(slider->getValue(), 10);
    EXPECT_EQ(log, (Log{"r 256"}));
    EXPECT_FLOAT_EQ(handleX(slider), 5 + 88);
}

// The limits are exclusive: 10 points sideways is still a tap and 11 a drag, 30 points up or down
// is still a tap and 31 drops the touch. When both are passed, as with (11, 31), the vertical
// limit wins.
TEST_F(ValueSliderTest, ATouchInTheCentreDragsOnlyOnceItMovesSideways) {
    struct Case {
        float dx, dy;
        int32_t phase;
    };
    const Case cases[] = {
        {10, 0, ControlValueSlider::CentreTouched}, {-11, 0, ControlValueSlider::Dragging},
        {0, 30, ControlValueSlider::CentreTouched}, {0, 31, ControlValueSlider::Idle},
        {0, -31, ControlValueSlider::Idle},         {11, 31, ControlValueSlider::Idle},
    };
    for (const Case& c : cases) {
        ControlValueSlider* slider = makeSlider();
        // y 110 lies in the centre but below the field's touch box, which starts at 112.5. A touch
        // that ends there can't open the field.
        began(200, 110);
        moved(200 + c.dx, 110 + c.dy);
        EXPECT_EQ(slider->getTouchPhase(), c.phase) << c.dx << " " << c.dy;
        ended(200 + c.dx, 110 + c.dy);
        EXPECT_EQ(slider->getTouchPhase(), ControlValueSlider::Idle);
        // Only a touch that stayed a tap opens the field (this one ends below it or has moved).
        EXPECT_FALSE(slider->getTextField()->isAttached()) << c.dx << " " << c.dy;
        // The next slider goes to the same place, so this one must leave the scene or it could
        // take the touches meant for its successor.
        slider->removeFromParentWithCleanup(true);
    }
}

TEST_F(ValueSliderTest, TheValueFollowsTheDraggedHandle) {
    ControlValueSlider* slider = makeSlider();
    began(200, 110);
    // 61 points into the track: (61 - 5) / 88 of the range, 6.36, shown as 6.4; the move that starts
    // the drag already sets it.
    moved(212, 110);
    EXPECT_FLOAT_EQ(slider->getValue(), 6.4f);
    EXPECT_EQ(log, (Log{"r 256"}));
    // Beyond the track's end: the maximum.
    moved(300, 150);
    // The drag holds on to the touch outside the control too: (300, 150) is above its top edge at
    // 140.
    EXPECT_FLOAT_EQ(slider->getValue(), 10);
    moved(240, 110);
    // x 240 is 89 points into the track: (89 - 5) / 88 of the range is 9.545, which snaps to 9.5.
    EXPECT_FLOAT_EQ(slider->getValue(), 9.5f);
    log.clear();
    ended(240, 110);
    EXPECT_FLOAT_EQ(slider->getValue(), 9.5f);
    // Ending the drag sends one more event although the value is the same as at the last move.
    EXPECT_EQ(log, (Log{"r 256"}));
    EXPECT_EQ(slider->getTouchPhase(), ControlValueSlider::Idle);
}

TEST_F(ValueSliderTest, ACancelledDragKeepsItsValueAndFreesTheSlider) {
    ControlValueSlider* slider = makeSlider();
    began(200, 110);
    moved(240, 110);
    log.clear();
    // The dispatcher sends nothing more for a cancelled touch: the drag ends where it was.
    touchAt(TouchDispatcher::Cancelled, 240, 110);
    EXPECT_FLOAT_EQ(slider->getValue(), 9.5f);
    EXPECT_EQ(log, Log{});
    EXPECT_EQ(slider->getTouchPhase(), ControlValueSlider::Idle);
    // A step on the left button, from 9.5 to 9.4, shows that the cancelled drag no longer blocks
    // new touches.
    tap(120, 120);
    EXPECT_FLOAT_EQ(slider->getValue(), 9.4f);
}

TEST_F(ValueSliderTest, ACancelledTapIsForgotten) {
    ControlValueSlider* slider = makeSlider();
    // This point is inside the field's touch box, so an ordinary release here would open the
    // field. Cancelling must not.
    began(200, 125);
    touchAt(TouchDispatcher::Cancelled, 200, 125);
    EXPECT_EQ(slider->getTouchPhase(), ControlValueSlider::Idle);
    EXPECT_FALSE(slider->getTextField()->isAttached());
}

TEST_F(ValueSliderTest, ATapOnTheCentreOpensTheFieldWithTheValueAsPlaceholder) {
    ControlValueSlider* slider = makeSlider(7.3f);
    tap(200, 125);
    BMFontInputLabel* field = slider->getTextField();
    EXPECT_TRUE(field->isAttached());
    EXPECT_EQ(TextInputDispatcher::instance()->getReceiver(), field);
    // The text being edited starts empty while the label shows the committed "7.3", so typing
    // replaces the number instead of adding to it.
    EXPECT_EQ(field->getText(), "");
    EXPECT_EQ(field->getCommittedText(), "7.3");
    EXPECT_EQ(field->getLabelString(), "7.3");
    EXPECT_EQ(field->getDecimals(), 1);
    // Ending without typing leaves the value alone and sends nothing.
    enter();
    EXPECT_FALSE(field->isAttached());
    EXPECT_FLOAT_EQ(slider->getValue(), 7.3f);
    EXPECT_EQ(log, Log{});
}

// A comma counts as the decimal point, and numbers beyond the range are clamped, so 12 becomes 10
// and -3 becomes 0. An event is sent only if the value changes. Text that is no number, such as
// "1.5.2", is dropped whole: the slider keeps 5 and doesn't take the leading 1.5.
TEST_F(ValueSliderTest, TheTypedNumberBecomesTheValueWhenEditingEnds) {
    struct Case {
        const char* typed;  // key by key
        const char* forced; // or put into the field as it is, past its filter
        float value;
        Log events;
    };
    const Case cases[] = {
        {"2,5", nullptr, 2.5f, {"r 256"}},
        {"12", nullptr, 10, {"r 256"}},
        {"-3", nullptr, 0, {"r 256"}},
        {"5", nullptr, 5, {}}, // the value it had
        {"5a", nullptr, 5, {}},
        {nullptr, "5a", 5, {}},
        {nullptr, "1.5.2", 5, {}},
    };
    for (const Case& c : cases) {
        ControlValueSlider* slider = makeSlider();
        tap(200, 125);
        ASSERT_TRUE(slider->getTextField()->isAttached());
        // Drops whatever opening the field may have logged, so the comparison covers the end of
        // editing alone.
        log.clear();
        if (c.typed)
            typeEach(c.typed);
        else
            slider->getTextField()->setText(c.forced);
        enter();
        const char* name = c.typed ? c.typed : c.forced;
        EXPECT_FLOAT_EQ(slider->getValue(), c.value) << name;
        EXPECT_EQ(log, c.events) << name;
        slider->removeFromParentWithCleanup(true);
    }
}

TEST_F(ValueSliderTest, TheFieldsKeyboardEventsBecomeTheSlidersOwn) {
    ControlValueSlider* slider = makeSlider();
    tap(200, 125);
    KeyboardNotificationInfo info;
    info.end = Rect(0, 0, 480, 200);
    slider->getTextField()->keyboardWillShow(info);
    // The field's origin is at y 125: a keyboard 200 high covers it 200 - (125 - 2 × 25).
    EXPECT_FLOAT_EQ(slider->getTextField()->getKeyboardOffset(), 125);
    slider->getTextField()->keyboardWillHide(info);
    // The field's keyboard notices reach the slider's listeners as the two touch-up events, a
    // different one for showing and for hiding.
    EXPECT_EQ(log, (Log{"r 64", "r 32"}));
}

TEST_F(ValueSliderTest, ADisabledSliderHidesTrackAndHandleAndDimsTheRest) {
    ControlValueSlider* slider = makeSlider();
    slider->setEnabled(false);
    EXPECT_FALSE(slider->getTrack()->isVisible());
    EXPECT_FALSE(slider->getHandle()->isVisible());
    // Reads the opacity the slider handed to its panels, recorded by OpacityPanel, and not what
    // the panel itself reports.
    for (Scale9Sprite* part :
         {slider->getLeftButton(), slider->getRightButton(), slider->getCentreBackground()})
        EXPECT_EQ(static_cast<OpacityPanel*>(part)->given, 127);
    EXPECT_EQ(slider->getTextField()->getOpacity(), 127);
    // One tap on the increase button and one on the centre: neither steps the value nor opens the
    // field while the slider is disabled.
    tap(280, 120);
    tap(200, 125);
    EXPECT_FLOAT_EQ(slider->getValue(), 5);
    EXPECT_FALSE(slider->getTextField()->isAttached());
    EXPECT_EQ(log, Log{});
    slider->setEnabled(true);
    EXPECT_TRUE(slider->getTrack()->isVisible());
    EXPECT_EQ(static_cast<OpacityPanel*>(slider->getLeftButton())->given, 255);
}

} // namespace
