/*
 * Builds single pack cards with LevelPackMonitor::create, outside any layer or carousel, and
 * checks what they show for a pack, a lock state and a fade. The parts of a card are looked up by
 * tag in its layout node. Whether a card is locked or new depends on the save at the time of the
 * test, so progress is set before the card is made. With the fixture's untouched save, pack 0 is
 * open and pack 1 is locked.
 */
#include "tests/menus/packs/PackScreenFixture.h"
#include "tests/support/SheetFrames.h"

#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/packs/LevelPackMonitor.h"
#include "menus/packs/LevelPackMonitorTags.h"

#include <string>

namespace {

class LevelPackMonitorTest : public PackScreenTest {
protected:
    // The five numbers all differ, so a value that lands in the wrong label shows up: they read
    // 7/40, 9/120 and 55 in labels 1 to 3.
    static LevelPackMonitor* card(int32_t packId, bool coop = false) {
        GameSetup setup;
        setup.coop = coop;
        return LevelPackMonitor::create(packId, 7, 40, 9, 120, 55, setup);
    }
    // A missing node or one without an opacity gives 0, which no test expects, so it fails the
    // comparison and does not crash.
    static uint8_t opacityOf(engine::Node* node) {
        auto* rgba = dynamic_cast<engine::RGBAProtocol*>(node);
        return rgba ? rgba->getOpacity() : 0;
    }
    static std::string textOf(LevelPackMonitor* monitor, int32_t tag) {
        // The cast yields null both for a missing child and for one that is no label, and the
        // placeholder text then appears in the failure message.
        auto* label = dynamic_cast<engine::LabelBMFont*>(monitor->layoutNode()->findChildByTag(tag));
        return label ? label->getText() : std::string("(none)");
    }
};

TEST_F(LevelPackMonitorTest, ALockedCardIsGreyAndDimmedAndScalesEveryFadeByItsBase) {
    LevelPackMonitor* locked = card(1);
    ASSERT_NE(locked, nullptr);
    ASSERT_TRUE(locked->locked());
    EXPECT_EQ(opacityOf(locked->picture()), LevelPackMonitor::kDimOpacity);
    // Read before any fade: the labels start at the same 110 as the card's base.
    EXPECT_EQ(opacityOf(locked->layoutNode()->findChildByTag(LevelPackMonitorTags::kLevels)), 110);
    EXPECT_EQ(locked->opacityBase(), 110);
    locked->setOpacity(255);
    // A fade multiplies the base, so a locked card stays dim even at 255. The result is one below
    // the plain product: 110 gives 109 here, and 190 on the open card gives 189.
    EXPECT_EQ(opacityOf(locked->picture()), 109);
    EXPECT_EQ(opacityOf(locked->layoutNode()->findChildByTag(LevelPackMonitorTags::kLevelsCaption)), 109);

    LevelPackMonitor* open = card(0);
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(open->locked());
    open->setOpacity(190);
    EXPECT_EQ(opacityOf(open->picture()), 189);
}

TEST_F(LevelPackMonitorTest, TheNewBadgeKeepsItsOpacityThroughEveryFade) {
    // Marked before the card is made, because the badge is searched for right after creation.
    SaveManager::instance().markPackNew(0, false);
    LevelPackMonitor* monitor = card(0);
    ASSERT_NE(monitor, nullptr);
    engine::Sprite* badge = nullptr;
    // The badge has no tag of its own, so it is found as the sprite with a negative tag that shows
    // the badge's frame. Children that are not sprites are passed over.
    for (engine::Object* object : *monitor->layoutNode()->getChildren()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(object);
        if (sprite && sprite->getTag() < 0 &&
            sprite->isFrameDisplayed(
                engine::SpriteFrameCache::instance()->findFrame("UI Assets/level-pack-new.png")))
            badge = sprite;
    }
    ASSERT_NE(badge, nullptr);
    // 40 is far below 255, so a badge that took part in the fade could not pass.
    monitor->setOpacity(40);
    EXPECT_EQ(badge->getOpacity(), 255);
}

TEST_F(LevelPackMonitorTest, ThePictureAndTheValuesFollowThePack) {
    struct Case {
        int32_t pack;
        bool coop;
        const char* picture;
        bool values; // the pack has local levels
        const char* cloneIcon;
    };
    // Packs 5 and 1000 share one picture. Pack 4 has its own but no local levels, so its values
    // are hidden. Co-op changes just the clone icon.
    const Case cases[] = {
        {0, false, "menus/level-pack-0.png", true, "UI Assets/clone-icon.png"},
        {4, false, "menus/level-pack-4.png", false, "UI Assets/clone-icon.png"},
        {5, false, "menus/level-pack-1000.png", false, "UI Assets/clone-icon.png"},
        {1000, false, "menus/level-pack-1000.png", false, "UI Assets/clone-icon.png"},
        {0, true, "menus/level-pack-0.png", true, "UI Assets/clone-coop-icon.png"},
    };
    // The frames have to be in the cache before the first card is made and before the lookups by
    // frame name below.
    addSheetFrames("menus/level-packs.plist");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pack);
        EXPECT_EQ(LevelPackMonitor::pictureFrameName(c.pack), c.picture);
        LevelPackMonitor* monitor = card(c.pack, c.coop);
        ASSERT_NE(monitor, nullptr);
        EXPECT_TRUE(
            monitor->picture()->isFrameDisplayed(engine::SpriteFrameCache::instance()->findFrame(c.picture)));
        EXPECT_EQ(monitor->layoutNode()->findChildByTag(LevelPackMonitor::kPictureTag), monitor->picture());
        // The layout's marker must be gone once the picture is in place under its own tag.
        EXPECT_EQ(monitor->layoutNode()->findChildByTag(LevelPackMonitorTags::kPictureMarker), nullptr);
        // Tags 1 to 8 are the values and their captions. They are hidden, not removed, so the
        // texts below can be read for packs without local levels too.
        for (int32_t tag = 1; tag <= 8; ++tag)
            EXPECT_EQ(monitor->layoutNode()->findChildByTag(tag)->isVisible(), c.values) << tag;
        EXPECT_EQ(textOf(monitor, 1), "7/40");
        EXPECT_EQ(textOf(monitor, 2), "9/120");
        EXPECT_EQ(textOf(monitor, 3), "55");
        auto* icon = static_cast<engine::Sprite*>(
            monitor->layoutNode()->findChildByTag(LevelPackMonitorTags::kClonesIcon));
        EXPECT_TRUE(icon->isFrameDisplayed(engine::SpriteFrameCache::instance()->findFrame(c.cloneIcon)));
    }
}

TEST_F(LevelPackMonitorTest, CaptionsShrinkToTheirLimitAndNeverGrow) {
    LevelPackMonitor* monitor = card(0);
    ASSERT_NE(monitor, nullptr);
    // Pairs of a caption's tag and its greatest width in points.
    const std::pair<int32_t, float> limits[] = {{6, 120.0f}, {7, 110.0f}, {8, 110.0f}};
    for (const auto& [tag, limit] : limits) {
        engine::Node* caption = monitor->layoutNode()->findChildByTag(tag);
        // The bounding box includes the scale, so this is the width as drawn. The 0.01 allows for
        // rounding.
        EXPECT_LE(caption->getBoundingBox().size.width, limit + 0.01f) << tag;
        // 0.45 is the upper bound of the scale: a long caption goes below it to fit, and a short
        // one must not be enlarged to fill its width.
        EXPECT_LE(caption->getScale(), 0.45f) << tag;
    }
    // The short value labels are not fitted.
    EXPECT_FLOAT_EQ(monitor->layoutNode()->findChildByTag(LevelPackMonitorTags::kClones)->getScale(), 0.6f);
}

} // namespace
