/*
 * Checks how lists of code ranges and UTF-8 text are turned into character codes. Both parsers put
 * codes in a vector and return whether they accepted the input, with a message when they did not.
 * The tests sort the result and remove its duplicates before comparing, so they do not depend on
 * the order in which codes were added.
 */
#include "tools/fntbake/CharacterCodes.h"

#include <gtest/gtest.h>

using tools::CharacterCodes;

namespace {

struct RangeCase {
    const char* ranges;
    std::vector<uint32_t> codes; // empty: the list is refused
};

// GoogleTest finds this function by argument lookup, so it must stay in the namespace of
// RangeCase. Failures then show the range text instead of a dump of the struct.
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << '"' << c.ranges << '"';
}

class CharacterCodesRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(CharacterCodesRangeTest, ParsesOrRefuses) {
    const RangeCase& c = GetParam();
    std::vector<uint32_t> codes;
    std::string error;
    const bool ok = CharacterCodes::addRanges(c.ranges, codes, error);
    if (c.codes.empty()) {
        EXPECT_FALSE(ok) << c.ranges;
        EXPECT_FALSE(error.empty());
    } else {
        ASSERT_TRUE(ok) << c.ranges << ": " << error;
        // Overlaps collapse here: "67,65-66,66" names 66 twice and still ends as 65, 66, 67.
        CharacterCodes::sortUnique(codes);
        EXPECT_EQ(codes, c.codes);
    }
}

// Both ends of a range are included, in decimal or in hex after 0x. A range across the surrogates
// keeps what lies around them, but a surrogate alone is refused.
INSTANTIATE_TEST_SUITE_P(Specs, CharacterCodesRangeTest,
                         ::testing::Values(RangeCase{"65", {65}}, RangeCase{"0x41-0x43", {65, 66, 67}},
                                           RangeCase{"67,65-66,66", {65, 66, 67}},
                                           RangeCase{"0xD7FF-0xE000",
                                                     {0xD7FF, 0xE000}}, // surrogates left out
                                           RangeCase{"", {}}, RangeCase{"66-65", {}}, RangeCase{"A", {}},
                                           RangeCase{"32-", {}}, RangeCase{"32,,33", {}}, RangeCase{"0x", {}},
                                           RangeCase{"-5", {}}, RangeCase{"0xD800", {}}, // a lone surrogate
                                           RangeCase{"0xFFFF-0x10000", {}}, // past what labels can look up
                                           RangeCase{"99999999999999999999", {}}));

TEST(CharacterCodesUtf8Test, DecodesWellFormedText) {
    std::vector<uint32_t> codes;
    std::string error;
    // The literal is split because a and b are hex digits and would be read as part of the escape
    // before them. The second b checks that duplicates are removed.
    ASSERT_TRUE(CharacterCodes::addUtf8("b\xC3\xA9\xE2\x82\xAC"
                                        "ab",
                                        codes, error))
        << error; // b é € a b
    CharacterCodes::sortUnique(codes);
    EXPECT_EQ(codes, (std::vector<uint32_t>{'a', 'b', 0xE9, 0x20AC}));
}

TEST(CharacterCodesUtf8Test, RefusesIllFormedTextAndCodesPastFFFF) {
    // The last text is well-formed UTF-8 and is refused only because its code is above 0xFFFF.
    for (const char* text : {"\xC0\x80",          // overlong NUL
                             "\xED\xA0\x80",      // encoded surrogate
                             "\xE2\x82",          // cut short
                             "\x80",              // stray continuation byte
                             "\xF0\x9F\x98\x80"}) // U+1F600
    {
        std::vector<uint32_t> codes;
        std::string error;
        EXPECT_FALSE(CharacterCodes::addUtf8(text, codes, error))
            << testing::PrintToString(std::string(text));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
