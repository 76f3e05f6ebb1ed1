/*
 * Checks how the bitmap DC places text in a bitmap and hands it out as white pixels with coverage
 * as alpha. Most tests run on a fake renderer that returns a chosen measure and records its calls,
 * so the expected rectangles can be worked out by hand. drawText measures the text, computes the
 * layout rectangle, has the renderer draw into it and writes the final size back through its
 * arguments, after which copyRGBA expands the coverage. The last test uses FreeType to check font
 * loading and real wrapping.
 */
#include "engine/scene/textures/BitmapDC.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/textures/Image.h"
#include "platform/FakeTextRenderer.h"
#include "platform/FreeTypeTextRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace engine;
using platform::FakeTextRenderer;
using platform::TextAlign;

namespace {

const char* const kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A bitmap DC over a fake renderer whose texts measure 60 × 20 unless a case says otherwise.
class BitmapDCWithFake : public testing::Test {
protected:
    BitmapDCWithFake() {
        auto renderer = std::make_unique<FakeTextRenderer>();
        // The DC takes ownership of the renderer, so the plain pointer is fetched before the move
        // and stays valid as long as dc lives.
        fake = renderer.get();
        fake->measured = {60, 20};
        dc = std::make_unique<BitmapDC>(std::move(renderer));
    }

    FakeTextRenderer* fake = nullptr;
    std::unique_ptr<BitmapDC> dc;
};

TEST_F(BitmapDCWithFake, LayoutRectangleFollowsTheRequestedSizeAndAlignment) {
    struct Case {
        const char* what;
        // A width of 0 fits the bitmap to the text and ignores the height; a height of 0 takes the
        // measured height. The high hex digit of align is vertical (1 top, 3 centre, 2 bottom),
        // the low one horizontal (1 left, 3 centre, 2 right).
        int width, height, align;
        int measuredWidth, measuredHeight;
        // Right and bottom are exclusive. Centring 60 in 200 gives (200 - 60) / 2 = 70, so 70 to
        // 130; in 201 the half of 141 is rounded down to 70 again. Bottom alignment of 20 in 100
        // gives 80 to 100.
        platform::TextRect rect;
        // Set when the requested height is below the measured one. The rectangle then starts at 0
        // whatever the vertical alignment and ends at the request, so 20 high text in 10 gives 0
        // to 10. Text that is too wide does not set it: 60 in 50 keeps the rectangle 0 to 60.
        bool clip;
        int finalWidth, finalHeight;
        // Aligns the lines within the rectangle and follows the low digit of align even when the
        // rectangle itself has no room to move, as with width 0 and 0x33.
        TextAlign lineAlign;
    } cases[] = {
        {"width 0 fits the text", 0, 0, 0x11, 60, 20, {0, 0, 60, 20}, false, 60, 20, TextAlign::Left},
        {"width 0 ignores the height", 0, 50, 0x33, 60, 20, {0, 0, 60, 20}, false, 60, 20, TextAlign::Centre},
        {"centre", 200, 0, 0x13, 60, 20, {70, 0, 130, 20}, false, 200, 20, TextAlign::Centre},
        {"centre, odd difference", 201, 0, 0x13, 60, 20, {70, 0, 130, 20}, false, 201, 20, TextAlign::Centre},
        {"right", 200, 0, 0x12, 60, 20, {140, 0, 200, 20}, false, 200, 20, TextAlign::Right},
        {"left", 200, 0, 0x11, 60, 20, {0, 0, 60, 20}, false, 200, 20, TextAlign::Left},
        {"text wider than the request", 50, 0, 0x12, 60, 20, {0, 0, 60, 20}, false, 50, 20, TextAlign::Right},
        {"top", 200, 100, 0x13, 60, 20, {70, 0, 130, 20}, false, 200, 100, TextAlign::Centre},
        {"vertical centre", 200, 100, 0x33, 60, 20, {70, 40, 130, 60}, false, 200, 100, TextAlign::Centre},
        {"vertical centre, odd", 200, 101, 0x31, 60, 20, {0, 40, 60, 60}, false, 200, 101, TextAlign::Left},
        {"bottom", 200, 100, 0x22, 60, 20, {140, 80, 200, 100}, false, 200, 100, TextAlign::Right},
        {"exact height", 200, 20, 0x23, 60, 20, {70, 0, 130, 20}, false, 200, 20, TextAlign::Centre},
        {"lower than the text clips",
         200,
         10,
         0x23,
         60,
         20,
         {70, 0, 130, 10},
         true,
         200,
         10,
         TextAlign::Centre},
        {"lower, two lines", 100, 30, 0x33, 80, 40, {10, 0, 90, 30}, true, 100, 30, TextAlign::Centre},
    };
    for (const Case& c : cases) {
        fake->measured = {c.measuredWidth, c.measuredHeight};
        // The recorded draws pile up across cases, and the check below expects exactly one.
        fake->draws.clear();
        // drawText overwrites both arguments with the final size, so it works on copies and the
        // case keeps its request.
        int width = c.width, height = c.height;
        // The result is the full measured height even when the text is clipped: 20 for a bitmap
        // only 10 high.
        EXPECT_EQ(dc->drawText("Hi", width, height, c.align), c.measuredHeight) << c.what;
        EXPECT_EQ(width, c.finalWidth) << c.what;
        EXPECT_EQ(height, c.finalHeight) << c.what;
        EXPECT_EQ(dc->getBitmapWidth(), c.finalWidth) << c.what;
        EXPECT_EQ(dc->getBitmapHeight(), c.finalHeight) << c.what;
        ASSERT_EQ(fake->draws.size(), 1u) << c.what;
        const FakeTextRenderer::DrawCall& draw = fake->draws[0];
        EXPECT_EQ(draw.text, u"Hi") << c.what;
        EXPECT_EQ(draw.rect.left, c.rect.left) << c.what;
        EXPECT_EQ(draw.rect.top, c.rect.top) << c.what;
        EXPECT_EQ(draw.rect.right, c.rect.right) << c.what;
        EXPECT_EQ(draw.rect.bottom, c.rect.bottom) << c.what;
        EXPECT_EQ(draw.clip, c.clip) << c.what;
        EXPECT_EQ(draw.align, c.lineAlign) << c.what;
        EXPECT_EQ(draw.bitmapWidth, c.finalWidth) << c.what;
        EXPECT_EQ(draw.bitmapHeight, c.finalHeight) << c.what;
        // Measuring and drawing wrap at the same width: the request, or none.
        EXPECT_EQ(fake->measureLimits.back(), c.width > 0 ? c.width : 0) << c.what;
        EXPECT_EQ(draw.widthLimit, c.width > 0 ? c.width : 0) << c.what;
    }
}

TEST_F(BitmapDCWithFake, PixelsAreWhiteWithCoverageAsAlpha) {
    // A value other than 0 and 255 shows that alpha is copied from the coverage and not merely
    // switched on or off.
    fake->coverage = 77;
    int width = 200, height = 0;
    ASSERT_GT(dc->drawText("Hi", width, height, 0x13), 0);
    // The buffer can be sized only after drawText has turned height 0 into 20. Filling it with 1
    // makes any byte that copyRGBA leaves untouched fail the checks.
    std::vector<unsigned char> rgba(size_t(width) * height * 4, 1);
    dc->copyRGBA(rgba.data());
    // Columns on both sides of each edge: the centred text covers 70 to 129, so 69 and 130 must be
    // clear. Row 5 lies inside the 20 rows of text.
    for (int x : {0, 69, 70, 129, 130, 199}) {
        const unsigned char* pixel = &rgba[size_t(5 * width + x) * 4];
        const int alpha = x >= 70 && x < 130 ? 77 : 0; // the fake fills the layout rectangle
        EXPECT_EQ(pixel[0], 255) << x;
        EXPECT_EQ(pixel[1], 255) << x;
        EXPECT_EQ(pixel[2], 255) << x;
        EXPECT_EQ(pixel[3], alpha) << x;
    }
}

TEST_F(BitmapDCWithFake, NothingIsDrawnWithoutTextOrArea) {
    struct Case {
        const char* what;
        const char* text;
        int width, height;
        // Where the measure is 60 × 20 the result 0 must come from the text or the requested size,
        // because the renderer would report something to draw.
        platform::TextSize measured;
    } cases[] = {
        {"null text", nullptr, 100, 100, {60, 20}},
        {"not UTF-8", "\xC3\x28", 100, 100, {60, 20}},
        {"empty text", "", 100, 100, {0, 0}},
        {"empty text fitted", "", 0, 0, {0, 0}},
        {"a zero-width measure", "\n", 0, 0, {0, 20}},
        {"wider than any image", "Hi", int(Image::getMaxSide()) + 1, 10, {60, 20}},
        {"taller than any image", "Hi", 10, int(Image::getMaxSide()) + 1, {60, 20}},
    };
    for (const Case& c : cases) {
        fake->measured = c.measured;
        int width = c.width, height = c.height;
        EXPECT_EQ(dc->drawText(c.text, width, height, 0x11), 0) << c.what;
    }
    // Still empty after all the cases, so none of them left anything drawn.
    EXPECT_TRUE(dc->getCoverage().empty());
}

TEST_F(BitmapDCWithFake, FontNamesBecomeFaceNamesOrFontFiles) {
    FileUtils::instance()->addSearchPath(kDejaVuFolder);
    struct Case {
        const char* name;
        const char* face;
        // Stays empty for a name without a font file ending, which loses its folder and is passed
        // on as a face name. With the ending, in either letter case, the face is the bare file
        // name and this is the resolved path.
        std::string file;
    } cases[] = {
        {"Arial", "Arial", ""},
        {"fonts/Marker Felt", "Marker Felt", ""},
        {"fonts/", "", ""},
        {nullptr, "", ""},
        {kDejaVu, "DejaVuSans", kDejaVu},
        // resolved through the search paths
        {"DejaVuSans.ttf", "DejaVuSans", kDejaVu},
        // not found: the name as given
        {"fonts/Face Name.TTF", "Face Name", "fonts/Face Name.TTF"},
    };
    for (const Case& c : cases) {
        fake->fontCalls.clear();
        EXPECT_TRUE(dc->setFont(c.name, 18));
        ASSERT_EQ(fake->fontCalls.size(), 1u);
        EXPECT_EQ(fake->fontCalls[0].faceName, c.face) << (c.name ? c.name : "null");
        EXPECT_EQ(fake->fontCalls[0].fontFile, c.file) << (c.name ? c.name : "null");
        EXPECT_EQ(fake->fontCalls[0].pixelSize, 18);
    }
    // FileUtils is shared by the whole process, so both the path and the cached lookups have to
    // go, or later tests could still resolve DejaVuSans.ttf.
    FileUtils::instance()->removeSearchPath(kDejaVuFolder);
    FileUtils::instance()->purgeCachedEntries();
}

TEST(BitmapDCWithFreeType, AFontFileNameLoadsThatFileOnce) {
    auto renderer = std::make_unique<platform::FreeTypeTextRenderer>();
    platform::FreeTypeTextRenderer* freeType = renderer.get();
    BitmapDC dc(std::move(renderer));
    ASSERT_TRUE(dc.setFont(kDejaVu, 24));
    EXPECT_EQ(freeType->currentFontFile(), kDejaVu);
    EXPECT_EQ(freeType->currentPixelSize(), 24);
    EXPECT_EQ(freeType->faceLoads(), 1);
    EXPECT_TRUE(dc.setFont(kDejaVu, 24));
    // Asking for the same file and size again keeps the loaded face, so the count stays at 1.
    EXPECT_EQ(freeType->faceLoads(), 1);

    // Wrapping at a width: the measure of two words against a limit between one and both.
    const std::u16string words = u"Wide word";
    const platform::TextSize whole = dc.measureText(words.data(), int(words.size()), 0);
    // One pixel less than the full width no longer holds both words, so the text breaks at the
    // space into two lines.
    const platform::TextSize wrapped = dc.measureText(words.data(), int(words.size()), whole.width - 1);
    EXPECT_EQ(wrapped.height, 2 * whole.height);
    EXPECT_LT(wrapped.width, whole.width);
    // The request has a width but height 0, so drawText wraps at that width and reports the height
    // of both lines through the argument.
    int width = whole.width - 1, height = 0;
    EXPECT_EQ(dc.drawText("Wide word", width, height, 0x11), 2 * whole.height);
    EXPECT_EQ(height, 2 * whole.height);
}

} // namespace
