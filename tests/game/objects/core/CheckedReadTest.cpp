#include "game/objects/core/CheckedRead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using q::CheckedRead;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Each read on one value: whether the buffer is left failed, and the value handed on (a failed
// read hands on the nearest value in range, 0 for one that is no number).
TEST(CheckedReadTest, EachFieldsRange) {
    struct Case {
        const char* read;
        float (*take)(ByteBuffer&);
        float stored;
        bool fails;
        float handed;
    } cases[] = {
        {"coordinate", CheckedRead::coordinate, -999999.0f, false, -999999.0f},
        {"coordinate", CheckedRead::coordinate, -1.7e38f, true, -1.0e6f},
        {"coordinate", CheckedRead::coordinate, nan, true, 0.0f},
        {"coordinate", CheckedRead::coordinate, inf, true, 1.0e6f},
        {"value", CheckedRead::value, -3.0e8f, false, -3.0e8f},
        {"value", CheckedRead::value, 1.0e30f, true, 1.0e9f},
        {"value", CheckedRead::value, -inf, true, -1.0e9f},
        {"nonNegative", CheckedRead::nonNegative, 0.0f, false, 0.0f},
        {"nonNegative", CheckedRead::nonNegative, -0.0f, false, 0.0f},
        {"nonNegative", CheckedRead::nonNegative, -1.0e-30f, true, 0.0f},
        {"nonNegative", CheckedRead::nonNegative, nan, true, 0.0f},
        {"density", CheckedRead::density, 0.0f, false, 0.0f},
        {"density", CheckedRead::density, 1.0e-3f, false, 1.0e-3f},
        {"density", CheckedRead::density, 1.43e-37f, true, 1.0e-3f},
        {"density", CheckedRead::density, -2.0f, true, 0.0f},
        {"scale", CheckedRead::scale, 2.5f, false, 2.5f},
        {"scale", CheckedRead::scale, 1.0e30f, true, 100.0f},
        {"scale", CheckedRead::scale, -1.0f, true, 0.0f},
    };
    for (const Case& c : cases) {
        ByteBuffer buffer;
        buffer.appendFloat(c.stored);
        EXPECT_EQ(c.take(buffer), c.handed) << c.read << " " << c.stored;
        EXPECT_EQ(buffer.failed(), c.fails) << c.read << " " << c.stored;
    }
}

// Tick counts stay short enough that a tick plus two of them cannot overflow.
TEST(CheckedReadTest, TickCounts) {
    struct Case {
        int32_t (*take)(ByteBuffer&);
        int32_t stored;
        bool fails;
        int32_t handed;
    } cases[] = {
        {CheckedRead::interval, 0, false, 0},
        {CheckedRead::interval, CheckedRead::longestInterval, false, CheckedRead::longestInterval},
        {CheckedRead::interval, std::numeric_limits<int32_t>::max() - 5, true, CheckedRead::longestInterval},
        {CheckedRead::interval, -1, true, 0},
        {CheckedRead::tickOffset, -40, false, -40},
        {CheckedRead::tickOffset, std::numeric_limits<int32_t>::min(), true, -CheckedRead::longestInterval},
    };
    for (const Case& c : cases) {
        ByteBuffer buffer;
        buffer.appendInt(c.stored);
        EXPECT_EQ(c.take(buffer), c.handed) << c.stored;
        EXPECT_EQ(buffer.failed(), c.fails) << c.stored;
    }
}

// A read past the end stays a failed read; a failed check stays failed through the reads after it.
TEST(CheckedReadTest, AFailureStaysForTheRecordsOneCheck) {
    ByteBuffer buffer;
    buffer.appendFloat(nan);
    buffer.appendFloat(4.0f);
    EXPECT_EQ(CheckedRead::coordinate(buffer), 0.0f);
    EXPECT_EQ(CheckedRead::coordinate(buffer), 4.0f);
    EXPECT_TRUE(buffer.failed());

    ByteBuffer empty;
    EXPECT_EQ(CheckedRead::value(empty), 0.0f);
    EXPECT_TRUE(empty.failed());
}

} // namespace
