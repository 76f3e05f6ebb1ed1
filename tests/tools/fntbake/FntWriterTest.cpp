/*
 * Checks the text written for a small font built by hand, without baking a real face. The first
 * test fixes the whole output, the second removes the kerning pairs from the same font, and the
 * last tries to write files under names or to places that must be refused with a message.
 */
#include "tools/fntbake/FntWriter.h"

#include <gtest/gtest.h>

using tools::BakedFont;
using tools::FntWriter;

namespace {

// The glyph values are code, x, y, width, height, xoffset, yoffset and xadvance, in the order the
// text lists them. The first glyph is a space: no image, only an advance of 6.
BakedFont twoGlyphFont() {
    BakedFont font;
    font.face = "Test Face";
    font.size = 20;
    font.lineHeight = 23;
    font.base = 18;
    font.padding = {1, 2, 3, 4};
    font.spacing = 1;
    font.pageWidth = 32;
    font.pageHeight = 16;
    font.glyphs = {{32, 0, 0, 0, 0, 0, 0, 6}, {65, 1, 2, 13, 15, -1, 3, 12}};
    font.kernings = {{65, 86, -2}};
    // Four bytes per pixel of the 32 x 16 page, 2048 in all, and all of them transparent.
    font.pixels.assign(32 * 16 * 4, 0);
    return font;
}

TEST(FntWriterTest, WritesTheLinesAndKeysOfTheTextFormat) {
    EXPECT_EQ(
        FntWriter::toText(twoGlyphFont(), "test.png"),
        "info face=\"Test Face\" size=20 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
        "padding=1,2,3,4 spacing=1,1\n"
        "common lineHeight=23 base=18 scaleW=32 scaleH=16 pages=1 packed=0\n"
        "page id=0 file=\"test.png\"\n"
        "chars count=2\n"
        "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15\n"
        "char id=65 x=1 y=2 width=13 height=15 xoffset=-1 yoffset=3 xadvance=12 page=0 chnl=15\n"
        "kernings count=1\n"
        "kerning first=65 second=86 amount=-2\n");
}

TEST(FntWriterTest, LeavesOutTheKerningSectionWithoutPairs) {
    BakedFont font = twoGlyphFont();
    font.kernings.clear();
    // This search string matches both the count line and the pair lines.
    EXPECT_EQ(FntWriter::toText(font, "test.png").find("kerning"), std::string::npos);
}

TEST(FntWriterTest, RefusesNamesThatWouldBreakTheQuotedValues) {
    struct Case {
        const char* what;
        std::string face;
        std::string out;
    };
    const std::string dir = ::testing::TempDir();
    // The face and the page's file name are written between double quotes on a single line, so a
    // quote or a line break inside them would end the value early. The page name comes from the
    // output name, which is why a quote there matters too.
    const Case cases[] = {
        {"quote in the face", "Bad \"Face\"", dir + "fntwriter-a.fnt"},
        {"line break in the face", "Bad\nFace", dir + "fntwriter-b.fnt"},
        {"quote in the page name", "Face", dir + "fnt\"writer.fnt"},
        {"not a .fnt name", "Face", dir + "fntwriter.txt"},
        {"unwritable folder", "Face", "/nonexistent/folder/fntwriter.fnt"},
    };
    for (const Case& c : cases) {
        BakedFont font = twoGlyphFont();
        font.face = c.face;
        std::string error;
        EXPECT_FALSE(FntWriter::writeFiles(font, c.out, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

} // namespace
