/*
 * Bakes a real face in memory and checks the resulting page and metrics by rules that must hold
 * for any good bake, not against stored numbers. The tests start from the same printable ASCII
 * options and change what they need. They cover the placing of glyph rectangles on the page, the
 * offsets around the baseline, the effect of padding, characters the face lacks, and options that
 * must be refused with a message.
 */
#include "tools/fntbake/FontBaker.h"

#include "tests/tools/fntbake/DejaVuFace.h"
#include "tools/fntbake/GlyphPacker.h"

#include <gtest/gtest.h>

#include <algorithm>

using tools::BakedFont;
using tools::BakedGlyph;
using tools::BakeOptions;
using tools::FontBaker;

namespace {

// Gives 95 codes, 32 to 126. Padding and spacing keep the defaults of BakeOptions.
BakeOptions asciiOptions(int size) {
    BakeOptions options;
    options.fontPath = kDejaVuSans;
    options.pixelSize = size;
    for (uint32_t c = 32; c <= 126; ++c) {
        options.codes.push_back(c);
    }
    return options;
}

// The pointer goes into the font's own glyph list, so it holds only while that font lives and its
// list is unchanged. It is null when the code was not baked.
const BakedGlyph* findGlyph(const BakedFont& font, uint32_t code) {
    auto it = std::find_if(font.glyphs.begin(), font.glyphs.end(),
                           [code](const BakedGlyph& g) { return g.code == code; });
    return it == font.glyphs.end() ? nullptr : &*it;
}

// Pixels are stored row by row, four bytes each with alpha last. On a page 256 wide, the pixel (3,
// 2) has its alpha at (2 * 256 + 3) * 4 + 3 = 2063.
uint8_t alphaAt(const BakedFont& font, int x, int y) {
    return font.pixels[(static_cast<size_t>(y) * font.pageWidth + x) * 4 + 3];
}

TEST(FontBakerTest, GlyphRectsLieInsideThePageApartFromEachOtherAndHoldAllCoverage) {
    BakedFont font;
    std::string error;
    ASSERT_TRUE(FontBaker::bake(asciiOptions(24), font, error)) << error;
    ASSERT_EQ(font.glyphs.size(), 95u);
    ASSERT_EQ(font.pixels.size(), static_cast<size_t>(font.pageWidth) * font.pageHeight * 4);

    // One flag per page pixel. The first loop marks the pixels of each glyph and finds overlaps
    // when a pixel is already marked; the second then requires full transparency wherever no mark
    // was made, so a glyph image reaching out of its rectangle is noticed.
    std::vector<bool> covered(static_cast<size_t>(font.pageWidth) * font.pageHeight, false);
    for (const BakedGlyph& g : font.glyphs) {
        if (g.width == 0 || g.height == 0) {
            continue;
        }
        // These four checks must stop the test on failure, because the loops below use the
        // rectangle to index `covered` and would run outside it.
        ASSERT_GE(g.x, 0);
        ASSERT_GE(g.y, 0);
        ASSERT_LE(g.x + g.width, font.pageWidth) << "glyph " << g.code;
        ASSERT_LE(g.y + g.height, font.pageHeight) << "glyph " << g.code;
        for (int y = g.y; y < g.y + g.height; ++y) {
            for (int x = g.x; x < g.x + g.width; ++x) {
                const size_t at = static_cast<size_t>(y) * font.pageWidth + x;
                EXPECT_FALSE(covered[at]) << "glyph " << g.code << " overlaps another at " << x << "," << y;
                covered[at] = true;
            }
        }
    }
    for (int y = 0; y < font.pageHeight; ++y) {
        for (int x = 0; x < font.pageWidth; ++x) {
            if (!covered[static_cast<size_t>(y) * font.pageWidth + x]) {
                ASSERT_EQ(alphaAt(font, x, y), 0) << "coverage outside every glyph rect at " << x << "," << y;
            }
        }
    }
}

TEST(FontBakerTest, MetricsPlaceGlyphsOnTheBaselineMeasuredFromTheLineTop) {
    BakedFont font;
    std::string error;
    ASSERT_TRUE(FontBaker::bake(asciiOptions(24), font, error)) << error;
    EXPECT_EQ(font.face, "DejaVu Sans");
    // The line height depends on the face's own metrics, so it is only held to between 1 and 1.5
    // times the pixel size.
    EXPECT_GE(font.lineHeight, 24);
    EXPECT_LE(font.lineHeight, 36);
    EXPECT_GT(font.base, 0);
    EXPECT_LT(font.base, font.lineHeight);

    const BakedGlyph* a = findGlyph(font, 'A');
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->xadvance, 0);
    EXPECT_GT(a->width, 0);
    EXPECT_GT(a->yoffset, 0);
    // Offsets count downwards from the top of the line, so yoffset + height is the glyph's bottom
    // edge, and for an A that must be `base`, give or take a pixel.
    EXPECT_NEAR(a->yoffset + a->height, font.base, 1); // sits on the baseline
    const BakedGlyph* g = findGlyph(font, 'g');
    ASSERT_NE(g, nullptr);
    EXPECT_GT(g->yoffset + g->height, font.base + 2); // the descender goes below it
    EXPECT_LE(g->yoffset + g->height, font.lineHeight);
    const BakedGlyph* space = findGlyph(font, ' ');
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->width, 0);
    EXPECT_GT(space->xadvance, 0);

    // DejaVu Sans kerns A before V closer together.
    auto av = std::find_if(font.kernings.begin(), font.kernings.end(),
                           [](const tools::BakedKerning& k) { return k.first == 'A' && k.second == 'V'; });
    ASSERT_NE(av, font.kernings.end());
    EXPECT_LT(av->amount, 0);
}

TEST(FontBakerTest, PaddingWidensRectsAndShiftsOffsetsByTheSameAmount) {
    BakedFont plain;
    BakedFont padded;
    std::string error;
    ASSERT_TRUE(FontBaker::bake(asciiOptions(24), plain, error)) << error;
    BakeOptions options = asciiOptions(24);
    options.padding = {2, 3, 4, 5}; // top, right, bottom, left
    ASSERT_TRUE(FontBaker::bake(options, padded, error)) << error;

    const BakedGlyph* p = findGlyph(plain, 'Q');
    const BakedGlyph* q = findGlyph(padded, 'Q');
    ASSERT_TRUE(p && q);
    // Left and right padding widen the rectangle, and top and bottom make it taller. The offsets
    // move back by the left and top padding so that the visible shape stays where it was: with
    // xoffset 1 and width 20, the padded glyph has xoffset -4 and width 28, and its image still
    // starts at -4 + 5 = 1. The advance must not change, or padding would spread the text.
    EXPECT_EQ(q->width, p->width + 5 + 3);
    EXPECT_EQ(q->height, p->height + 2 + 4);
    EXPECT_EQ(q->xoffset, p->xoffset - 5);
    EXPECT_EQ(q->yoffset, p->yoffset - 2);
    EXPECT_EQ(q->xadvance, p->xadvance);
    // The padding stays transparent: the image starts `left` pixels in.
    for (int y = q->y; y < q->y + q->height; ++y) {
        for (int x = q->x; x < q->x + 5; ++x) {
            EXPECT_EQ(alphaAt(padded, x, y), 0);
        }
    }
}

TEST(FontBakerTest, LeavesOutCharactersTheFaceLacks) {
    BakeOptions options = asciiOptions(16);
    options.codes = {'A', 0x4E00}; // DejaVu Sans has no CJK ideographs
    BakedFont font;
    std::string error;
    ASSERT_TRUE(FontBaker::bake(options, font, error)) << error;
    ASSERT_EQ(font.glyphs.size(), 1u);
    EXPECT_EQ(font.glyphs[0].code, 'A');
    // A lacking character does not fail the bake while others remain; it is reported in `missing`.
    // The refusal test below covers the case where none remain.
    EXPECT_EQ(font.missing, std::vector<uint32_t>{0x4E00});
}

TEST(FontBakerTest, RefusesBadOptionsAndMissingFonts) {
    struct Case {
        const char* what;
        BakeOptions options;
    };
    // Each case takes the ASCII options and spoils a single setting, so a refusal can be put down
    // to that setting.
    std::vector<Case> cases;
    cases.push_back({"missing font", asciiOptions(24)});
    cases.back().options.fontPath = "/nonexistent/font.ttf";
    cases.push_back({"not a font", asciiOptions(24)});
    // This file exists but is a shell script, so the refusal has to come from its content and not
    // from a failed search for the file.
    cases.back().options.fontPath = QUILLOW_FIXTURES "/fonts/baked/make.sh";
    cases.push_back({"size 0", asciiOptions(0)});
    cases.push_back({"size too large", asciiOptions(FontBaker::kMaxPixelSize + 1)});
    cases.push_back({"no characters", asciiOptions(24)});
    cases.back().options.codes.clear();
    cases.push_back({"only missing characters", asciiOptions(24)});
    cases.back().options.codes = {0x4E00};
    cases.push_back({"negative padding", asciiOptions(24)});
    cases.back().options.padding.left = -1;
    cases.push_back({"negative spacing", asciiOptions(24)});
    cases.back().options.spacing = -1;
    for (const Case& c : cases) {
        BakedFont font;
        std::string error;
        EXPECT_FALSE(FontBaker::bake(c.options, font, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

} // namespace
