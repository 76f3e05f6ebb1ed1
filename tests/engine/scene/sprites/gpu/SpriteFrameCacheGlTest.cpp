#include "tests/support/TextureGlTest.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/sprites/Animation.h"
#include "engine/scene/sprites/AnimationCache.h"
#include "engine/scene/sprites/AnimationFrame.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"

using namespace engine;

namespace {

// Sheets and animation files loaded by path, with their textures made by the texture cache.
class SpriteFrameCacheGlTest : public TextureGlTest {
protected:
    void SetUp() override {
        TextureGlTest::SetUp();
        if (HasFatalFailure())
            return;
        // The temporary folder is a data folder too: names read from a sheet resolve inside one.
        FileUtils::instance()->setSearchPaths({fixture("sheets/"), temp.string() + "/"});
        cache = SpriteFrameCache::instance();
    }
    void TearDown() override {
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
        TextureGlTest::TearDown();
    }

    // A one-frame sheet (format 1) in the temporary folder naming the given texture file.
    std::string writeSheet(const std::string& name, const std::string& textureFile) {
        const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>frames</key><dict><key>f.png</key><dict>
<key>frame</key><string>{{0,0},{4,4}}</string><key>offset</key><string>{0,0}</string>
<key>sourceSize</key><string>{4,4}</string></dict></dict>
<key>metadata</key><dict><key>format</key><integer>1</integer>
<key>textureFileName</key><string>)" +
                                 textureFile + R"(</string></dict></dict></plist>)";
        return writeTemp(name, std::vector<unsigned char>(text.begin(), text.end()));
    }

    // Removes one frame by handing the cache a sheet that holds only that name.
    void removeOne(const std::string& name, const std::string& prefix) {
        Dictionary* frames = Dictionary::create();
        frames->setObject(Dictionary::create(), name);
        Dictionary* sheet = Dictionary::create();
        sheet->setObject(frames, "frames");
        cache->removeFramesFromDictionary(sheet, prefix);
    }

    SpriteFrameCache* cache = nullptr;
};

TEST_F(SpriteFrameCacheGlTest, SheetPathsGiveKeysAndTextures) {
    ASSERT_TRUE(context->isOpen()) << context->error();
    cache->addFramesFromFile("UI Assets/UI-Assets.plist"); // no texture name: UI-Assets.png beside it
    cache->addFramesFromFile("UI Assets/UI-Extra.plist");  // names extra-page.png in its own folder
    cache->addFramesFromFile("secret.plist");
    cache->addFramesFromFile("folder\\sheet.plist");
    struct Case {
        const char* key;
        uint32_t textureWidth;
        uint32_t textureHeight;
        float rectX;
    } cases[] = {
        {"UI Assets/button-bg.png", 64, 32, 1}, // the first sheet's frame stays
        {"UI Assets/arrow.png", 64, 32, 30},    {"UI Assets/star.png", 32, 32, 0}, {"coin.png", 16, 16, 2},
        {"folder/gem.png", 16, 16, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SpriteFrame* frame = cache->findFrame(c.key);
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->getTexture(), nullptr);
        EXPECT_EQ(frame->getTexture()->getPixelsWide(), c.textureWidth);
        EXPECT_EQ(frame->getTexture()->getPixelsHigh(), c.textureHeight);
        EXPECT_FLOAT_EQ(frame->getRect().origin.x, c.rectX);
    }
    EXPECT_EQ(cache->findFrame("UI Assets/button-bg.png")->getTexture(),
              TextureCache::instance()->loadTexture("UI Assets/UI-Assets.png"));
    EXPECT_EQ(cache->findFrame("bg"), cache->findFrame("UI Assets/button-bg.png"));
    EXPECT_EQ(cache->findFrame("folder\\gem.png"), nullptr);
}

TEST_F(SpriteFrameCacheGlTest, ASheetLoadsOnceUntilItIsRemoved) {
    ASSERT_TRUE(context->isOpen()) << context->error();
    cache->addFramesFromFile("UI Assets/UI-Assets.plist");
    ASSERT_NE(cache->findFrame("UI Assets/arrow.png"), nullptr);

    // Frames removed one by one do not come back from a second load of the same path.
    removeOne("arrow.png", "UI Assets/");
    removeOne("button-bg.png", "UI Assets/");
    cache->addFramesFromFile("UI Assets/UI-Assets.plist");
    EXPECT_EQ(cache->findFrame("UI Assets/arrow.png"), nullptr);

    // Removing the sheet makes it loadable again.
    cache->removeFramesFromFile("UI Assets/UI-Assets.plist");
    cache->addFramesFromFile("UI Assets/UI-Assets.plist");
    EXPECT_NE(cache->findFrame("UI Assets/arrow.png"), nullptr);
    EXPECT_NE(cache->findFrame("UI Assets/button-bg.png"), nullptr);

    // Another spelling of the same file is another sheet with its own keys.
    cache->addFramesFromFile(fixture("sheets/UI Assets/UI-Assets.plist"));
    EXPECT_NE(cache->findFrame(fixture("sheets/UI Assets/arrow.png")), nullptr);
}

TEST_F(SpriteFrameCacheGlTest, ASheetWithoutTextureStaysUnloaded) {
    ASSERT_TRUE(context->isOpen()) << context->error();
    const std::string path = writeSheet("late.plist", "late.png");
    cache->addFramesFromFile(path);
    EXPECT_EQ(cache->findFrame((temp / "f.png").string()), nullptr);

    // Once the page exists the same path loads: the failed attempt was not recorded.
    std::filesystem::copy_file(fixture("sheets/secret-page.png"), temp / "late.png");
    cache->addFramesFromFile(path);
    EXPECT_NE(cache->findFrame((temp / "f.png").string()), nullptr);

    // Property lists that cannot be read add and remove nothing.
    cache->addFramesFromFile("no-such-sheet.plist");
    cache->removeFramesFromFile("no-such-sheet.plist");
    EXPECT_NE(cache->findFrame((temp / "f.png").string()), nullptr);
}

TEST_F(SpriteFrameCacheGlTest, AFrameMadeFromAFileNameLoadsItsTextureWhenAsked) {
    ASSERT_TRUE(context->isOpen()) << context->error();
    auto* frame = new SpriteFrame();
    frame->initWithTextureFilename("secret-page.png", Rect(0, 0, 4, 4), false, Point(), Size(4, 4));
    Texture2D* first = frame->getTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getPixelsWide(), 16u);
    EXPECT_EQ(first->retainCount(), 1u); // the frame does not keep it

    TextureCache::destroyInstance(); // the texture goes with the cache
    Texture2D* second = frame->getTexture();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getPixelsWide(), 16u);
    EXPECT_EQ(TextureCache::instance()->loadTexture("secret-page.png"), second);
    frame->release();
}

TEST_F(SpriteFrameCacheGlTest, AnimationFilesLoadTheirSheetsBesideThem) {
    ASSERT_TRUE(context->isOpen()) << context->error();
    AnimationCache* animations = AnimationCache::instance();
    animations->addAnimationsFromFile("anims/walk.plist");
    // "sheet.plist" was loaded as anims/sheet.plist, so its frames carry the "anims/" prefix.
    ASSERT_NE(cache->findFrame("anims/walk3.png"), nullptr);
    EXPECT_EQ(cache->findFrame("walk3.png"), nullptr);
    ASSERT_NE(animations->findAnimation("walk"), nullptr);
    EXPECT_FLOAT_EQ(animations->findAnimation("walk")->getDuration(), 0.3f);

    animations->addAnimationsFromFile("anims/dance.plist");
    ASSERT_NE(animations->findAnimation("dance"), nullptr);
    EXPECT_EQ(animations->findAnimation("dance")->getLoops(), 3u);

    // Animations keep their frames drawable after the sheet left the cache.
    cache->removeFramesFromFile("anims/sheet.plist");
    EXPECT_EQ(cache->findFrame("anims/walk0.png"), nullptr);
    Array* frames = animations->findAnimation("walk")->getFrames();
    ASSERT_EQ(frames->count(), 3u);
    auto* first = static_cast<AnimationFrame*>(frames->objectAtIndex(0));
    ASSERT_NE(first->getSpriteFrame()->getTexture(), nullptr);
    EXPECT_EQ(first->getSpriteFrame()->getTexture()->getPixelsWide(), 32u);
}

} // namespace
