/*
 * Checks how the FreeType renderer chooses a font, measures text and draws it into a bitmap with
 * one byte of coverage per pixel. The tests begin with DejaVu Sans at 20 pixels. The drawing tests
 * derive the expected positions from measured sizes and line heights, draw into a shared buffer
 * and then look up the bounds of the ink in it. Ink therefore describes the latest draw, and the
 * bitmap size must not change between the two.
 */
#include "platform/FreeTypeTextRenderer.h"
#include "tests/support/InkBounds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace platform;

namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FreeTypeText : public testing::Test {
protected:
    // The font file has to be installed at this path. When it is not, the fatal failure makes
    // gtest skip the test body.
    void SetUp() override { ASSERT_TRUE(renderer.setFont("DejaVu Sans", kDejaVu, 20)); }

    // A limit of 0 means no wrapping, so lines end only at newlines.
    TextSize measure(const std::u16string& text, int32_t limit = 0) {
        return renderer.measureText(text.data(), int32_t(text.size()), limit);
    }

    int32_t draw(const std::u16string& text, const TextRect& rect, TextAlign align, bool clip,
                 int32_t limit = 0) {
        // Resizes the buffer to the current width and height and blanks it, so no ink from an
        // earlier draw is left and a test may change the size in between.
        pixels.assign(size_t(width) * height, 0);
        return renderer.drawText(text.data(), int32_t(text.size()), limit, rect, align, clip,
                                 {pixels.data(), width, height});
    }

    Ink ink() const { return inkBounds(pixels.data(), width, height); }

    FreeTypeTextRenderer renderer;
    int32_t width = 300;
    int32_t height = 120;
    std::vector<uint8_t> pixels;
};

TEST_F(FreeTypeText, TheSameFaceAndSizeAreNotLoadedAgain) {
    EXPECT_EQ(renderer.faceLoads(), 1);
    EXPECT_EQ(renderer.currentFontFile(), kDejaVu);
    EXPECT_EQ(renderer.currentPixelSize(), 20);
    const int32_t small = renderer.lineHeight();

    EXPECT_TRUE(renderer.setFont("DejaVu Sans", kDejaVu, 20));
    EXPECT_EQ(renderer.faceLoads(), 1);
    // A new size keeps the open face.
    EXPECT_TRUE(renderer.setFont("DejaVu Sans", kDejaVu, 40));
    // The count of face loads is still 1 from SetUp, although the pixel size has changed.
    EXPECT_EQ(renderer.faceLoads(), 1);
    EXPECT_GT(renderer.lineHeight(), small);
    // Size 0 keeps the default height.
    EXPECT_TRUE(renderer.setFont("DejaVu Sans", kDejaVu, 0));
    EXPECT_EQ(renderer.currentPixelSize(), TextRenderer::kDefaultPixelSize);
}

TEST_F(FreeTypeText, FreeFacesStandForHelveticaAndArial) {
    for (const char* name : {"Helvetica", "Arial", "DejaVu Sans"}) {
        // With an empty file name setFont has to search by face name, and it must arrive at the
        // same file as findFaceFile.
        const std::string file = renderer.findFaceFile(name);
        EXPECT_TRUE(std::filesystem::exists(file)) << name << " -> " << file;
        EXPECT_TRUE(renderer.setFont(name, "", 12)) << name;
        EXPECT_EQ(renderer.currentFontFile(), file);
    }
}

TEST_F(FreeTypeText, AFaceThatCannotBeMadeFallsBackToTheDefaultAtTheRequestedSize) {
    struct Case {
        const char* face;
        const char* file;
    } cases[] = {{"No Such Face Anywhere", ""}, {"", ""}, {"Missing", "/nonexistent/Missing.ttf"}};
    // The false result only says that the requested face was not used: a fallback font is in
    // place, at the requested 17 pixels, and can measure text.
    for (const Case& c : cases) {
        EXPECT_FALSE(renderer.setFont(c.face, c.file, 17)) << c.face;
        EXPECT_FALSE(renderer.currentFontFile().empty()) << c.face;
        EXPECT_EQ(renderer.currentPixelSize(), 17) << c.face;
        EXPECT_GT(measure(u"Hi").width, 0) << c.face;
        // Asking again gives the same answer without reading anything.
        const int32_t loads = renderer.faceLoads();
        EXPECT_FALSE(renderer.setFont(c.face, c.file, 17)) << c.face;
        EXPECT_EQ(renderer.faceLoads(), loads) << c.face;
    }
}

TEST_F(FreeTypeText, MeasuresLinesAndWrapsWords) {
    const int32_t line = renderer.lineHeight();
    ASSERT_GT(line, 20); // ascender + descender exceed the em height for this face
    const TextSize hi = measure(u"Hi");
    const TextSize wide = measure(u"Wide word");
    EXPECT_EQ(hi.height, line);
    EXPECT_GT(wide.width, hi.width);

    // A carriage return with its newline counts as one break and adds no width. The widest line
    // decides the width whether it comes first or last.
    for (const char16_t* text : {u"Hi\nWide word", u"Wide word\r\nHi"}) {
        const TextSize both = measure(text);
        EXPECT_EQ(both.width, wide.width);
        EXPECT_EQ(both.height, 2 * line);
    }

    // Wrapped just short of the whole line: two lines, as wide as the wider word.
    const TextSize wrapped = measure(u"Wide word", wide.width - 1);
    EXPECT_EQ(wrapped.height, 2 * line);
    EXPECT_EQ(wrapped.width, std::max(measure(u"Wide").width, measure(u"word").width));
    // A line exactly as wide as the limit still fits; one pixel less, as above, makes it wrap.
    EXPECT_EQ(measure(u"Wide word", wide.width).height, line);
    // A word longer than the limit widens the text.
    const TextSize narrow = measure(u"Wide", 5);
    EXPECT_EQ(narrow.height, line);
    EXPECT_EQ(narrow.width, measure(u"Wide").width);

    EXPECT_EQ(measure(u"").width, 0);
    // Null text measures as nothing even though the length claims 4 characters.
    EXPECT_EQ(renderer.measureText(nullptr, 4, 0).height, 0);
}

TEST_F(FreeTypeText, LinesAreAlignedInsideTheRectangle) {
    const TextSize size = measure(u"Hi");
    // The rectangle is 200 pixels wide, from 50 to 250. If the text were 20 wide, it would start
    // at 50, 140 or 230.
    const TextRect rect{50, 10, 250, 10 + size.height};
    struct Case {
        TextAlign align;
        int32_t start;
    } cases[] = {{TextAlign::Left, 50},
                 {TextAlign::Centre, 50 + (200 - size.width) / 2},
                 {TextAlign::Right, 250 - size.width}};
    for (const Case& c : cases) {
        EXPECT_EQ(draw(u"Hi", rect, c.align, false), size.height);
        const Ink found = ink();
        // Glyphs sit on their advances, give or take the side bearings.
        EXPECT_NEAR(found.left, c.start, 3);
        // The right bound of the ink is the last inked column itself, hence the minus 1.
        EXPECT_NEAR(found.right, c.start + size.width - 1, 3);
        EXPECT_GE(found.top, rect.top);
        EXPECT_LT(found.bottom, rect.bottom);
    }
}

TEST_F(FreeTypeText, SecondLinesStartOneLineHeightLower) {
    const int32_t line = renderer.lineHeight();
    // The first line is empty but still counts in the returned height, and the "H" on the second
    // line must lie wholly below it.
    EXPECT_EQ(draw(u"\r\nH", {0, 0, 100, 2 * line}, TextAlign::Left, false), 2 * line);
    const Ink found = ink();
    EXPECT_GE(found.top, line);
    EXPECT_LT(found.bottom, 2 * line);
}

TEST_F(FreeTypeText, DrawingIsClippedToTheRectangleWhenAskedAndAlwaysToTheBitmap) {
    const int32_t line = renderer.lineHeight();
    // Half a line high, so the "H" has to reach past the bottom edge; the unclipped draw below
    // proves that it does.
    const TextRect rect{0, 0, 100, line / 2};
    draw(u"H", rect, TextAlign::Left, true);
    Ink found = ink();
    ASSERT_GE(found.top, 0);
    EXPECT_LT(found.bottom, line / 2);

    draw(u"H", rect, TextAlign::Left, false);
    EXPECT_GE(ink().bottom, line / 2);

    // Text hanging off every side of the bitmap: drawn where it overlaps and nowhere else.
    width = 8;
    height = 8;
    // Solid blocks leave no gaps between glyphs, so where the text overlaps the 8 by 8 bitmap the
    // ink must touch all four edges, columns and rows 0 to 7.
    const std::u16string text = u"\u2588\u2588\u2588\u2588\n\u2588\u2588\u2588\u2588"; // full blocks
    EXPECT_GT(draw(text, {-20, -line / 2, 60, 2 * line}, TextAlign::Left, false), 0);
    found = ink();
    EXPECT_EQ(found.left, 0);
    EXPECT_EQ(found.right, 7);
    EXPECT_EQ(found.top, 0);
    EXPECT_EQ(found.bottom, 7);
}

// Partial values come from glyph edges and 255 from their insides; a purely black and white
// rendering would fail the first check.
TEST_F(FreeTypeText, CoverageIsAntialiased) {
    draw(u"Wide word", {0, 0, width, height}, TextAlign::Left, false);
    bool partial = false, full = false;
    for (uint8_t value : pixels) {
        partial = partial || (value > 0 && value < 255);
        full = full || value == 255;
    }
    EXPECT_TRUE(partial);
    EXPECT_TRUE(full);
}

TEST_F(FreeTypeText, NothingToDrawGivesZero) {
    EXPECT_EQ(draw(u"", {0, 0, 100, 100}, TextAlign::Left, false), 0);
    // Uses the blank buffer that the draw above has just allocated, so that draw has to come
    // first.
    EXPECT_EQ(renderer.drawText(nullptr, 3, 0, {0, 0, 100, 100}, TextAlign::Left, false,
                                {pixels.data(), width, height}),
              0);
    // A bitmap without ink is reported with a left bound of -1.
    EXPECT_EQ(ink().left, -1);
}

} // namespace
