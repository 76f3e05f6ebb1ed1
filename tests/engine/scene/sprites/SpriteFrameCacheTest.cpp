/*
 * Checks how SpriteFrameCache turns property-list sheets into named frames and drops them again. A
 * test hands the cache a sheet dictionary, a texture and a key prefix, then looks frames up by
 * prefix plus frame name, or by alias. The tests share the cache singleton, which is destroyed
 * after each test so that frames of one test can't answer a lookup in the next. Dictionaries built
 * by hand cover an unknown format, missing frames and missing metadata.
 */
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/textures/Texture2D.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

// Sheets are read from the committed fixtures and handed to the cache with a texture object that was
// never uploaded, so no GL context is needed.
class SpriteFrameCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        cache = SpriteFrameCache::instance();
        // The reference from new belongs to the fixture until TearDown releases it.
        texture = new Texture2D();
    }
    // The cache goes before the fixture's texture reference because its frames hold the texture
    // too. Purging the pool then frees the autoreleased dictionaries the test left behind.
    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        texture->release();
        PoolManager::purge();
        FileUtils::purgeFileUtils();
    }

    // Reads a fixture sheet; the caller does not release the result. A failed read is reported
    // with EXPECT because ASSERT can't be used in a function that returns a value, so null still
    // reaches the caller after the failure is recorded.
    static Dictionary* sheet(const std::string& relative) {
        Dictionary* dictionary =
            Dictionary::createWithContentsOfFile(std::string(QUILLOW_FIXTURES) + "/sheets/" + relative);
        EXPECT_NE(dictionary, nullptr) << relative;
        return dictionary;
    }

    // Adds a sheet under the prefix its path gives.
    void add(const std::string& relative) {
        // For "folder/sheet.plist" the prefix is "folder/", so the sheet's gem.png is stored as
        // "folder/gem.png".
        cache->addFramesFromDictionary(sheet(relative), texture,
                                       SpriteFrameCache::keyPrefixForPath(relative));
    }

    SpriteFrameCache* cache = nullptr;
    Texture2D* texture = nullptr;
};

// The cut falls at the last separator of either kind. That one comes out as a slash, while earlier
// ones stay as written: a/b\c.plist gives a/b/, but a\b/c.plist keeps its backslash and gives
// a\b/. A path without a folder gives an empty prefix.
TEST_F(SpriteFrameCacheTest, KeyPrefixIsTheFolderAsGivenThenASlash) {
    struct Case {
        const char* path;
        const char* prefix;
    } cases[] = {
        {"UI Assets/UI-Assets.plist", "UI Assets/"},
        {"secret.plist", ""},
        {"folder\\sheet.plist", "folder/"},
        {"a/b\\c.plist", "a/b/"},
        {"a\\b/c.plist", "a\\b/"},
        {"/abs/path/s.plist", "/abs/path/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpriteFrameCache::keyPrefixForPath(c.path), c.prefix) << c.path;
}

// Loads one sheet per format and checks a frame or more against numbers worked out from the
// fixtures. The order of the first two sheets matters: both define button-bg.png with different
// rectangles, and the expected one comes from the first.
TEST_F(SpriteFrameCacheTest, EveryFormatBuildsItsFrames) {
    add("UI Assets/UI-Assets.plist"); // format 3
    add("UI Assets/UI-Extra.plist");  // format 2
    add("secret.plist");              // format 0
    add("folder/sheet.plist");        // format 1
    struct Case {
        const char* key;
        Rect rect;
        bool rotated;
        Point offset;
        Size untrimmed;
    } cases[] = {
        // Format 3 takes the size from spriteSize, not from textureRect.
        {"UI Assets/button-bg.png", Rect(1, 2, 20, 10), false, Point(2, -1), Size(24, 12)},
        {"UI Assets/arrow.png", Rect(30, 0, 16, 10), true, Point(0, 0), Size(16, 10)},
        {"UI Assets/star.png", Rect(0, 16, 12, 10), true, Point(1, 2), Size(14, 12)},
        // Format 0: originalWidth -40 gives a width of 40.
        {"coin.png", Rect(2, 3, 10, 11), false, Point(1.5f, -2), Size(40, 30)},
        {"folder/gem.png", Rect(4, 4, 8, 6), false, Point(-1, 1), Size(10, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SpriteFrame* frame = cache->findFrame(c.key);
        // Stops the whole test on a missing frame, since the checks below dereference it.
        ASSERT_NE(frame, nullptr);
        // The same expected values serve the pixel getters and the plain ones, so the test relies
        // on a scale of one between the two units.
        EXPECT_TRUE(frame->getRectInPixels().equals(c.rect));
        EXPECT_TRUE(frame->getRect().equals(c.rect));
        EXPECT_EQ(frame->isRotated(), c.rotated);
        EXPECT_TRUE(frame->getOffsetInPixels().equals(c.offset));
        EXPECT_TRUE(frame->getOffset().equals(c.offset));
        EXPECT_TRUE(frame->getUntrimmedSizeInPixels().equals(c.untrimmed));
        EXPECT_TRUE(frame->getUntrimmedSize().equals(c.untrimmed));
        EXPECT_EQ(frame->getTexture(), texture);
        EXPECT_EQ(frame->retainCount(), 1u); // the cache holds it alone
    }
    // Names without their folder must miss; otherwise equal file names in two folders would
    // collide.
    EXPECT_EQ(cache->findFrame("button-bg.png"), nullptr);
    EXPECT_EQ(cache->findFrame("gem.png"), nullptr);
}

// The first sheet gives button-bg.png the rectangle (1, 2, 20, 10), the second (5, 5, 8, 8). Under
// a shared prefix the later definition is ignored; under "Other/" it makes a frame of its own.
TEST_F(SpriteFrameCacheTest, FirstSheetThatDefinesAKeyWins) {
    add("UI Assets/UI-Assets.plist");
    add("UI Assets/UI-Extra.plist");
    EXPECT_TRUE(cache->findFrame("UI Assets/button-bg.png")->getRect().equals(Rect(1, 2, 20, 10)));

    // The same name in another folder is another key.
    cache->addFramesFromDictionary(sheet("UI Assets/UI-Extra.plist"), texture, "Other/");
    EXPECT_TRUE(cache->findFrame("Other/button-bg.png")->getRect().equals(Rect(5, 5, 8, 8)));
}

// An alias leads to the same object as the full key. It is looked up as the sheet writes it,
// without the folder, and finds nothing once the frame behind it is gone.
TEST_F(SpriteFrameCacheTest, AliasesAreUnprefixedAndOutliveTheirFrames) {
    add("UI Assets/UI-Assets.plist");
    SpriteFrame* frame = cache->findFrame("UI Assets/button-bg.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(cache->findFrame("bg"), frame);
    EXPECT_EQ(cache->findFrame("button"), frame);
    EXPECT_EQ(cache->findFrame("UI Assets/bg"), nullptr);
    EXPECT_EQ(cache->findFrame("nothing"), nullptr);

    // A freshly read dictionary serves for the removal: what counts is the frame names it holds
    // joined to the prefix, not which dictionary object was added earlier.
    cache->removeFramesFromDictionary(sheet("UI Assets/UI-Assets.plist"), "UI Assets/");
    EXPECT_EQ(cache->findFrame("UI Assets/button-bg.png"), nullptr);
    EXPECT_EQ(cache->findFrame("UI Assets/arrow.png"), nullptr);
    EXPECT_EQ(cache->findFrame("bg"), nullptr);
}

TEST_F(SpriteFrameCacheTest, RemovingUsesThePrefixAndLeavesOtherFolders) {
    add("UI Assets/UI-Assets.plist");
    cache->addFramesFromDictionary(sheet("UI Assets/UI-Assets.plist"), texture, "Other/");
    SpriteFrame* kept = cache->findFrame("UI Assets/arrow.png");
    // Lookups add no reference, so code that keeps a frame across a removal must retain it first
    // and release it when done. The count then falls from 2 to 1 when the cache lets go.
    kept->retain();
    cache->removeFramesFromDictionary(sheet("UI Assets/UI-Assets.plist"), "UI Assets/");
    EXPECT_EQ(cache->findFrame("UI Assets/arrow.png"), nullptr);
    EXPECT_NE(cache->findFrame("Other/arrow.png"), nullptr);
    // A frame held elsewhere stays usable after the cache dropped it.
    EXPECT_EQ(kept->retainCount(), 1u);
    EXPECT_TRUE(kept->getRect().equals(Rect(30, 0, 16, 10)));
    kept->release();
}

TEST_F(SpriteFrameCacheTest, SheetsWithoutFramesOrOfUnknownFormatAddNothing) {
    auto frameData = Dictionary::create();
    frameData->setObject(String::create("{{0,0},{4,4}}"), "frame");
    auto frames = Dictionary::create();
    frames->setObject(frameData, "f.png");
    auto metadata = Dictionary::create();
    // The fixtures use formats 0 to 3. With 7 the whole sheet is skipped, although its frame entry
    // is well formed.
    metadata->setObject(String::create("7"), "format");
    auto unknown = Dictionary::create();
    unknown->setObject(metadata, "metadata");
    unknown->setObject(frames, "frames");
    cache->addFramesFromDictionary(unknown, texture, "");
    EXPECT_EQ(cache->findFrame("f.png"), nullptr);

    // With no "frames" entry, adding and removing both have to return without touching anything;
    // getting past these calls is the check.
    auto noFrames = Dictionary::create();
    noFrames->setObject(metadata, "metadata");
    cache->addFramesFromDictionary(noFrames, texture, "");
    cache->removeFramesFromDictionary(noFrames, "");

    // Without metadata the sheet is format 0; the absent keys read as zero.
    auto plain = Dictionary::create();
    // The same frame entry loads here, which shows that the format stopped it before. Format 0
    // does not read the "frame" string, hence a rectangle of 0 by 0 and not 4 by 4.
    plain->setObject(frames, "frames");
    cache->addFramesFromDictionary(plain, texture, "");
    ASSERT_NE(cache->findFrame("f.png"), nullptr);
    EXPECT_TRUE(cache->findFrame("f.png")->getRect().equals(Rect(0, 0, 0, 0)));
}

} // namespace
