#include "platform/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::TextLayout;
using platform::TextLine;

namespace {

// Every character is 10 pixels wide.
int32_t tenPixels(char32_t) {
    return 10;
}

std::vector<std::u32string> lineTexts(const std::u32string& text, int32_t limit) {
    std::vector<std::u32string> out;
    for (const TextLine& line : TextLayout::breakLines(text, limit, tenPixels))
        out.push_back(text.substr(size_t(line.begin), size_t(line.end - line.begin)));
    return out;
}

TEST(TextLayoutTest, LinesBreakAtNewlinesAndWordsAtTheLimit) {
    struct Case {
        const char32_t* text;
        int32_t limit;
        std::vector<std::u32string> lines;
    } cases[] = {
        {U"ab\r\ncd\nef", 0, {U"ab", U"cd", U"ef"}},
        {U"ab\n\ncd", 0, {U"ab", U"", U"cd"}},
        {U"ab\n", 0, {U"ab", U""}},
        {U"aa bb cc", 0, {U"aa bb cc"}},
        // "aa bb" is exactly 50 wide and fits; the space before "cc" is dropped at the break
        {U"aa bb cc", 50, {U"aa bb", U"cc"}},
        {U"aa bb cc", 49, {U"aa", U"bb", U"cc"}},
        // a word longer than the limit keeps a line of its own and is not split
        {U"abcdefgh ij", 50, {U"abcdefgh", U"ij"}},
        {U"ij abcdefgh", 50, {U"ij", U"abcdefgh"}},
        // wrapping restarts after each newline; the run of spaces at a break goes
        {U"aaa    bbb\r\nc d", 50, {U"aaa", U"bbb", U"c d"}},
        {U"", 50, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineTexts(c.text, c.limit), c.lines) << "limit " << c.limit;
}

TEST(TextLayoutTest, LineWidthsLeaveOutTheSpacesOfABreak) {
    std::vector<TextLine> lines = TextLayout::breakLines(U"abcdefgh ij  k", 50, tenPixels);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].width, 80); // wider than the limit
    EXPECT_EQ(lines[1].width, 50); // "ij  k"
}

TEST(TextLayoutTest, DecodesSurrogatePairsAndReplacesLoneSurrogates) {
    const char16_t text[] = {u'a', 0xD83D, 0xDE00, 0xDC00, u'b', 0xD800};
    EXPECT_EQ(TextLayout::decode(text, 6), (std::u32string{U'a', 0x1F600, 0xFFFD, U'b', 0xFFFD}));
    EXPECT_EQ(TextLayout::decode(nullptr, 3), U"");
}

} // namespace
