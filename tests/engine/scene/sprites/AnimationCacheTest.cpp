/*
 * Feeds animation property lists to the animation cache and checks what can be looked up
 * afterwards. Each test starts with the sheet's frames in the sprite-frame cache, because frame
 * names are resolved against it while animations are added and names not found are left out. A
 * fixture is read into a dictionary, loses its sheet list, goes through
 * addAnimationsFromDictionary and is then examined through findAnimation. The last two tests turn
 * to the animations themselves and check that copying and creating them share no frame objects
 * with the source.
 */
#include "engine/scene/sprites/AnimationCache.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/sprites/Animation.h"
#include "engine/scene/sprites/AnimationFrame.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/Texture2D.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

// The animation fixtures are read with their sheet list taken out, and the sheet's frames are put
// into the sprite-frame cache by hand under "anims/", so that no texture has to be made.
class AnimationCacheTest : public ::testing::Test {
protected:
    // The frames go in before any test adds animations; added the other way round, the names in
    // the fixtures would find nothing.
    void SetUp() override {
        texture = new Texture2D();
        SpriteFrameCache::instance()->addFramesFromDictionary(read("anims/sheet.plist"), texture, "anims/");
        cache = AnimationCache::instance();
    }
    // Both caches are singletons, so they are destroyed after each test. Otherwise "walk" from one
    // test would still be found by the test that expects it to be absent.
    void TearDown() override {
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
        texture->release();
        PoolManager::purge();
        FileUtils::purgeFileUtils();
    }

    static Dictionary* read(const std::string& relative) {
        Dictionary* dictionary =
            Dictionary::createWithContentsOfFile(std::string(QUILLOW_FIXTURES) + "/sheets/" + relative);
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
        // returning a pointer cannot do. The relative path in the message tells which fixture
        // failed to load.
        EXPECT_NE(dictionary, nullptr) << relative;
        return dictionary;
    }

    // Removes the "spritesheets" entry inside "properties". A file without a "properties"
    // dictionary comes back as it was read, since the dynamic_cast then yields null.
    static Dictionary* withoutSheets(const std::string& relative) {
        Dictionary* dictionary = read(relative);
        if (auto* properties = dynamic_cast<Dictionary*>(dictionary->objectForKey("properties")))
            properties->removeObjectForKey("spritesheets");
        return dictionary;
    }

    // The cast is unchecked and the index must be below the frame count, which is why the callers
    // compare the count first.
    static AnimationFrame* frameAt(Animation* animation, uint32_t index) {
        return static_cast<AnimationFrame*>(animation->getFrames()->objectAtIndex(index));
    }

    // Created with new in SetUp, so the fixture owns one reference and gives it up in TearDown.
    Texture2D* texture = nullptr;
    // Borrowed from the singleton; it is not released here and is valid until TearDown destroys
    // the instance.
    AnimationCache* cache = nullptr;
};

TEST_F(AnimationCacheTest, FormatOneGivesOneUnitPerFoundFrame) {
    cache->addAnimationsFromDictionary(withoutSheets("anims/walk.plist"), nullptr);
    Animation* walk = cache->findAnimation("walk");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->getFrames()->count(), 3u); // the missing name is left out
    // Each found frame counts one unit, so three frames give 3 units, and at 0.1 per unit the
    // duration below is 3 * 0.1 = 0.3.
    EXPECT_FLOAT_EQ(walk->getTotalDelayUnits(), 3.0f);
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.1f);
    EXPECT_FLOAT_EQ(walk->getDuration(), 0.3f);
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_FALSE(walk->getRestoreOriginalFrame());
    // The animation holds copies of walk0, walk1 and walk2, in order.
    for (uint32_t i = 0; i < 3; ++i) {
        // The sprite frames are copies and cannot be matched by pointer, so the rectangle tells
        // them apart: x is 0, 8 and 16 for indices 0, 1 and 2.
        EXPECT_TRUE(frameAt(walk, i)->getSpriteFrame()->getRect().equals(Rect(8.0f * i, 0, 8, 16)));
        EXPECT_FLOAT_EQ(frameAt(walk, i)->getDelayUnits(), 1.0f);
        EXPECT_EQ(frameAt(walk, i)->getUserInfo(), nullptr);
    }
    // An animation of which no frame is found is not stored.
    EXPECT_EQ(cache->findAnimation("ghost"), nullptr);
}

TEST_F(AnimationCacheTest, FormatTwoReadsUnitsLoopsRestoreAndNotifications) {
    cache->addAnimationsFromDictionary(withoutSheets("anims/dance.plist"), nullptr);
    Animation* dance = cache->findAnimation("dance");
    ASSERT_NE(dance, nullptr);
    ASSERT_EQ(dance->getFrames()->count(), 2u);
    EXPECT_FLOAT_EQ(frameAt(dance, 0)->getDelayUnits(), 2.0f);
    EXPECT_FLOAT_EQ(dance->getTotalDelayUnits(), 3.0f); // 2 + 1; the missing frame's 5 do not count
    // The units are weighted here: 2 + 1 = 3 units at 0.05 each give 0.15.
    EXPECT_FLOAT_EQ(dance->getDuration(), 0.15f);
    EXPECT_EQ(dance->getLoops(), 3u);
    EXPECT_TRUE(dance->getRestoreOriginalFrame());
    // Asserted because the next line dereferences it; a frame without notification data has a null
    // user info, as the second one shows.
    ASSERT_NE(frameAt(dance, 0)->getUserInfo(), nullptr);
    EXPECT_EQ(frameAt(dance, 0)->getUserInfo()->textForKey("sound")->str(), "step");
    EXPECT_EQ(frameAt(dance, 1)->getUserInfo(), nullptr);

    // A missing or empty loop count falls back to 1, while a written zero is kept as 0, so the
    // reader must tell "not given" from "zero".
    struct Case {
        const char* name;
        uint32_t loops;
    } cases[] = {{"loops-missing", 1}, {"loops-empty", 1}, {"loops-zero", 0}};
    for (const Case& c : cases) {
        ASSERT_NE(cache->findAnimation(c.name), nullptr) << c.name;
        EXPECT_EQ(cache->findAnimation(c.name)->getLoops(), c.loops) << c.name;
    }
    // Unlike format 1, an animation whose frames were all left out is stored empty.
    ASSERT_NE(cache->findAnimation("all-missing"), nullptr);
    EXPECT_EQ(cache->findAnimation("all-missing")->getFrames()->count(), 0u);
    EXPECT_FLOAT_EQ(cache->findAnimation("all-missing")->getTotalDelayUnits(), 0.0f);
}

TEST_F(AnimationCacheTest, FilesWithoutAnimationsOrKnownFormatAddNothing) {
    cache->addAnimationsFromDictionary(withoutSheets("anims/no-format.plist"), nullptr); // format 0
    EXPECT_EQ(cache->findAnimation("walk"), nullptr);

    // The same file does add "walk" in the first test, so its absence here comes from the removed
    // "animations" key alone.
    Dictionary* noAnimations = read("anims/walk.plist");
    noAnimations->removeObjectForKey("animations");
    cache->addAnimationsFromDictionary(noAnimations, nullptr);
    EXPECT_EQ(cache->findAnimation("walk"), nullptr);

    // Nothing is compared after this call; the test only requires that a file that does not exist
    // is survived.
    cache->addAnimationsFromFile(std::string(QUILLOW_FIXTURES) + "/sheets/no-such-file.plist");
}

TEST_F(AnimationCacheTest, ALaterFileReplacesAnAnimationOfTheSameName) {
    cache->addAnimationsFromDictionary(withoutSheets("anims/walk.plist"), nullptr);
    Dictionary* again = withoutSheets("anims/walk.plist");
    // The parsed dictionary is changed in place, which saves a second fixture. The first load gave
    // 0.1 per unit, so reading 0.5 at the end proves the replacement.
    auto* walk = static_cast<Dictionary*>(
        static_cast<Dictionary*>(again->objectForKey("animations"))->objectForKey("walk"));
    walk->setObject(String::create("0.5"), "delay");
    cache->addAnimationsFromDictionary(again, nullptr);
    EXPECT_FLOAT_EQ(cache->findAnimation("walk")->getDelayPerUnit(), 0.5f);
}

TEST_F(AnimationCacheTest, CopiesAreIndependent) {
    cache->addAnimationsFromDictionary(withoutSheets("anims/dance.plist"), nullptr);
    Animation* dance = cache->findAnimation("dance");
    auto* copy = static_cast<Animation*>(dance->copy());
    // The caller owns the single reference that copy() returns, hence the release at the end of
    // the test.
    EXPECT_EQ(copy->retainCount(), 1u);
    ASSERT_EQ(copy->getFrames()->count(), 2u);
    // The copy is deep at every level checked here: the frame array, the animation frame, its
    // sprite frame and its user info are all different objects with equal contents.
    EXPECT_NE(copy->getFrames(), dance->getFrames());
    EXPECT_NE(frameAt(copy, 0), frameAt(dance, 0));
    EXPECT_NE(frameAt(copy, 0)->getSpriteFrame(), frameAt(dance, 0)->getSpriteFrame());
    EXPECT_TRUE(
        frameAt(copy, 0)->getSpriteFrame()->getRect().equals(frameAt(dance, 0)->getSpriteFrame()->getRect()));
    EXPECT_NE(frameAt(copy, 0)->getUserInfo(), frameAt(dance, 0)->getUserInfo());
    EXPECT_EQ(frameAt(copy, 0)->getUserInfo()->textForKey("sound")->str(), "step");
    EXPECT_FLOAT_EQ(copy->getTotalDelayUnits(), 3.0f);
    EXPECT_FLOAT_EQ(copy->getDelayPerUnit(), 0.05f);
    EXPECT_EQ(copy->getLoops(), 3u);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());

    // Writing 9 to the copy must leave the original at its 2 units.
    frameAt(copy, 0)->setDelayUnits(9.0f);
    EXPECT_FLOAT_EQ(frameAt(dance, 0)->getDelayUnits(), 2.0f);
    copy->release();
}

TEST_F(AnimationCacheTest, CreateCopiesTheGivenFramesAndSumsTheirUnits) {
    // The name carries the "anims/" prefix under which SetUp registered the sheet.
    SpriteFrame* spriteFrame = SpriteFrameCache::instance()->findFrame("anims/walk0.png");
    auto* first = new AnimationFrame();
    first->initWithSpriteFrame(spriteFrame, 1.5f, nullptr);
    auto* second = new AnimationFrame();
    second->initWithSpriteFrame(spriteFrame, 0.5f, nullptr);
    Array* frames = Array::create();
    frames->addObject(first);
    frames->addObject(second);

    Animation* animation = Animation::create(frames, 0.2f, 4);
    // 1.5 + 0.5 = 2 units, and 2 * 0.2 gives the duration of 0.4.
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 2.0f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.4f);
    EXPECT_EQ(animation->getLoops(), 4u);
    EXPECT_NE(animation->getFrames(), frames);
    EXPECT_NE(animation->getFrames()->objectAtIndex(0), first);
    // The source frame is changed after the animation was made; the animation keeps 1.5 because it
    // holds its own copy.
    first->setDelayUnits(7.0f);
    EXPECT_FLOAT_EQ(frameAt(animation, 0)->getDelayUnits(), 1.5f);

    // Setting the held sprite frame again keeps a single reference.
    const uint32_t before = spriteFrame->retainCount();
    // The frame already holds this sprite frame from its init call. A setter that retained the new
    // value without releasing the old one would raise the count by one here.
    second->setSpriteFrame(spriteFrame);
    EXPECT_EQ(spriteFrame->retainCount(), before);
    first->release();
    second->release();
}

} // namespace
