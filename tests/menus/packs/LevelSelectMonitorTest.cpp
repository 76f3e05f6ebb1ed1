/*
 * Builds level cards and pack thumbnails straight from their factories, without a screen around
 * them, and reads back what they show. A test that needs a save record writes it with complete()
 * before it creates the card. Expected pictures are looked up by name in the shared sprite frame
 * cache, so the sheets must be loaded before the first card is made. Parts from the card's layout
 * are found by tag through layoutNode(), while the eggs and the skipped label are told apart by
 * having no tag.
 */
#include "tests/menus/packs/PackScreenFixture.h"
#include "tests/support/SheetFrames.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/packs/LevelPackTags.h"
#include "menus/packs/LevelPackThumbnail.h"
#include "menus/packs/LevelSelectMonitor.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class LevelSelectMonitorTest : public PackScreenTest {
protected:
    void SetUp() override {
        PackScreenTest::SetUp();
        // The fallback test depends on exactly which frames are loaded: its pair of level 7 and
        // group 1 must find none. Another sheet added here can change that result.
        for (const char* sheet : {"menus/level-pack-0-0.plist", "menus/level-pack-0-2.plist"})
            addSheetFrames(sheet);
    }
    static LevelSelectMonitor* card(int32_t id, int32_t group, int32_t state,
                                    std::array<bool, 3> missions = {}) {
        return LevelSelectMonitor::create(id, group, "Title", missions, state);
    }
    // A null sprite counts as not showing the frame, so the result of a failed dynamic_cast can be
    // passed in and fails the expectation instead of crashing.
    static bool shows(engine::Sprite* sprite, const std::string& frame) {
        return sprite && sprite->isFrameDisplayed(engine::SpriteFrameCache::instance()->findFrame(frame));
    }
    // The card's untagged children: its eggs and the skipped label.
    static std::vector<engine::Node*> marks(LevelSelectMonitor* monitor) {
        std::vector<engine::Node*> out;
        // The result keeps the order of the child array, which is what lets the tests match index
        // 0 to 2 with the missions. Any other untagged child added to the card would be counted
        // too and upset the size checks.
        for (engine::Object* object : *monitor->getChildren())
            if (static_cast<engine::Node*>(object)->getTag() < 0)
                out.push_back(static_cast<engine::Node*>(object));
        return out;
    }
};

TEST_F(LevelSelectMonitorTest, ThePictureFallsBackToItsTimeOfDaysFrame) {
    struct Case {
        int32_t level;
        int32_t group;
        const char* frame; // "" for none
    };
    const Case cases[] = {
        {1, 0, "menus/level-thumb-1.png"},   // its own frame
        {3, 0, "menus/level-thumb-116.png"}, // none of its own: the first group's
        {7, 2, "menus/level-thumb-131.png"},
        {7, 1, ""}, // neither frame loaded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The name is checked by itself first, then the card built from the same pair, so a card
        // that shows something other than the chosen name fails as well.
        EXPECT_EQ(LevelSelectMonitor::pictureFrameName(c.level, c.group), c.frame);
        LevelSelectMonitor* monitor = card(c.level, c.group, LevelSelectMonitor::kOpen);
        ASSERT_NE(monitor, nullptr);
        // An empty name must leave the card with no picture node at all, not with a blank sprite.
        if (*c.frame)
            EXPECT_TRUE(shows(monitor->picture(), c.frame));
        else
            EXPECT_EQ(monitor->picture(), nullptr);
    }
}

TEST_F(LevelSelectMonitorTest, ACompletedCardShowsItsEggsOrSkippedAndItsBestClones) {
    // The flag levelWithoutSkip is what brings out the eggs here; the second half of the test
    // leaves it out and expects the label.
    complete(1, levelCompleted | levelWithoutSkip | levelOneTry, 12);
    LevelSelectMonitor* eggs = card(1, 0, LevelSelectMonitor::kCompleted, {true, false, true});
    ASSERT_NE(eggs, nullptr);
    const std::vector<engine::Node*> shown = marks(eggs);
    // Stops the test on a wrong count, because the lines below index three elements.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shows(dynamic_cast<engine::Sprite*>(shown[0]), "UI Assets/menu-egg.png"));
    EXPECT_TRUE(shows(dynamic_cast<engine::Sprite*>(shown[1]), "UI Assets/menu-empty-egg.png"));
    EXPECT_TRUE(shows(dynamic_cast<engine::Sprite*>(shown[2]), "UI Assets/menu-egg.png"));
    engine::Node* clones = eggs->layoutNode()->findChildByTag(LevelSelectMonitorTags::kClones);
    EXPECT_TRUE(clones->isVisible());
    EXPECT_EQ(static_cast<engine::LabelBMFont*>(clones->findChildByTag(LevelSelectMonitorTags::kClonesValue))
                  ->getText(),
              "12");
    EXPECT_TRUE(eggs->layoutNode()->findChildByTag(LevelSelectMonitorTags::kOneTryMark)->isVisible());

    complete(2, levelCompleted, 4);
    // All three missions are passed as done, yet a single label must appear: a skipped level shows
    // no eggs whatever its missions say.
    LevelSelectMonitor* skipped = card(2, 0, LevelSelectMonitor::kCompleted, {true, true, true});
    ASSERT_NE(skipped, nullptr);
    const std::vector<engine::Node*> label = marks(skipped);
    ASSERT_EQ(label.size(), 1u);
    auto* text = dynamic_cast<engine::LabelBMFont*>(label[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getText(), localizedText("SKIPPED"));
    EXPECT_EQ(text->getColor(), (engine::Color3B{81, 67, 45}));
    // The layout keeps the mark's node in either case and only its visibility changes, so the
    // lookup is expected to find it here too.
    EXPECT_FALSE(skipped->layoutNode()->findChildByTag(LevelSelectMonitorTags::kOneTryMark)->isVisible());
}

// Everything a completed card shows lies inside the card and clear of the rest: the picture, the
// title, the three eggs, the best-clones box and the one-try mark.
TEST_F(LevelSelectMonitorTest, TheCompletedCardsPartsLieApartInsideIt) {
    // Both extra flags are needed to have every part on show at once: one for the eggs, the other
    // for the one-try mark.
    complete(1, levelCompleted | levelWithoutSkip | levelOneTry, 12);
    LevelSelectMonitor* monitor = card(1, 0, LevelSelectMonitor::kCompleted, {true, false, true});
    ASSERT_NE(monitor, nullptr);
    // A bounding box is given in the space of the node's parent, and the parts have different
    // parents, so both corners are taken to world space before boxes are compared. Two corners are
    // enough only while nothing is rotated.
    const auto worldBox = [](engine::Node* node) {
        const engine::Rect box = node->getBoundingBox();
        const engine::Point low = node->getParent()->convertToWorldSpace(box.origin);
        const engine::Point high = node->getParent()->convertToWorldSpace(
            engine::Point(box.origin.x + box.size.width, box.origin.y + box.size.height));
        return engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
    };
    struct Part {
        std::string name;
        engine::Node* node;
    };
    std::vector<Part> parts = {
        {"picture", monitor->picture()},
        {"title", monitor->title()},
        {"best clones", monitor->layoutNode()->findChildByTag(LevelSelectMonitorTags::kClones)},
        {"one try", monitor->layoutNode()->findChildByTag(LevelSelectMonitorTags::kOneTryMark)}};
    const std::vector<engine::Node*> eggs = marks(monitor);
    ASSERT_EQ(eggs.size(), 3u);
    for (size_t i = 0; i < eggs.size(); ++i)
        parts.push_back({"egg " + std::to_string(i), eggs[i]});
    const engine::Size size = monitor->getContentSize();
    // The card's content is centred on its origin, so its lower left corner lies half a size below
    // and to the left: a card of 150 x 171 would run from -75 to 75 and from -85.5 to 85.5.
    const engine::Point corner =
        monitor->convertToWorldSpace(engine::Point(-size.width * 0.5f, -size.height * 0.5f));
    const engine::Rect cardBox(corner.x, corner.y, size.width, size.height);
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(parts[i].name);
        ASSERT_NE(parts[i].node, nullptr);
        ASSERT_TRUE(parts[i].node->isVisible());
        const engine::Rect box = worldBox(parts[i].node);
        EXPECT_GE(box.getMinX(), cardBox.getMinX());
        EXPECT_LE(box.getMaxX(), cardBox.getMaxX());
        EXPECT_GE(box.getMinY(), cardBox.getMinY());
        EXPECT_LE(box.getMaxY(), cardBox.getMaxY());
        // Starting at i + 1 compares each pair once: the seven parts give 21 pairs.
        for (size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(box.intersectsRect(worldBox(parts[j].node))) << "covers " << parts[j].name;
    }
}

TEST_F(LevelSelectMonitorTest, LockedCardsAreGreyAndNamelessAndOnlyTheOpenCardPulses) {
    LevelSelectMonitor* locked = card(1, 0, LevelSelectMonitor::kLocked);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->title(), nullptr);
    // Half of the full 255, rounded down; a locked thumbnail is dimmed to the same value.
    EXPECT_EQ(locked->picture()->getOpacity(), 127);
    EXPECT_FALSE(locked->layoutNode()->findChildByTag(LevelSelectMonitorTags::kClones)->isVisible());

    complete(2);
    LevelSelectMonitor* done = card(2, 0, LevelSelectMonitor::kCompleted);
    LevelSelectMonitor* open = card(3, 0, LevelSelectMonitor::kOpen);
    ASSERT_NE(done, nullptr);
    ASSERT_NE(open, nullptr);
    ASSERT_NE(open->title(), nullptr);
    // Time before the current step. The card is expected to set its opacity first and add dt
    // afterwards, so t grows at the end of the loop. With these steps t is 0, 0.1 and 0.3, which
    // gives 200, 226 and 254. The wave stays between 145 and 255 and so fits a byte.
    float t = 0.0f;
    for (float dt : {0.1f, 0.2f, 0.05f}) {
        open->update(dt);
        done->update(dt);
        EXPECT_EQ(open->picture()->getOpacity(), static_cast<uint8_t>(std::sin(5.0f * t) * 55.0f + 200.0f));
        // The completed card gets the same updates and must stay at full opacity.
        EXPECT_EQ(done->picture()->getOpacity(), 255);
        t += dt;
    }
}

TEST_F(LevelSelectMonitorTest, AThumbnailWithoutLevelsIsComingSoonAndLocked) {
    struct Case {
        int32_t group;
        bool locked;
        bool hasLevels;
        const char* frame;
        bool shownLocked;
    };
    // The last case is the one where input and result differ: it is passed as unlocked, but having
    // no levels makes it show the coming-soon picture, report itself locked and dim to 127.
    const Case cases[] = {
        {0, false, true, "UI Assets/dawn-thumb.png", false},
        {2, true, true, "UI Assets/dusk-thumb.png", true},
        {5, false, true, "UI Assets/night-thumb.png", false},
        {1, false, false, "UI Assets/coming-soon-thumb.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        LevelPackThumbnail* thumbnail = LevelPackThumbnail::create(c.group, c.locked, c.hasLevels);
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_TRUE(shows(thumbnail->picture(), c.frame));
        EXPECT_EQ(thumbnail->locked(), c.shownLocked);
        EXPECT_EQ(thumbnail->picture()->getOpacity(), c.shownLocked ? 127 : 255);
    }
}

} // namespace
