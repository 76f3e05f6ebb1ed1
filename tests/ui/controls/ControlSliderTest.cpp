/*
 * Drives a slider through dispatched touches and direct setters and checks the value, the events,
 * the thumb's look and the label text that result. Each test builds its own slider with
 * makeSlider, which also connects the fixture's recorder, so a value change shows up in the log as
 * "r 256". Touch positions are in window points while the track starts at x = 100, so a tap at x =
 * 150 lies 50 points along the 200 point track.
 */
#include "tests/ui/controls/ControlTestSupport.h"

#include "engine/core/files/FileUtils.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/BMFontConfiguration.h"
#include "engine/scene/text/LabelBMFont.h"
#include "ui/controls/ControlSlider.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A slider with a 200 × 10 track and a 20 × 20 thumb, its box from (100, 100) to (300, 120).
class ControlSliderTest : public ControlTest {
protected:
    ControlSlider* makeSlider() {
        // The same texture serves for every part; only the rectangle sizes matter, since the
        // expected values are worked out from the 200 point track and the 20 point thumb.
        ControlSlider* slider = ControlSlider::create(sprite(200, 10), sprite(200, 10), sprite(20, 20));
        slider->setAnchorPoint(Point(0, 0));
        slider->setPosition(Point(100, 100));
        scene->addChild(slider);
        slider->addTargetWithActionForControlEvents(recorder, recordEvent(), ControlEventValueChanged);
        return slider;
    }
    Sprite* sprite(float w, float h) { return Sprite::createWithTextureRect(texture, Rect(0, 0, w, h)); }
};

TEST_F(ControlSliderTest, TouchesMapToValues) {
    struct Case {
        bool thumbInside;
        float x;
        float value;
    };
    // With the thumb free to overhang, the value is x / 200, so 50 gives 0.25. With it kept
    // inside, its centre runs from 10 to 190 and the value is (x - 10) / 180, held to 0..1: 50
    // gives 40 / 180, 5 gives 0 and 195 gives 1.
    const Case cases[] = {
        {false, 50, 0.25f},         {false, 0, 0.0f},
        {false, 200, 1.0f},         {false, 208, 1.0f}, // beyond the track: its end
        {true, 50, 40.0f / 180.0f}, {true, 5, 0.0f},    // kept half a thumb inside
        {true, 195, 1.0f},
    };
    for (const Case& c : cases) {
        ControlSlider* slider = makeSlider();
        slider->setThumbInsideTrack(c.thumbInside);
        tap(100 + c.x, 110);
        EXPECT_NEAR(slider->getValue(), c.value, 1e-5f) << c.thumbInside << " " << c.x;
        // Takes the slider out before the next pass, which puts a new one at the same place;
        // otherwise both would compete for the tap.
        slider->removeFromParentWithCleanup(true);
    }
}

TEST_F(ControlSliderTest, TouchesKeepToTheAllowedRangeButSetValueDoesNot) {
    ControlSlider* slider = makeSlider();
    slider->setMinimumAllowedValue(0.2f);
    // A tap at the track's left end asks for 0, and the allowed minimum lifts it to 0.2.
    tap(100, 110);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.2f);
    slider->setValue(0);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.0f);
}

TEST_F(ControlSliderTest, RangeSettersKeepMinimumBelowMaximum) {
    ControlSlider* slider = makeSlider();
    // A minimum at or above the maximum pushes the maximum to one above it, 5 + 1 = 6, and the
    // value is pulled up to 5. The other way round, a maximum of 2 pushes the minimum down to 1
    // and pulls the value from 5 to 2.
    slider->setMinimumValue(5);
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 6.0f);
    EXPECT_FLOAT_EQ(slider->getValue(), 5.0f);
    slider->setMaximumValue(2);
    EXPECT_FLOAT_EQ(slider->getMinimumValue(), 1.0f);
    EXPECT_FLOAT_EQ(slider->getValue(), 2.0f);
}

TEST_F(ControlSliderTest, SettingTheSameValueStillSends) {
    ControlSlider* slider = makeSlider();
    slider->setValue(0);
    EXPECT_EQ(log, (Log{"r 256"}));
}

TEST_F(ControlSliderTest, TheTouchAreaGrowsByThumbSizes) {
    ControlSlider* slider = makeSlider();
    slider->touchAreaFactor = 1.0f;
    addLowerReceiver();
    // Half a point inside and outside 30 points left of the box (touch points come back from the
    // view with rounding).
    began(70.5f, 110);
    // The log can't be expected empty here, because a touch the slider claims may note a value
    // event of its own; what counts is that the lower receiver heard nothing.
    EXPECT_TRUE(std::find(log.begin(), log.end(), "lower began") == log.end());
    ended(70.5f, 110);
    log.clear();
    began(69.5f, 110);
    EXPECT_EQ(log, (Log{"lower began"}));
    (void)slider;
}

TEST_F(ControlSliderTest, ADisabledSliderDimsItsThumbAndClaimsNothing) {
    ControlSlider* slider = makeSlider();
    slider->setEnabled(false);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 128);
    // Drops anything noted while disabling, so that the check below covers the tap alone.
    log.clear();
    tap(150, 110);
    EXPECT_TRUE(log.empty());
}

TEST_F(ControlSliderTest, ADragSendsOnePerMoveAndOneAtTheEnd) {
    ControlSlider* slider = makeSlider();
    began(120, 110);
    moved(150, 110);
    moved(200, 110);
    ended(200, 110);
    // One event for the beginning, two for the moves and one for the end, the last although the
    // touch ends where it already was. The point x = 200 is the middle of the track, hence 0.5.
    EXPECT_EQ(log.size(), 4u);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    EXPECT_EQ(slider->getThumbSprite()->getColor(), whiteColor3B);
}

// The end of a drag is told apart from its moves: an owner that keeps a finished change (the editor's
// undo history) takes it there.
TEST_F(ControlSliderTest, TheReleaseOfADragSendsTouchUpInsideAfterTheLastValue) {
    ControlSlider* slider = makeSlider();
    slider->addTargetWithActionForControlEvents(recorder, recordEvent(), ControlEventTouchUpInside);
    began(120, 110);
    moved(150, 110);
    EXPECT_EQ(log, (Log{"r 256", "r 256"}));
    ended(150, 110);
    EXPECT_EQ(log, (Log{"r 256", "r 256", "r 256", "r 32"}));
    // A touch that began outside the slider ends nothing of it.
    log.clear();
    began(20, 20);
    ended(20, 20);
    EXPECT_TRUE(log.empty());
    (void)slider;
}

TEST_F(ControlSliderTest, LabelTextsFollowTheLabelStep) {
    FileUtils::instance()->addSearchPath(QUILLOW_FIXTURES "/");
    struct Case {
        float step;
        float value;
        const char* text;
    };
    // The step decides the number of decimals and the value is rounded to them: 0.05 needs two,
    // 0.5 one, and 2 none, so 0.8 reads "1".
    const Case cases[] = {{0.05f, 0.5f, "0.50"}, {0.5f, 0.5f, "0.5"}, {2.0f, 0.8f, "1"}};
    for (const Case& c : cases) {
        ControlSlider* slider = makeSlider();
        LabelBMFont* label = LabelBMFont::create("", QUILLOW_FIXTURES "/fonts/plain.fnt");
        ASSERT_NE(label, nullptr);
        slider->addChild(label);
        slider->setValueLabel(label);
        // The step goes in before the value, so that the setValue below writes its text with this
        // case's decimals.
        slider->setLabelStep(c.step);
        slider->setValue(c.value);
        EXPECT_EQ(label->getText(), c.text);
        slider->removeFromParentWithCleanup(true);
    }
    FileUtils::instance()->removeSearchPath(QUILLOW_FIXTURES "/");
    purgeFontConfigurations();
}

} // namespace
