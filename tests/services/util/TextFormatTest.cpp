/*
 * Checks the text helpers for formatting, times, dates, UTF-8 and number parsing, mostly through
 * tables of input and expected output. The date test depends on the process's time zone, so it
 * fixes that first. Several tests preset output variables to odd values, which shows whether a
 * helper wrote to them.
 */
#include "services/util/TextFormat.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>

namespace {

TEST(TextFormatTest, FormatStringHasNoLengthLimit) {
    EXPECT_EQ(formatString("%s-%d", "level", 12), "level-12");
    EXPECT_EQ(formatString("%s", ""), "");
    const std::string name(300000, 'n'); // as long as a level name read from a file can be
    std::string text = formatString("[%s]", name.c_str());
    EXPECT_EQ(text, "[" + name + "]");
}

TEST(TextFormatTest, Times) {
    struct Case {
        uint32_t hundredths;
        bool withUnits, withHours;
        const char* text;
    };
    // 6123 hundredths are 61.23 s, so 1:01.23; 372345 are 3723.45 s, which is one hour, two
    // minutes and 3.45 s.
    const Case cases[] = {
        {360000, true, false, "0m:00.00s"}, // whole hours are not shown without hours
        {360000, true, true, "1h:00m:00.00s"}, {6123, false, false, "1:01.23"},
        {372345, false, true, "1:02:03.45"},   {0, false, false, "0:00.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatTime(c.hundredths, c.withUnits, c.withHours), c.text) << c.hundredths;
    EXPECT_EQ(formatTimeMs(3723004), "1:02:03.004");
    // 90061001 ms are 25 h, 1 min, 1 s and 1 ms: hours run on past 24 instead of turning into
    // days.
    EXPECT_EQ(formatTimeMs(90061001), "25:01:01.001");
}

TEST(TextFormatTest, DatesRoundTripAndBadTextsGiveTheFallback) {
    ScopedEnv utc("TZ", "UTC");
    // The C library takes up a changed TZ here, so this must follow the line that sets it and
    // precede the conversions.
    tzset();
    const int64_t may12 = 1399902300; // 2014-05-12 13:45:00 UTC
    EXPECT_EQ(formatDateTime(may12), "2014-05-12 / 13:45");
    EXPECT_EQ(parseDateTime("2014-05-12 / 13:45", -1), may12);
    std::tm fields{};
    ASSERT_TRUE(parseDateTimeFields("2014-05-12 / 13:45", fields));
    // std::tm counts years from 1900 and months from 0, so May 2014 is 114 and 4.
    EXPECT_EQ(fields.tm_year, 114);
    EXPECT_EQ(fields.tm_mon, 4);
    EXPECT_EQ(fields.tm_mday, 12);
    EXPECT_EQ(fields.tm_hour, 13);
    EXPECT_EQ(fields.tm_min, 45);

    for (const char* bad : {"", "2014", "2014-05-12 / 13:4", "2014-05-12 / 1x:45", "abcd-ef-gh / ij:kl"}) {
        // An exact-size heap copy: a read past the text would reach AddressSanitizer.
        std::string text(bad);
        text.shrink_to_fit();
        EXPECT_EQ(parseDateTime(text, -7), -7) << bad;
        std::tm untouched{};
        // The preset year shows that a refused text does not overwrite the caller's field.
        untouched.tm_year = 99;
        EXPECT_FALSE(parseDateTimeFields(text, untouched)) << bad;
        EXPECT_EQ(untouched.tm_year, 99);
    }
    tzset();
}

TEST(TextFormatTest, SmallTextHelpers) {
    std::string upper = "abz-AZ \xC3\xA9";
    toUpperCase(upper);
    EXPECT_EQ(upper, "ABZ-AZ \xC3\xA9"); // only ASCII letters change

    struct LineCase {
        std::string in, out;
    };
    // Only the pair \r\n becomes \n, in a single pass: in \r\r\n the second \r goes, and the \r\n
    // that remains is not reduced again.
    for (const LineCase& c :
         {LineCase{"a\r\nb\r\n", "a\nb\n"}, LineCase{"a\rb\n\r", "a\rb\n\r"}, LineCase{"\r\r\n", "\r\n"}}) {
        std::string text = c.in;
        normalizeLineEnds(text);
        EXPECT_EQ(text, c.out);
    }

    // The literal is split because a hex escape takes in every hex digit after it, and the letter
    // b is one.
    EXPECT_EQ(utf8Length("a\xE2\x99\xA5"
                         "b"),
              3); // one three-byte character and two letters
    EXPECT_EQ(utf8Length(""), 0);
    EXPECT_EQ(intToString(-42), "-42");
    // 1.0e12 ms after the Unix epoch falls in 2001, so a clock that returned seconds would fail
    // here.
    EXPECT_GT(nowMilliseconds(), 1.0e12);
}

TEST(TextFormatTest, ParseDecimal) {
    struct Case {
        std::string text;
        float value;
        int consumed;
    };
    const Case cases[] = {
        {"12.5", 12.5f, 4}, {"-0.25", -0.25f, 5}, {"1.2.3", 1.2f, 3}, {"7a", 7.0f, 1},
        {"-", -0.0f, 1},    {".5", 0.5f, 2},      {"", 0.0f, 0},
    };
    for (const Case& c : cases) {
        int consumed = -1;
        float value = parseDecimal(static_cast<int>(c.text.size()), c.text.data(), &consumed);
        EXPECT_FLOAT_EQ(value, c.value) << c.text;
        // Negative and positive zero compare equal as floats, so the sign of the "-" case needs
        // its own check.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
}

} // namespace
