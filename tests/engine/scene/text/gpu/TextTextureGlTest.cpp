/*
 * Renders text into textures and reads the texels back from GL to compare them with what the
 * shared bitmap DC measures or an Image renders for the same text. This covers the texture's size
 * and pixel format, the translation of two alignment numbers into one renderer code, and the
 * inputs that must fail without leaving a GL texture behind.
 */
#include "tests/support/TextureGlTest.h"

#include "engine/core/gl/Configuration.h"
#include "engine/scene/textures/BitmapDC.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

using TextTexture = TextureGlTest;

TEST_F(TextTexture, UploadsWhiteTextWithCoverageAlpha) {
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithText("Hi", "Helvetica", 24.0f, Size(), 0, 0));
    BitmapDC* dc = BitmapDC::sharedBitmapDC();
    // Measuring uses the font currently set on the shared DC, so the font has to be chosen first.
    // The limit 0 passed to measureText means no wrapping.
    ASSERT_TRUE(dc->setFont("Helvetica", 24));
    const platform::TextSize size = dc->measureText(u"Hi", 2, 0);
    // The texture is exactly as large as the measured text, with no padding to a larger size.
    ASSERT_EQ(texture->getPixelsWide(), uint32_t(size.width));
    ASSERT_EQ(texture->getPixelsHigh(), uint32_t(size.height));
    EXPECT_EQ(texture->getContentSizeInPixels().width, float(size.width));
    EXPECT_EQ(texture->getPixelFormat(), TexturePixelFormat::RGBA8888);
    EXPECT_FALSE(texture->hasPremultipliedAlpha());

    const std::vector<unsigned char> texels = readTexture(texture->getName(), 0, size.width, size.height);
    bool clear = false, inked = false;
    for (size_t i = 0; i < texels.size(); i += 4) {
        // Colour stays 255 even where alpha is 0, as the format is not premultiplied.
        // Premultiplied texels would be black there.
        ASSERT_EQ(texels[i], 255);
        ASSERT_EQ(texels[i + 1], 255);
        ASSERT_EQ(texels[i + 2], 255);
        clear = clear || texels[i + 3] == 0;
        inked = inked || texels[i + 3] > 0;
    }
    EXPECT_TRUE(clear);
    EXPECT_TRUE(inked);
    texture->release();
}

TEST_F(TextTexture, AlignmentsBecomeTheRendererCodes) {
    struct Case {
        // The high hex digit of the code is vertical (1 top, 3 centre, 2 bottom) and the low one
        // horizontal (1 left, 3 centre, 2 right). So hAlign 2 with vAlign 1 becomes 0x32.
        int hAlign, vAlign, code;
    } cases[] = {
        {0, 0, 0x11}, {1, 0, 0x13}, {2, 0, 0x12}, {0, 1, 0x31}, {1, 1, 0x33}, {2, 1, 0x32},
        {0, 2, 0x21}, {1, 2, 0x23}, {2, 2, 0x22}, {7, 2, 0x22}, // any other horizontal value counts as right
    };
    const Size dimensions(120.0f, 64.0f);
    for (const Case& c : cases) {
        auto* image = new Image();
        // The image gets the code directly and serves as the reference for the texture, which has
        // to derive the same code from hAlign and vAlign.
        ASSERT_TRUE(image->initWithString("Hi", 120, 64, c.code, kDejaVu, 20));
        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithText("Hi", kDejaVu, 20.0f, dimensions, c.hAlign, c.vAlign));
        ASSERT_EQ(texture->getPixelsWide(), 120u);
        ASSERT_EQ(texture->getPixelsHigh(), 64u);
        const std::vector<unsigned char> texels = readTexture(texture->getName(), 0, 120, 64);
        EXPECT_TRUE(std::equal(texels.begin(), texels.end(), image->getData()))
            << "h " << c.hAlign << " v " << c.vAlign;
        texture->release();
        image->release();
    }
}

TEST_F(TextTexture, FailsForAnUnknownVerticalAlignmentAnEmptyTextOrAnOversizedImage) {
    const int maxSize = Configuration::instance()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    struct Case {
        const char* what;
        const char* text;
        Size dimensions;
        int vAlign;
    } cases[] = {
        {"vertical 3", "Hi", Size(), 3},
        {"vertical -1", "Hi", Size(), -1},
        {"empty text", "", Size(), 0},
        {"wider than a texture", "Hi", Size(float(maxSize + 1), 4.0f), 0},
    };
    for (const Case& c : cases) {
        // The case is meant to hit the texture limit. If maxSize + 1 is also above the image
        // limit, for instance when both limits are equal, the image would fail first and the
        // texture limit would go untested.
        if (maxSize + 1 > int(Image::getMaxSide()) && c.dimensions.width > 0)
            continue; // an image cannot be that wide either
        auto* texture = new Texture2D();
        EXPECT_FALSE(texture->initWithText(c.text, kDejaVu, 20.0f, c.dimensions, 0, c.vAlign)) << c.what;
        // Name 0 means that the failed call left no GL texture in the object.
        EXPECT_EQ(texture->getName(), 0u) << c.what;
        texture->release();
    }
}

} // namespace
