/*
 * Checks how a stepper turns taps, holds, drags and cancels into steps, and how its value limits,
 * wrapping and label text behave. The fixture builds one stepper per test, with its value label
 * and the recorder connected; the tests set a start value, send touches at x = 120 (left half) or
 * x = 200 (right half) and let time pass in frames. A held touch steps by itself on a timer, and a
 * release inside adds one more step, so the value and the number of events depend on both the path
 * and the duration of the touch.
 */
#include "tests/ui/controls/ControlTestSupport.h"

#include "engine/core/files/FileUtils.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/BMFontConfiguration.h"
#include "engine/scene/text/LabelBMFont.h"
#include "ui/controls/ControlStepper.h"

#include <algorithm>

using namespace engine;
using namespace engine::ui;

namespace {

// A 140 × 100 stepper from (100, 100) to (240, 200); its halves meet at x = 170.
class ControlStepperTest : public ControlTest {
protected:
    void SetUp() override {
        // The base set-up comes first, because the sprites need its texture and the stepper its
        // scene.
        ControlTest::SetUp();
        FileUtils::instance()->addSearchPath(QUILLOW_FIXTURES "/");
        LabelBMFont* label = LabelBMFont::create("", QUILLOW_FIXTURES "/fonts/plain.fnt");
        stepper = ControlStepper::create(sprite(), sprite(), label, Size(140, 100));
        stepper->setAnchorPoint(Point(0, 0));
        stepper->setPosition(Point(100, 100));
        scene->addChild(stepper);
        stepper->addTargetWithActionForControlEvents(this->recorder, recordEvent(), ControlEventValueChanged);
    }
    void TearDown() override {
        // Undoes this fixture's own font set-up before the base class takes down the rest, so the
        // search path and the loaded fonts don't carry over into later tests.
        FileUtils::instance()->removeSearchPath(QUILLOW_FIXTURES "/");
        purgeFontConfigurations();
        ControlTest::TearDown();
    }
    Sprite* sprite() { return Sprite::createWithTextureRect(texture, Rect(0, 0, 20, 20)); }
    // Clears the log after setting the value, so that a test counts only the events its touches
    // cause.
    void setQuietly(double value) {
        stepper->setValue(value);
        log.clear();
    }
    std::string text() const { return stepper->getValueLabel()->getText(); }

    ControlStepper* stepper = nullptr;
};

// One touch from its beginning to its end or cancel; afterwards both halves are white and the value
// stays where the touch left it however long the time runs on.
TEST_F(ControlStepperTest, TouchCases) {
    enum Kind { Began, Moved, Ended, Cancelled, Wait };
    struct Step {
        Kind kind;
        float x = 0, y = 0; // the touch's point, or for Wait the seconds
    };
    // The expected values are the start plus one per repeat, plus one for a release inside. Held
    // for 0.5 s from 10, one repeat (due at 0.45 s) and the release give 12 with two events. Held
    // for 2 s and cancelled, the repeats at 0.45, 0.9, 1.35 and 1.8 s give 14, and the cancel adds
    // nothing.
    const struct {
        const char* name;
        double start;
        std::vector<Step> steps;
        double value;
        size_t events;
    } cases[] = {
        {"a tap on the right half", 5, {{Began, 200, 150}, {Ended, 200, 150}}, 6, 1},
        {"a tap on the left half", 5, {{Began, 120, 150}, {Ended, 120, 150}}, 4, 1},
        {"a tap ending off the stepper", 5, {{Began, 200, 150}, {Ended, 400, 150}}, 5, 0},
        {"held on the right half for 0.5 s", 10, {{Began, 200, 150}, {Wait, 0.5f}, {Ended, 200, 150}}, 12, 2},
        {"held, dragged off and ended there",
         10,
         {{Began, 200, 150}, {Wait, 0.5f}, {Moved, 400, 150}, {Wait, 1.0f}, {Ended, 400, 150}},
         11,
         1},
        {"cancelled at once", 10, {{Began, 200, 150}, {Cancelled, 200, 150}}, 10, 0},
        {"cancelled while held", 10, {{Began, 200, 150}, {Wait, 2.0f}, {Cancelled, 200, 150}}, 14, 4},
        {"cancelled while held on the left half",
         10,
         {{Began, 120, 150}, {Wait, 0.5f}, {Cancelled, 120, 150}},
         9,
         1},
        {"dragged off and back, then cancelled",
         10,
         {{Began, 200, 150}, {Moved, 400, 150}, {Moved, 200, 150}, {Wait, 0.5f}, {Cancelled, 200, 150}},
         11,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one stepper, so each starts by resetting the value. The starts 5 and 10
        // keep clear of the ends, where a half is dimmed and the checks for white would fail.
        setQuietly(c.start);
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Began:
                began(step.x, step.y);
                break;
            case Moved:
                moved(step.x, step.y);
                break;
            case Ended:
                ended(step.x, step.y);
                break;
            case Cancelled:
                // The name is qualified because the local enum has a Cancelled of its own, which
                // is not the dispatcher's phase.
                touchAt(TouchDispatcher::Cancelled, step.x, step.y);
                break;
            case Wait:
                advance(step.x);
                break;
            }
        }
        EXPECT_EQ(stepper->getValue(), c.value);
        EXPECT_EQ(log.size(), c.events);
        EXPECT_EQ(stepper->getMinusSprite()->getColor(), whiteColor3B);
        EXPECT_EQ(stepper->getPlusSprite()->getColor(), whiteColor3B);
        // Longer than the first repeat takes, so a timer left running by the touch would show as a
        // changed value.
        advance(3.0f);
        EXPECT_EQ(stepper->getValue(), c.value) << "3 s later";
    }
}

TEST_F(ControlStepperTest, AtTheMinimumNothingChanges) {
    setQuietly(0);
    // The step down from 0 is held at 0, yet the event is still sent and the left half takes its
    // dimmed colour.
    tap(120, 150);
    EXPECT_EQ(stepper->getValue(), 0);
    EXPECT_EQ(log, (Log{"r 256"}));
    EXPECT_EQ(stepper->getMinusSprite()->getColor(), (Color3B{88, 88, 88}));
}

TEST_F(ControlStepperTest, WrapsAroundBothEnds) {
    stepper->setWraps(true);
    setQuietly(100);
    // One step beyond 100 lands on 0, and -1 lands on 100. With wrapping on, neither half is
    // dimmed at its end, since a step there still leads somewhere.
    tap(200, 150);
    EXPECT_EQ(stepper->getValue(), 0);
    EXPECT_EQ(stepper->getMinusSprite()->getColor(), whiteColor3B);
    stepper->setValue(-1);
    EXPECT_EQ(stepper->getValue(), 100);
    EXPECT_EQ(stepper->getPlusSprite()->getColor(), whiteColor3B);
}

TEST_F(ControlStepperTest, HoldingRepeatsSlowlyThenFast) {
    setQuietly(10);
    // Frames of 0.15 s from the touch on (the first frame after it starts the timer); the steps
    // are noted in frames, 2.5 s of holding taking 16 of them.
    std::vector<int> stepsAt;
    began(200, 150);
    frame(0);
    double last = stepper->getValue();
    // Compares the value after every frame, so stepsAt holds the frame numbers of the changes:
    // three frames apart up to the fifteenth, then one apart.
    for (int k = 1; k <= 16; ++k) {
        frame(0.15f);
        if (stepper->getValue() != last) {
            stepsAt.push_back(k);
            last = stepper->getValue();
        }
    }
    // 0.45, 0.9, 1.35, 1.8, 2.25 and 2.4 s.
    EXPECT_EQ(stepsAt, (std::vector<int>{3, 6, 9, 12, 15, 16}));
    EXPECT_EQ(log.size(), 6u);
    ended(200, 150);
    // Six repeats bring 10 to 16 and the release inside adds the seventh step.
    EXPECT_EQ(stepper->getValue(), 17);
    EXPECT_EQ(log.size(), 7u);
    frame(0.5f);
    EXPECT_EQ(stepper->getValue(), 17);
}

TEST_F(ControlStepperTest, DraggingOffStopsTheRepeatAndBackRestartsIt) {
    setQuietly(10);
    began(200, 150);
    advance(0.5f);
    EXPECT_EQ(stepper->getValue(), 11);
    moved(400, 150);
    // 2 is what the stepper reports while the touch is on neither half.
    EXPECT_EQ(stepper->getTouchedPart(), 2);
    EXPECT_EQ(stepper->getPlusSprite()->getColor(), whiteColor3B);
    advance(1.0f);
    EXPECT_EQ(stepper->getValue(), 11);
    moved(200, 150);
    EXPECT_EQ(stepper->getPlusSprite()->getColor(), (Color3B{166, 166, 166}));
    // Coming back starts the wait afresh: 0.5 s again gives exactly one step, as it did after the
    // touch began.
    advance(0.5f);
    EXPECT_EQ(stepper->getValue(), 12);
}

TEST_F(ControlStepperTest, DecimalsFollowTheStep) {
    struct Case {
        double step;
        const char* text;
    };
    // The label shows as many decimals as the step has, whatever the value needs: 1.5 reads "1.50"
    // with a step of 0.25 and is rounded to "2" with a step of 2.
    const Case cases[] = {{0.25, "1.50"}, {0.005, "1.500"}, {0.5, "1.5"}, {2, "2"}, {1.5, "1.5"}};
    for (const Case& c : cases) {
        stepper->setStepValue(c.step);
        stepper->setValue(1.5);
        EXPECT_EQ(text(), c.text) << c.step;
    }
}

} // namespace
