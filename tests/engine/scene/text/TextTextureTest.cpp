/*
 * Checks that text textures drop fractions from the given dimensions and font size, and that NaN
 * dimensions count as none given.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"

#include <cmath>

using namespace engine;

namespace {

// The test needs this font installed at this path.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Textures of text, measured only: no GL context is needed.
using TextTexture = SceneGraphTest;

TEST_F(TextTexture, SizesAreTruncatedToWholePixels) {
    // Drawn at size 20 without dimensions, this image supplies the expected size for the other
    // cases: 20.9 has to measure exactly like 20.
    auto* image = new Image();
    ASSERT_TRUE(image->initWithString("Hi", 0, 0, 0x11, kDejaVu, 20));
    struct Case {
        Size dimensions;
        float fontSize;
        uint32_t width, height;
    } cases[] = {
        {Size(100.9f, 30.7f), 20.0f, 100, 30},
        {Size(), 20.9f, image->getWidth(), image->getHeight()},
        {Size(NAN, NAN), 20.0f, image->getWidth(), image->getHeight()},
    };
    for (const Case& c : cases) {
        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithText("Hi", kDejaVu, c.fontSize, c.dimensions, 0, 0));
        EXPECT_EQ(texture->getPixelsWide(), c.width);
        EXPECT_EQ(texture->getPixelsHigh(), c.height);
        texture->release();
    }
    image->release();
}

} // namespace
