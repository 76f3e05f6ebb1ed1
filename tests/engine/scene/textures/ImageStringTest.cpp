/*
 * Checks images made from strings with the shared FreeType renderer. Expected sizes and positions
 * are not fixed numbers but come from measuring the same text in the same font through the shared
 * bitmap DC, and are then compared with the image's size, its bytes or the bounds of its visible
 * pixels. Further tests cover clipping, line breaks, the fallback for unknown fonts and the inputs
 * that must fail.
 */
#include "engine/core/base/EngineLog.h"
#include "engine/scene/textures/BitmapDC.h"
#include "engine/scene/textures/Image.h"
#include "platform/FreeTypeTextRenderer.h"
#include "tests/support/InkBounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

const char* const kStringFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

Ink inkOf(const Image& image) {
    // Four bytes per pixel, with ink judged by byte 3, the alpha. The colour bytes are 255
    // everywhere and would show no difference between text and background.
    return inkBounds(image.getData(), image.getWidth(), image.getHeight(), 4, 3);
}

// The size the shared renderer measures for a text in a font.
platform::TextSize measured(const char* font, int size, const std::u16string& text, int limit = 0) {
    BitmapDC* dc = BitmapDC::sharedBitmapDC();
    // A fatal assertion cannot be used in a function that returns a value. The font chosen here
    // stays set on the shared DC after the call.
    EXPECT_TRUE(dc->setFont(font, size));
    return dc->measureText(text.data(), int(text.size()), limit);
}

class ImageString : public testing::Test {
protected:
    void SetUp() override { image = new Image(); }
    // Images are reference counted, so the fixture gives up its reference instead of deleting the
    // object.
    void TearDown() override { image->release(); }
    Image* image = nullptr;
};

TEST_F(ImageString, WidthZeroGivesAnImageOfTheMeasuredSize) {
    const platform::TextSize size = measured(kStringFont, 24, u"Hi");
    ASSERT_TRUE(image->initWithString("Hi", 0, 0, 0x11, kStringFont, 24));
    EXPECT_EQ(image->getWidth(), size.width);
    EXPECT_EQ(image->getHeight(), size.height);
}

TEST_F(ImageString, PixelsAreWhiteWithCoverageAsAlphaAndNotPremultiplied) {
    ASSERT_TRUE(image->initWithString("Wide word", 0, 0, 0x11, "Helvetica", 20));
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_FALSE(image->isPremultiplied());
    EXPECT_EQ(image->getBitsPerComponent(), 8);
    // The rows follow each other without padding, so the length is exactly width × height × 4.
    ASSERT_EQ(image->getDataLength(), size_t(image->getWidth()) * image->getHeight() * 4);
    int clear = 0, partial = 0, full = 0;
    const unsigned char* data = image->getData();
    for (size_t i = 0; i < image->getDataLength(); i += 4) {
        ASSERT_EQ(data[i], 255);
        ASSERT_EQ(data[i + 1], 255);
        ASSERT_EQ(data[i + 2], 255);
        // Each comparison adds 0 or 1, and every pixel falls into exactly one of the three counts.
        clear += data[i + 3] == 0;
        partial += data[i + 3] > 0 && data[i + 3] < 255;
        full += data[i + 3] == 255;
    }
    EXPECT_GT(clear, 0);
    EXPECT_GT(partial, 0); // antialiased edges
    EXPECT_GT(full, 0);
}

TEST_F(ImageString, TextIsPlacedByTheAlignmentInsideTheRequestedSize) {
    const platform::TextSize size = measured(kStringFont, 20, u"Hi");
    struct Case {
        int align;
        // The corner expected for the text's box. A text measuring 22 × 24 would start at left
        // (200 - 22) / 2 = 89 and top (100 - 24) / 2 = 38 for 0x33, and at top 76 for 0x23.
        int left, top;
    } cases[] = {
        {0x13, (200 - size.width) / 2, 0},
        {0x12, 200 - size.width, 0},
        {0x11, 0, 0},
        {0x23, (200 - size.width) / 2, 100 - size.height},
        {0x33, (200 - size.width) / 2, (100 - size.height) / 2},
    };
    for (const Case& c : cases) {
        // The same image is initialised again for each case, so the new text has to replace the
        // previous pixels completely or the ink bounds would cover both.
        ASSERT_TRUE(image->initWithString("Hi", 200, 100, c.align, kStringFont, 20));
        EXPECT_EQ(image->getWidth(), 200);
        EXPECT_EQ(image->getHeight(), 100);
        const Ink ink = inkOf(*image);
        // Within the text's box, give or take the glyphs' side bearings.
        EXPECT_NEAR(ink.left, c.left, 3) << std::hex << c.align;
        // The ink's right edge is the last column that has ink, hence the - 1.
        EXPECT_NEAR(ink.right, c.left + size.width - 1, 3) << std::hex << c.align;
        EXPECT_GE(ink.top, c.top) << std::hex << c.align;
        EXPECT_LT(ink.bottom, c.top + size.height) << std::hex << c.align;
    }
}

TEST_F(ImageString, ARequestLowerThanTheTextClipsIt) {
    const platform::TextSize size = measured(kStringFont, 20, u"H\nH");
    // Half the height of two lines leaves room for one. The code 0x21 asks for the bottom, yet
    // text higher than the request is placed from the top.
    ASSERT_TRUE(image->initWithString("H\nH", 50, size.height / 2, 0x21, kStringFont, 20));
    EXPECT_EQ(image->getHeight(), size.height / 2);
    // Only the first line shows, from the top.
    const Ink ink = inkOf(*image);
    EXPECT_GE(ink.top, 0);
    // A quarter of the two-line height is half a line. With 48 measured, the image is 24 high and
    // the ink must start by row 12.
    EXPECT_LE(ink.top, size.height / 4);
}

TEST_F(ImageString, WrapsAtTheRequestedWidthAndBreaksAtCarriageReturnLineFeed) {
    const platform::TextSize one = measured(kStringFont, 20, u"Wide");
    const platform::TextSize both = measured(kStringFont, 20, u"Wide word");
    // One pixel less than both words need forces the break between them.
    ASSERT_TRUE(image->initWithString("Wide word", both.width - 1, 0, 0x11, kStringFont, 20));
    EXPECT_EQ(image->getHeight(), 2 * one.height);
    ASSERT_TRUE(image->initWithString("Wide\r\nword", 0, 0, 0x11, kStringFont, 20));
    // Carriage return and line feed together count as one break; as two they would give three
    // lines.
    EXPECT_EQ(image->getHeight(), 2 * one.height);
    // The width is that of the widest line, whichever of the two words it is.
    EXPECT_EQ(image->getWidth(), std::max(one.width, measured(kStringFont, 20, u"word").width));
}

TEST_F(ImageString, AnUnknownFontIsLoggedAndTheDefaultFaceRendersTheText) {
    std::vector<std::string> log;
    // The sink refers to the local log, so it must be removed before the test returns. That is why
    // the results are stored first and checked after the sink is gone.
    setEngineLogSink([&log](const char* line) { log.emplace_back(line); });
    const bool rendered = image->initWithString("Hi", 0, 0, 0x11, "fonts/No Such Face", 20);
    const bool fromMissingFile = image->initWithString("Hi", 0, 0, 0x11, "fonts/Missing.ttf", 20);
    setEngineLogSink(nullptr);
    EXPECT_TRUE(rendered);
    EXPECT_TRUE(fromMissingFile);
    // The message repeats the name as it was passed in, folder and ending included, once for each
    // failed lookup.
    EXPECT_EQ(log, (std::vector<std::string>{"Can't found font(fonts/No Such Face), use system default",
                                             "Can't found font(fonts/Missing.ttf), use system default"}));
    auto* freeType = dynamic_cast<platform::FreeTypeTextRenderer*>(BitmapDC::sharedBitmapDC()->getRenderer());
    ASSERT_NE(freeType, nullptr);
    // After the fallback the renderer holds a real font file at the requested size, so the text
    // was drawn at 20 and not at some default size.
    EXPECT_FALSE(freeType->currentFontFile().empty());
    EXPECT_EQ(freeType->currentPixelSize(), 20);
}

TEST_F(ImageString, NothingToDrawFails) {
    EXPECT_FALSE(image->initWithString(nullptr, 0, 0, 0x11, kStringFont, 20));
    EXPECT_FALSE(image->initWithString("", 0, 0, 0x11, kStringFont, 20));
    // An explicit size does not help an empty text: the call fails instead of giving a blank
    // image.
    EXPECT_FALSE(image->initWithString("", 100, 100, 0x11, kStringFont, 20));
    EXPECT_FALSE(image->initWithString("Hi", int(Image::getMaxSide()) + 1, 10, 0x11, kStringFont, 20));
    // None of the failed calls leaves pixel data behind in the image.
    EXPECT_EQ(image->getData(), nullptr);
}

} // namespace
