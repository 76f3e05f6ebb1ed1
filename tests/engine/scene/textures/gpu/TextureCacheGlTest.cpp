#include "tests/support/TextureGlTest.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"

using namespace engine;

namespace {

class TextureCacheTest : public TextureGlTest {
protected:
    void SetUp() override {
        TextureGlTest::SetUp();
        // Two search folders, so that "images/rgb.png" and "rgb.png" name the same file.
        FileUtils::instance()->setSearchPaths({fixture(""), fixture("images/")});
        cache = TextureCache::instance();
    }

    static Image* decoded(const std::string& relative) {
        std::vector<unsigned char> bytes = readFile(fixture(relative));
        auto* image = new Image();
        EXPECT_TRUE(image->initWithImageData(bytes.data(), int(bytes.size()), ImageType::Unknown, 0, 0, 8));
        return image;
    }

    TextureCache* cache = nullptr;
};

TEST_F(TextureCacheTest, RelativeNamesOfOneFileShareOneTexture) {
    Texture2D* a = cache->loadTexture("images/rgb.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache->loadTexture("rgb.png"), a);
    EXPECT_EQ(cache->loadTexture("images/rgb.png"), a);
    EXPECT_EQ(a->retainCount(), 1u); // the cache holds the only reference
    EXPECT_EQ(cache->findTexture("rgb.png"), a);
    EXPECT_EQ(a->getPixelsWide(), 2u);
}

TEST_F(TextureCacheTest, AKeyIsTakenAsGivenOnlyWhenAskedSo) {
    Image* image = decoded("images/rgb.png");
    Texture2D* made = cache->addImageTexture(image, "made-in-memory");
    image->release();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(cache->findTextureUnderKey("made-in-memory"), made); // no file has the name
    EXPECT_EQ(cache->findTexture("made-in-memory"), made);
    // A file's texture is cached under the file's full path.
    Texture2D* file = cache->loadTexture("rgb.png");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(cache->findTexture("rgb.png"), file);
    EXPECT_EQ(cache->findTextureUnderKey("rgb.png"), nullptr);
    EXPECT_EQ(cache->findTextureUnderKey(FileUtils::instance()->fullPathForFilename("rgb.png")), file);
    // The keys in the order the textures were cached.
    EXPECT_EQ(cache->keys(), (std::vector<std::string>{
                                 "made-in-memory", FileUtils::instance()->fullPathForFilename("rgb.png")}));
}

TEST_F(TextureCacheTest, LoaderFollowsTheLastExtensionThenTheSignature) {
    std::vector<unsigned char> jpeg = readFile(fixture("images/colour.jpg"));
    std::vector<unsigned char> png = readFile(fixture("images/rgb.png"));
    std::vector<unsigned char> pvr = readFile(fixture("pvr/v2-rgba8888-1level.pvr"));
    struct Case {
        std::string path;
        bool loads;
        uint32_t width;
    } cases[] = {
        {writeTemp("folder.png/photo.jpg", jpeg), true, 8}, // a folder's name does not count
        {writeTemp("x.pvr/picture.png", png), true, 2},
        {writeTemp("photo.JPEG", jpeg), true, 8},
        {writeTemp("no-extension", png), true, 2}, // sniffed
        {writeTemp("thing.dat", jpeg), true, 8},   // sniffed
        {writeTemp("texture.pvr", pvr), true, 16},
        {writeTemp("renamed.png", jpeg), false, 0}, // the extension names the decoder
        {writeTemp("picture.webp", png), false, 0}, // no WebP decoder
        {writeTemp("picture.pkm", png), false, 0},  // ETC is refused
        {temp.string() + "/missing.png", false, 0},
        {temp.string() + "/missing.pvr", false, 0},
    };
    for (const Case& c : cases) {
        Texture2D* texture = cache->loadTexture(c.path);
        EXPECT_EQ(texture != nullptr, c.loads) << c.path;
        if (texture)
            EXPECT_EQ(texture->getPixelsWide(), c.width) << c.path;
        else
            EXPECT_EQ(cache->findTexture(c.path), nullptr) << c.path; // nothing cached on failure
    }
}

TEST_F(TextureCacheTest, RemoveUnusedKeepsRetainedTextures) {
    Texture2D* kept = cache->loadTexture("rgb.png");
    Texture2D* dropped = cache->loadTexture("palette-trns.png");
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dropped, nullptr);
    kept->retain(); // as a sprite does
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->findTexture("rgb.png"), kept);
    EXPECT_EQ(cache->findTexture("palette-trns.png"), nullptr);
    EXPECT_EQ(kept->retainCount(), 2u);
    kept->release();

    cache->removeTextureForKey("images/rgb.png");
    EXPECT_EQ(cache->findTexture("rgb.png"), nullptr);
    Texture2D* again = cache->loadTexture("rgb.png");
    cache->removeTexture(again);
    EXPECT_EQ(cache->findTexture("rgb.png"), nullptr);
    cache->removeTexture(nullptr);
    cache->removeTextureForKey(nullptr);
}

TEST_F(TextureCacheTest, AddImageTextureWithAndWithoutKey) {
    Image* first = decoded("images/rgb.png");
    Image* second = decoded("images/palette-trns.png");

    // Without a key: a new texture each time, owned by the caller.
    Texture2D* own1 = cache->addImageTexture(first, nullptr);
    Texture2D* own2 = cache->addImageTexture(first, nullptr);
    ASSERT_NE(own1, nullptr);
    EXPECT_NE(own1, own2);
    EXPECT_EQ(own1->retainCount(), 1u);
    EXPECT_EQ(cache->findTexture("rgb.png"), nullptr);
    own1->release();
    own2->release();

    // With a key: the first texture made under it is returned again, whatever the image.
    Texture2D* keyed = cache->addImageTexture(first, "my-key");
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(cache->addImageTexture(second, "my-key"), keyed);
    EXPECT_EQ(keyed->getPixelsWide(), 2u);
    EXPECT_EQ(cache->findTexture("my-key"), keyed);

    // A texture that cannot be made is neither returned nor cached.
    auto* empty = new Image();
    EXPECT_EQ(cache->addImageTexture(empty, "broken"), nullptr);
    EXPECT_EQ(cache->findTexture("broken"), nullptr);
    EXPECT_EQ(cache->addImageTexture(empty, nullptr), nullptr);
    empty->release();

    PoolManager::instance()->pop(); // the autoreleased reference goes; the cache keeps the texture
    EXPECT_EQ(keyed->retainCount(), 1u);
    first->release();
    second->release();
}

} // namespace
