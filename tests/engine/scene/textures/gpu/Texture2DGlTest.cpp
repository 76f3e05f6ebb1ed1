/*
 * Checks how textures are made from images and raw data on a live GL context: the pixel format
 * chosen, the texels stored, the unpack alignment, the content size and the shader program. Most
 * tests build a texture, then ask the object or GL itself what came out, reading texels back where
 * the conversion matters. The default pixel format is static state that initWithImage consults, so
 * a test sets it before making the texture. Images and textures are reference counted, and the
 * tests release the ones they create.
 */
#include "tests/support/GlCallLog.h"
#include "tests/support/TextureGlTest.h"

#include "engine/core/gl/Configuration.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"

#include <array>
#include <cstdlib>

using namespace engine;

namespace {

using RGBA = std::array<int, 4>;

// Uses EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value. The
// caller owns the image and must release it.
Image* rawImage(const std::vector<unsigned char>& rgba, int width, int height, bool premultiplied) {
    auto* image = new Image();
    EXPECT_TRUE(image->initWithRawData(rgba.data(), int(rgba.size()), width, height, 8, premultiplied));
    return image;
}

// Allows a difference of 1 in each channel, since widening a few bits to 8 may round differently
// from one GL driver to another.
void expectNear(const std::vector<unsigned char>& pixels, size_t pixel, RGBA want, const char* what) {
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(pixels[pixel * 4 + c], want[c], 1) << what << " pixel " << pixel << " channel " << c;
}

using TextureFromImage = TextureGlTest;

TEST_F(TextureFromImage, DefaultFormatConvertsPixelsWithAlpha) {
    // Two pixels: (255, 128, 0, 127) and (16, 32, 200, 255). Expected texels are the converted
    // values as GL widens them back to 8 bits (n-bit v -> v × 255 / (2^n - 1), rounded).
    const std::vector<unsigned char> pixels = {255, 128, 0, 127, 16, 32, 200, 255};
    // Conversion drops the low bits and does not round to the nearest value: blue 200 in 5 bits is
    // 200 >> 3 = 25, which widens to 206, while the nearest value, 24, would read back as 197 and
    // fail.
    struct Case {
        TexturePixelFormat format;
        RGBA first, second;
    } cases[] = {
        // 4 bits each: 15, 8, 0, 7 and 1, 2, 12, 15
        {TexturePixelFormat::RGBA4444, {255, 136, 0, 119}, {17, 34, 204, 255}},
        // 5, 5, 5, 1 bits: 31, 16, 0, 0 and 2, 4, 25, 1
        {TexturePixelFormat::RGB5A1, {255, 132, 0, 0}, {16, 33, 206, 255}},
        // 5, 6, 5 bits, alpha dropped: 31, 32, 0 and 2, 8, 25
        {TexturePixelFormat::RGB565, {255, 130, 0, 255}, {16, 32, 206, 255}},
        // alpha only
        {TexturePixelFormat::A8, {0, 0, 0, 127}, {0, 0, 0, 255}},
        {TexturePixelFormat::RGBA8888, {255, 128, 0, 127}, {16, 32, 200, 255}},
        {TexturePixelFormat::RGB888, {255, 128, 0, 255}, {16, 32, 200, 255}},
    };
    for (const Case& c : cases) {
        // Has to come before initWithImage, which picks the texture's format from this setting.
        Texture2D::setDefaultPixelFormat(c.format);
        Image* image = rawImage(pixels, 2, 1, true);
        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithImage(image));
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        EXPECT_NE(texture->getName(), 0u);
        EXPECT_TRUE(texture->hasPremultipliedAlpha());
        EXPECT_EQ(texture->getMaxS(), 1.0f);
        EXPECT_EQ(texture->getMaxT(), 1.0f);
        EXPECT_NE(texture->getShaderProgram(), nullptr);
        std::vector<unsigned char> texels = readTexture(texture->getName(), 0, 2, 1);
        expectNear(texels, 0, c.first, "first");
        expectNear(texels, 1, c.second, "second");
        texture->release();
        image->release();
    }
}

// A texture's own program (position and texture) is built when it is first asked for, not as the
// texture is made: the splash's first card, drawn by its sprite's program, compiles no other.
TEST_F(TextureFromImage, TheTexturesOwnProgramIsBuiltOnlyWhenAskedFor) {
    // Starts before the textures are made, so a program built during initWithImage would be
    // counted.
    GlCallLog log;
    const auto created = [&log] { return log.count("createProgram"); };
    const std::vector<unsigned char> pixels = {255, 128, 0, 127, 16, 32, 200, 255};
    Image* image = rawImage(pixels, 2, 1, true);
    auto* asked = new Texture2D();
    auto* given = new Texture2D();
    ASSERT_TRUE(asked->initWithImage(image));
    ASSERT_TRUE(given->initWithImage(image));
    EXPECT_EQ(created(), 0);
    GLProgram* own = asked->getShaderProgram();
    EXPECT_EQ(created(), 1);
    // The texture hands out the shader cache's shared program, not a copy of its own, so textures
    // asking for the default share one build.
    EXPECT_EQ(own, ShaderCache::instance()->findProgram(ShaderPositionTexture));
    EXPECT_EQ(asked->getShaderProgram(), own);
    // One given before the first ask stays, and the default is never looked up for it.
    GLProgram* colour = ShaderCache::instance()->findProgram(ShaderPositionColor);
    given->setShaderProgram(colour);
    EXPECT_EQ(given->getShaderProgram(), colour);
    // One for the default program that asked needed and one for the colour program found above.
    EXPECT_EQ(created(), 2);
    asked->release();
    given->release();
    image->release();
}

TEST_F(TextureFromImage, ImagesWithoutAlphaStayRGB888) {
    // A default with alpha, set so that the RGB888 result shows it is passed over for an image
    // that has none.
    Texture2D::setDefaultPixelFormat(TexturePixelFormat::RGBA4444);
    std::vector<unsigned char> bytes = readFile(fixture("images/rgb.png"));
    auto* image = new Image();
    ASSERT_TRUE(image->initWithImageData(bytes.data(), int(bytes.size()), ImageType::Unknown, 0, 0, 8));
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithImage(image));
    EXPECT_EQ(texture->getPixelFormat(), TexturePixelFormat::RGB888);
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    std::vector<unsigned char> texels = readTexture(texture->getName(), 0, 2, 2);
    // Pixel 3 is the last of the 2 × 2 picture. Its alpha reads as 255 because the format stores
    // none.
    expectNear(texels, 3, {9, 99, 199, 255}, "rgb.png");
    texture->release();
    image->release();
}

TEST_F(TextureFromImage, UnpackAlignmentFollowsTheRowLength) {
    // The expected alignment is the largest of 8, 4, 2 and 1 that divides the bytes in a row: 3
    // RGBA8888 pixels take 12 bytes, giving 4. With 8, GL would step 16 bytes to the next row and
    // read the pixels askew.
    struct Case {
        TexturePixelFormat format;
        uint32_t width;
        int alignment;
    } cases[] = {
        {TexturePixelFormat::RGBA8888, 3, 4}, // 96 row bits
        {TexturePixelFormat::RGBA8888, 2, 8},
        {TexturePixelFormat::RGB888, 5, 1}, // 120 row bits: 24 bits a pixel count here
        {TexturePixelFormat::RGB888, 8, 8},
        {TexturePixelFormat::RGB565, 3, 2},
        {TexturePixelFormat::A8, 3, 1},
        {TexturePixelFormat::A8, 4, 4},
        {TexturePixelFormat::AI88, 1, 2},
    };
    for (const Case& c : cases) {
        auto* texture = new Texture2D();
        // Starts from a value other than the expected one, so a setting left by an earlier case
        // cannot pass for the right answer.
        glPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment == 1 ? 8 : 1); // something else first
        // Null data reserves storage without uploading pixels, and the alignment is still set.
        ASSERT_TRUE(texture->initWithData(nullptr, c.format, c.width, 3, Size(float(c.width), 3.0f)));
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment) << int(c.format) << " " << c.width;
        texture->release();
    }
}

TEST_F(TextureFromImage, ContentSizeGivesMaxSAndMaxT) {
    auto* texture = new Texture2D();
    // 6 / 8 is 0.75 and 1 / 4 is 0.25, both exact in binary, so the floats can be compared for
    // equality.
    ASSERT_TRUE(texture->initWithData(nullptr, TexturePixelFormat::RGBA8888, 8, 4, Size(6.0f, 1.0f)));
    EXPECT_EQ(texture->getMaxS(), 0.75f);
    EXPECT_EQ(texture->getMaxT(), 0.25f);
    EXPECT_EQ(texture->getContentSize().width, 6.0f);
    EXPECT_EQ(texture->getContentSizeInPixels().height, 1.0f);
    EXPECT_FALSE(texture->hasMipmaps());
    texture->release();
}

TEST_F(TextureFromImage, RefusesMissingImagesAndFormatsThatWouldOverread) {
    auto* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithImage(nullptr));
    auto* empty = new Image();
    // This image was never given any pixels, which has to be refused just like a null one.
    EXPECT_FALSE(texture->initWithImage(empty));
    empty->release();
    // RGBA16F would read 8 bytes a pixel from an image that holds 4.
    Texture2D::setDefaultPixelFormat(TexturePixelFormat::RGBA16F);
    Image* image = rawImage({1, 2, 3, 4}, 1, 1, false);
    EXPECT_FALSE(texture->initWithImage(image));
    // The name is still 0, so none of the three refusals left a GL texture behind.
    EXPECT_EQ(texture->getName(), 0u);
    image->release();
    texture->release();
}

TEST(TextureFormats, BitsPerPixel) {
    // Indexed by the format's number in the enum, so adding or reordering formats means changing
    // this table too. 17 is the first number past the table and gives -1.
    const int bits[] = {32, 32, 16, 8, 8, 16, 16, 16, 4, 2, 4, 8, 4, 8, 4, 8, 64};
    for (int format = 0; format <= 16; ++format)
        EXPECT_EQ(Texture2D::bitsPerPixelForFormat(TexturePixelFormat(format)), bits[format]) << format;
    EXPECT_EQ(Texture2D::bitsPerPixelForFormat(TexturePixelFormat(17)), -1);
}

} // namespace
