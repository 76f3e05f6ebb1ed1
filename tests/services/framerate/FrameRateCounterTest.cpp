#include "services/framerate/FrameRateCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

uint32_t fakeNow = 0;
uint32_t fakeClock() {
    return fakeNow;
}

// Each row: the clock at the reset, then one tick per listed clock reading, and what the counter
// holds after the last tick.
struct Row {
    const char* name;
    uint32_t resetAt;
    std::vector<uint32_t> ticks;
    float average;
    uint32_t seconds;
    uint32_t lastSecond;
    uint32_t total;
};

class FrameRateCounterTest : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override { frame_rate::setClock(fakeClock); }
    void TearDown() override { frame_rate::setClock(nullptr); }
};

TEST_P(FrameRateCounterTest, CountsSecondsAndAverages) {
    const Row& row = GetParam();
    fakeNow = row.resetAt;
    resetFrameTimer();
    for (uint32_t at : row.ticks) {
        fakeNow = at;
        frameRateTick();
    }
    EXPECT_FLOAT_EQ(averageFrameRate(), row.average);
    EXPECT_EQ(frame_rate::wholeSeconds(), row.seconds);
    EXPECT_EQ(frame_rate::framesLastSecond(), row.lastSecond);
    EXPECT_EQ(frame_rate::totalFrames(), row.total);
}

// Ticks every 100 ms from `from` (exclusive) to `to` (inclusive).
std::vector<uint32_t> every100(uint32_t from, uint32_t to) {
    std::vector<uint32_t> ticks;
    for (uint32_t at = from + 100; at != to + 100; at += 100) {
        ticks.push_back(at);
    }
    return ticks;
}

std::vector<uint32_t> joined(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrameRateCounterTest,
    ::testing::Values(
        Row{"RightAfterReset", 5000, {}, -1.0f, 0, 0, 0},
        Row{"OneFrameShortOfASecond", 5000, {5999}, -1.0f, 0, 0, 0},
        // Ten frames in the first second end it: one whole second is no average yet.
        Row{"AfterOneWholeSecond", 5000, every100(5000, 6000), -1.0f, 1, 10, 10},
        // Ten, then twenty frames: the mean of both seconds.
        Row{"AfterTwoWholeSeconds", 0,
            joined(every100(0, 1000), {1050, 1100, 1150, 1200, 1250, 1300, 1350, 1400, 1450, 1500,
                                       1550, 1600, 1650, 1700, 1750, 1800, 1850, 1900, 1950, 2000}),
            15.0f, 2, 20, 30},
        // A second may run long: it ends at the first tick 1000 ms or more after it began.
        Row{"LongSecondEndsAtTheFirstLateTick", 0, joined(every100(0, 900), {1200, 1300, 2200}), 6.0f, 2, 2,
            12},
        // A 5 s pause between two ticks is one long second holding the frames of the pause.
        Row{"PauseCountsAsOneLongSecond", 0, joined(every100(0, 1000), {6000}), 5.5f, 2, 1, 11},
        Row{"PauseAfterTwoSeconds", 0, joined(joined(every100(0, 1000), every100(1000, 2000)), {7000}), 7.0f,
            3, 1, 21},
        // The clock wraps from 2^32 - 1 to 0 inside the first second.
        Row{"ClockWrap",
            0xFFFFFE0Cu,
            {0xFFFFFF70u, 0xFFFFFFD4u, 0x00000038u, 0x0000009Cu, 0x00000100u, 0x000001F4u, 0x000003E8u},
            -1.0f,
            1,
            6,
            6}),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

TEST(FrameRateCounter, ResetForgetsEverything) {
    frame_rate::setClock(fakeClock);
    fakeNow = 0;
    resetFrameTimer();
    for (uint32_t at : every100(0, 3000)) {
        fakeNow = at;
        frameRateTick();
    }
    ASSERT_FLOAT_EQ(averageFrameRate(), 10.0f);
    fakeNow = 3050;
    resetFrameTimer();
    EXPECT_FLOAT_EQ(averageFrameRate(), -1.0f);
    EXPECT_EQ(frame_rate::totalFrames(), 0u);
    EXPECT_EQ(frame_rate::wholeSeconds(), 0u);
    // The new first second begins at the reset, not at the old second's start.
    fakeNow = 4000;
    frameRateTick();
    EXPECT_EQ(frame_rate::wholeSeconds(), 0u);
    fakeNow = 4050;
    frameRateTick();
    EXPECT_EQ(frame_rate::wholeSeconds(), 1u);
    frame_rate::setClock(nullptr);
}

} // namespace
