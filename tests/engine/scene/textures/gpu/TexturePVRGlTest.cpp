/*
 * Loads PVR containers of versions 2 and 3, plain and wrapped in gzip or CCZ, and compares what
 * the Texture2D reports with the texels OpenGL gives back. The tests go through the shared
 * TextureCache, read mipmap levels back with readTexture and pick pixels from them with at. Calls
 * that steer a load, such as the premultiplied-alpha setting and the reset of the formats, are
 * static and have to come before the file is loaded. Damaged and missing files must give null from
 * the cache and false from the direct initialiser.
 */
#include "tests/support/TextureGlTest.h"

#include "engine/core/gl/Configuration.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"
#include "engine/scene/textures/TexturePVR.h"

#include <array>

using namespace engine;

namespace {

using RGBA = std::array<int, 4>;

// The index counts pixels row by row, not bytes: x 3, y 5 in a 16 wide level is 5 * 16 + 3 = 83,
// which starts at byte 332. There is no range check, so the index must lie inside the level.
RGBA at(const std::vector<unsigned char>& pixels, size_t index) {
    return {pixels[index * 4], pixels[index * 4 + 1], pixels[index * 4 + 2], pixels[index * 4 + 3]};
}

// The parameter belongs to the bound texture, so this binds the name first and leaves it bound
// afterwards.
GLint minFilter(GLuint name) {
    glBindTexture(GL_TEXTURE_2D, name);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    return value;
}

using PVRTexture = TextureGlTest;

TEST_F(PVRTexture, Version2RGBA8888WithOneAndSevenLevels) {
    Texture2D* one = TextureCache::instance()->loadTexture(fixture("pvr/v2-rgba8888-1level.pvr"));
    ASSERT_NE(one, nullptr);
    EXPECT_NE(one->getName(), 0u);
    EXPECT_EQ(one->getPixelsWide(), 16u);
    EXPECT_EQ(one->getPixelsHigh(), 16u);
    EXPECT_EQ(one->getPixelFormat(), TexturePixelFormat::RGBA8888);
    EXPECT_FALSE(one->hasMipmaps());
    EXPECT_FALSE(one->hasPremultipliedAlpha());
    EXPECT_EQ(one->getMaxS(), 1.0f);
    EXPECT_EQ(minFilter(one->getName()), GL_LINEAR);
    std::vector<unsigned char> pixels = readTexture(one->getName(), 0, 16, 16);
    EXPECT_EQ(at(pixels, 5 * 16 + 3), (RGBA{48, 80, 128, 255})); // (16x, 16y, 128, 255)

    Texture2D* seven = TextureCache::instance()->loadTexture(fixture("pvr/v2-rgba8888-7levels.pvr"));
    ASSERT_NE(seven, nullptr);
    EXPECT_TRUE(seven->hasMipmaps());
    EXPECT_EQ(minFilter(seven->getName()), GL_LINEAR_MIPMAP_NEAREST);
    // Sides run 64, 32, 16 down to 1, which makes seven levels.
    for (int level = 0; level < 7; ++level) {
        int side = 64 >> level;
        std::vector<unsigned char> texels = readTexture(seven->getName(), level, side, side);
        // Each level has its own grey, so a level uploaded in the wrong place shows: level 3 is 8
        // by 8, its last texel is index 63 and its value 30.
        EXPECT_EQ(at(texels, size_t(side) * side - 1), (RGBA{10 * level, 10 * level, 10 * level, 255}))
            << level;
    }
}

TEST_F(PVRTexture, PVRTC4LevelsAreDecodedInSoftware) {
    Texture2D::setPVRAlphaPremultiplied(true);
    Texture2D* texture = TextureCache::instance()->loadTexture(fixture("pvr/v2-pvrtc4-8x8.pvr"));
    ASSERT_NE(texture, nullptr);
    // The reported format stays that of the file, although the texels were unpacked before the
    // upload.
    EXPECT_EQ(texture->getPixelFormat(), TexturePixelFormat::PVRTC4);
    EXPECT_TRUE(texture->hasMipmaps());
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    for (int level = 0; level < 4; ++level) {
        // The last two levels, 2 by 2 and 1 by 1, are smaller than one 4 by 4 block, so the
        // decoder has to cut them out of larger data.
        int side = 8 >> level;
        std::vector<unsigned char> texels = readTexture(texture->getName(), level, side, side);
        for (int i = 0; i < side * side; ++i)
            ASSERT_EQ(at(texels, size_t(i)), (RGBA{255, 0, 0, 255})) << "level " << level << " pixel " << i;
    }

    // Not square: 16 × 8, one colour per block.
    Texture2D* wide = TextureCache::instance()->loadTexture(fixture("pvr/v3-pvrtc4-16x8.pvr"));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->getPixelsWide(), 16u);
    EXPECT_EQ(wide->getPixelsHigh(), 8u);
    // The pixel checked is x 14, y 6, and 14 / 4 = 3, 6 / 4 = 1 give its block. Five bits widen by
    // repeating the top ones: (15 << 3) | (15 >> 2) = 123.
    std::vector<unsigned char> texels = readTexture(wide->getName(), 0, 16, 8);
    // block (3, 1): R5 15 -> 123, G5 13 -> 107, B 156
    EXPECT_EQ(at(texels, 6 * 16 + 14), (RGBA{123, 107, 156, 255}));
}

TEST_F(PVRTexture, Version3Files) {
    Texture2D::setPVRAlphaPremultiplied(true);
    Texture2D* texture = TextureCache::instance()->loadTexture(fixture("pvr/v3-rgba8888-meta.pvr"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 4u);
    EXPECT_EQ(texture->getPixelsHigh(), 2u);
    EXPECT_TRUE(texture->hasMipmaps());
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    // Index 6 in a row of 4 is x 2, y 1, the first two channels of the expected colour. Level 1 is
    // 2 by 1, so index 1 is its last pixel.
    EXPECT_EQ(at(readTexture(texture->getName(), 0, 4, 2), 6), (RGBA{2, 1, 7, 255}));
    EXPECT_EQ(at(readTexture(texture->getName(), 1, 2, 1), 1), (RGBA{200, 100, 50, 255}));

    // No mipmap levels: the container reads, but there is no texture.
    EXPECT_EQ(TextureCache::instance()->loadTexture(fixture("pvr/v3-zero-mipmaps.pvr")), nullptr);

    // DXT1 goes to the compressed upload as it is.
    Texture2D* dxt = TextureCache::instance()->loadTexture(fixture("pvr/v3-dxt1-4x4.pvr"));
    ASSERT_NE(dxt, nullptr);
    // The texture object is expected with or without the extension; only its pixels depend on the
    // driver.
    if (Configuration::instance()->checkForGLExtension("GL_EXT_texture_compression_s3tc")) {
        EXPECT_EQ(at(readTexture(dxt->getName(), 0, 4, 4), 0), (RGBA{255, 0, 0, 255}));
    }
}

TEST_F(PVRTexture, GzipAndCczWrappersLoad) {
    std::vector<unsigned char> plain = readTexture(
        TextureCache::instance()->loadTexture(fixture("pvr/v2-rgba8888-1level.pvr"))->getName(), 0, 16, 16);
    for (const char* name : {"pvr/rgba.pvr.gz", "pvr/rgba.pvr.ccz"}) {
        Texture2D* texture = TextureCache::instance()->loadTexture(fixture(name));
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_EQ(texture->getPixelsWide(), 16u) << name;
        EXPECT_EQ(readTexture(texture->getName(), 0, 16, 16), plain) << name;
    }
}

TEST_F(PVRTexture, MissingEmptyAndShortFilesFailCleanly) {
    std::vector<unsigned char> whole = readFile(fixture("pvr/v2-rgba8888-1level.pvr"));
    // The cuts leave 55 bytes, a full 52-byte header with three bytes of pixels, and 40 bytes,
    // less than a header.
    std::vector<std::string> paths = {
        temp.string() + "/missing.pvr",
        writeTemp("empty.pvr", {}),
        writeTemp("header-only.pvr", std::vector<unsigned char>(whole.begin(), whole.begin() + 52 + 3)),
        writeTemp("short.pvr", std::vector<unsigned char>(whole.begin(), whole.begin() + 40)),
        writeTemp("not-gzip.pvr.gz", {1, 2, 3}),
        writeTemp("not-ccz.pvr.ccz", {'C', 'C', 'Z', '!', 0, 0}),
        temp.string() + "/missing.pvr.ccz",
    };
    for (const std::string& path : paths) {
        EXPECT_EQ(TextureCache::instance()->loadTexture(path), nullptr) << path;
        auto* texture = new Texture2D();
        EXPECT_FALSE(texture->initWithPVRFile(path)) << path;
        // A failed load must not leave a GL texture name behind in the object.
        EXPECT_EQ(texture->getName(), 0u);
        texture->release();
    }
    auto* etc = new Texture2D();
    EXPECT_FALSE(etc->initWithETCFile(fixture("pvr/v2-rgba8888-1level.pvr")));
    etc->release();
}

TEST_F(PVRTexture, ConfigurationSwitchesOffVersion2FormatsWithoutTheirExtension) {
    // Mesa has S3TC but no ATC: version-2 DXT1 still loads; the check runs on the first load.
    TexturePVR::resetPVRFormats();
    bool s3tc = Configuration::instance()->checkForGLExtension("GL_EXT_texture_compression_s3tc");
    Texture2D* texture = TextureCache::instance()->loadTexture(fixture("pvr/v2-dxt1-4x4.pvr"));
    // Here the driver decides whether a texture comes back at all, unlike the version 3 DXT1 file
    // above, which gives one either way.
    EXPECT_EQ(texture != nullptr, s3tc);
}

} // namespace
