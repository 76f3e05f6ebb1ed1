#include "tests/support/SheetFrames.h"
#include "tests/support/TextureGlTest.h"

#include "engine/core/gl/Configuration.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A loader of one picture file, as the game's start-up loader reads its sheets' pictures.
std::string g_picture;
void loadPicture() {
    TextureCache::instance()->loadTexture(g_picture);
}

using KeptPicturesTest = TextureGlTest;

// The loader's first run decodes the picture; a later run, into a new texture cache as in the next
// test, finds the texture made from the picture kept then, while the file keeps its size and time.
TEST_F(KeptPicturesTest, LaterRunsTakeThePictureKeptWhileItsFileIsUnchanged) {
    const std::vector<unsigned char> first = readFile(fixture("images/palette-trns.png")); // 3 × 1, alpha
    const std::vector<unsigned char> other = readFile(fixture("images/rgb.png"));          // 2 × 2
    const std::vector<unsigned char> damaged(first.size(), 0x55);
    struct Case {
        const char* change;
        const std::vector<unsigned char>& bytes;
        bool sameTime;
        uint32_t width; // of the texture the later run finds; 0 for none
    } cases[] = {
        {"bytes that do not decode, the same size and time", damaged, true, 3},
        {"bytes that do not decode, a new time", damaged, false, 0},
        {"another picture", other, false, 2},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "sheet-" + std::to_string(index++) + ".png";
        g_picture = writeTemp(name, first);
        loadWithKeptPictures(&loadPicture);
        Texture2D* loaded = TextureCache::instance()->findTexture(g_picture);
        ASSERT_NE(loaded, nullptr) << c.change;
        const std::vector<unsigned char> pixels = readTexture(loaded->getName(), 0, 3, 1);
        EXPECT_TRUE(loaded->hasPremultipliedAlpha()) << c.change;

        const std::filesystem::file_time_type written = std::filesystem::last_write_time(g_picture);
        writeTemp(name, c.bytes);
        std::filesystem::last_write_time(g_picture, c.sameTime ? written : written + std::chrono::seconds(1));
        TextureCache::destroyInstance();
        loadWithKeptPictures(&loadPicture);
        Texture2D* later = TextureCache::instance()->findTexture(g_picture);
        // A changed file's kept texture is let go, so `loaded` is only looked at while unchanged.
        if (c.width == 0) {
            EXPECT_EQ(later, nullptr) << c.change; // decoded again, and refused
            continue;
        }
        ASSERT_NE(later, nullptr) << c.change;
        EXPECT_EQ(later->getPixelsWide(), c.width) << c.change;
        if (c.sameTime) {
            // The loader's own texture, kept through the first cache's end: nothing made again.
            EXPECT_EQ(later, loaded) << c.change;
            EXPECT_EQ(readTexture(later->getName(), 0, 3, 1), pixels) << c.change;
            EXPECT_TRUE(later->hasPremultipliedAlpha()) << c.change;
        }
    }
}

// A test that changes a kept texture's parameters does not change how the next test draws it: the
// next run finds the texture with the parameters it had when it was kept.
TEST_F(KeptPicturesTest, LaterRunsFindTheKeptParametersNotAnEarlierTestsChanges) {
    const std::vector<unsigned char> picture = readFile(fixture("images/rgb.png"));
    struct Case {
        GLenum parameter;
        GLint changed; // by the earlier test
        GLint kept;    // as the loader left it
    } cases[] = {
        {GL_TEXTURE_MIN_FILTER, GL_NEAREST, GL_LINEAR},
        {GL_TEXTURE_MAG_FILTER, GL_NEAREST, GL_LINEAR},
        {GL_TEXTURE_WRAP_S, GL_REPEAT, GL_CLAMP_TO_EDGE},
        {GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE},
        {GL_TEXTURE_MAX_ANISOTROPY_EXT, 4, 1},
    };
    const bool anisotropic =
        Configuration::instance()->checkForGLExtension("GL_EXT_texture_filter_anisotropic");
    int index = 0;
    for (const Case& c : cases) {
        if (c.parameter == GL_TEXTURE_MAX_ANISOTROPY_EXT && !anisotropic)
            continue;
        g_picture = writeTemp("parameters-" + std::to_string(index++) + ".png", picture);
        TextureCache::destroyInstance();
        loadWithKeptPictures(&loadPicture);
        Texture2D* first = TextureCache::instance()->findTexture(g_picture);
        ASSERT_NE(first, nullptr) << c.parameter;
        glStateBindTexture2D(first->getName());
        gl.texParameteri(GL_TEXTURE_2D, c.parameter, c.changed);

        TextureCache::destroyInstance();
        loadWithKeptPictures(&loadPicture);
        Texture2D* later = TextureCache::instance()->findTexture(g_picture);
        ASSERT_EQ(later, first) << c.parameter;
        glStateBindTexture2D(later->getName());
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, c.parameter, &value);
        EXPECT_EQ(value, c.kept) << c.parameter;
    }
}

} // namespace
