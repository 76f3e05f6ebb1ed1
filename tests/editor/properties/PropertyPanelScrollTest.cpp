// The property panel's list scrolling: resistance past the ends, the fling and its decay, the spring
// back and the extra scroll above the keyboard.
#include "editor/properties/PropertyPanelScroll.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kClip = 300.0f;
constexpr float kContent = 500.0f; // lower limit 200

TEST(PropertyPanelScrollTest, DragsMeetGrowingResistancePastEitherEnd) {
    struct Case {
        float y;
        float moved;
    };
    // A drag of 10 points at y.
    const Case cases[] = {
        {0.0f, 10.0f},  {100.0f, 10.0f}, {200.0f, 10.0f}, // inside: whole
        {-30.0f, 9.0f}, {-150.0f, 5.0f},                  // above the top
        {230.0f, 9.0f}, {350.0f, 5.0f},                   // below the bottom
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(PropertyPanelScroll::resisted(10.0f, c.y, kContent, kClip), c.moved) << c.y;
    }
    // A list shorter than the window has its lower limit at 0.
    EXPECT_FLOAT_EQ(PropertyPanelScroll::resisted(10.0f, 30.0f, 100.0f, kClip), 9.0f);
}

TEST(PropertyPanelScrollTest, SamplesAreSmoothedAndThoseWithoutElapsedTimeIgnored) {
    PropertyPanelScroll scroll;
    scroll.begin(1, 1000.0);
    scroll.sample(1, 10.0f, 1010.0); // 1000 points/s
    EXPECT_FLOAT_EQ(scroll.flings().at(1).velocity, 600.0f);
    scroll.sample(1, 5.0f, 1010.0); // same time stamp
    scroll.sample(1, 5.0f, 1005.0); // earlier
    EXPECT_FLOAT_EQ(scroll.flings().at(1).velocity, 600.0f);
    scroll.sample(1, 20.0f, 1030.0); // 1000 points/s
    EXPECT_FLOAT_EQ(scroll.flings().at(1).velocity, 0.6f * 1000.0f + 0.4f * 600.0f);

    // A release at the time of the last move keeps the velocity finite.
    scroll.release(1, 3.0f, 1030.0);
    EXPECT_TRUE(scroll.flings().at(1).released);
    EXPECT_FALSE(scroll.scrolling(1));
    float y = 100.0f;
    for (int frame = 0; frame < 10; ++frame) {
        y += scroll.step(1.0f / 60.0f, y, kContent, kClip, false);
        ASSERT_TRUE(std::isfinite(y));
    }
}

TEST(PropertyPanelScrollTest, AFlingDecaysByATenthPerFrameAndEndsBelowAThousandth) {
    PropertyPanelScroll scroll;
    scroll.begin(7, 0.0);
    scroll.sample(7, 10.0f, 10.0); // 600 points/s after smoothing
    float y = 0.0f;
    // Still down: it does not glide.
    EXPECT_FLOAT_EQ(scroll.step(0.5f, y, 1.0e6f, kClip, false), 0.0f);
    scroll.release(7, 0.0f, 10.0); // Δt 0: ignored
    float velocity = 600.0f;
    int frames = 0;
    while (!scroll.flings().empty()) {
        const float move = scroll.step(0.1f, y, 1.0e6f, kClip, false);
        EXPECT_NEAR(move, velocity * 0.1f, 1.0e-3f * std::max(1.0f, velocity)) << frames;
        velocity *= 0.9f;
        y += move;
        ASSERT_LT(++frames, 200);
    }
    EXPECT_LT(velocity, 0.001f);
    EXPECT_GE(velocity / 0.9f, 0.001f * 0.999f) << "the glide ends with the first speed below 0.001";
}

TEST(PropertyPanelScrollTest, ReleasedListsSpringBackAFifthOfTheOvershootPerFrame) {
    PropertyPanelScroll scroll;
    EXPECT_FLOAT_EQ(scroll.step(0.016f, -50.0f, kContent, kClip, true), 10.0f);
    EXPECT_FLOAT_EQ(scroll.step(0.016f, 260.0f, kContent, kClip, true), -12.0f);
    EXPECT_FLOAT_EQ(scroll.step(0.016f, 120.0f, kContent, kClip, true), 0.0f);
    // Not while a touch scrolls, nor while the list is lifted above the keyboard.
    scroll.begin(3, 0.0);
    EXPECT_FLOAT_EQ(scroll.step(0.016f, -50.0f, kContent, kClip, true), 0.0f);
    scroll.cancel(3);
    scroll.extraTarget = 40.0f;
    scroll.extra = 40.0f;
    EXPECT_FLOAT_EQ(scroll.step(0.016f, -50.0f, kContent, kClip, true), 0.0f);
}

TEST(PropertyPanelScrollTest, TheExtraScrollEasesToItsTargetAndSnapsWithinAPoint) {
    PropertyPanelScroll scroll;
    scroll.extraTarget = 100.0f;
    EXPECT_FLOAT_EQ(scroll.step(0.1f, 0.0f, 1.0e6f, kClip, false), 50.0f);
    EXPECT_FLOAT_EQ(scroll.extra, 50.0f);
    float total = 50.0f;
    for (int frame = 0; frame < 20 && scroll.extra != scroll.extraTarget; ++frame) {
        total += scroll.step(0.1f, 0.0f, 1.0e6f, kClip, false);
    }
    EXPECT_FLOAT_EQ(scroll.extra, 100.0f);
    EXPECT_GT(total, 98.0f);
    EXPECT_FLOAT_EQ(scroll.step(0.1f, 0.0f, 1.0e6f, kClip, false), 0.0f);
}

} // namespace
