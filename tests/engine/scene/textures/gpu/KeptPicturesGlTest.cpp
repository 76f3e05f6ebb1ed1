#include "tests/support/SheetFrames.h"
#include "tests/support/TextureGlTest.h"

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
        if (c.width == 0) {
            EXPECT_EQ(later, nullptr) << c.change; // decoded again, and refused
            continue;
        }
        ASSERT_NE(later, nullptr) << c.change;
        EXPECT_EQ(later->getPixelsWide(), c.width) << c.change;
        if (c.sameTime) {
            // The kept picture as decoded: premultiplied, as the loader's own texture was.
            EXPECT_EQ(readTexture(later->getName(), 0, 3, 1), pixels) << c.change;
            EXPECT_TRUE(later->hasPremultipliedAlpha()) << c.change;
        }
    }
}

} // namespace
