// The achievements table in both forms: its row count from the platform, the opening on the first
// new achievement, the new marks cleared on close and on leaving the scene, the small form's
// touches and focus, the momentum scroll, and where the large form returns to.
#include "SocialScreenFixture.h"

#include "menus/social/AchievementTableViewLayer.h"
#include "save/banners/NotificationLayer.h"
#include "ui/scroll/TableView.h"
#include "ui/scroll/TableViewCell.h"

namespace {

// Drives the table layer as a player would and checks what it leaves in the achievement cache and
// in the scene. Each test puts marks into the cache, opens the layer through the fixture, lets
// frames run and then reads cards, offsets or the list of screens made. The marks normally go in
// before the opening, because the layer picks them up as it builds its cards. The scroll velocity
// is static and so shared by all layers, which is why it is reset before each test.
class AchievementTableTest : public SocialScreenFixture {
protected:
    void SetUp() override {
        SocialScreenFixture::SetUp();
        // The focus test below ends with this value above zero; without the reset it would carry
        // over into the next layer opened.
        AchievementTableViewLayer::scrollVelocity() = 0.0f;
        for (const char* id : {"day_1_dawn_cleared", "day_1_dusk_cleared", "eggs_10"})
            cache.setProgress(id, 100);
    }
    // Only the large form is told where it came from, so fromOptions has no effect when small is
    // true. The null check has to be EXPECT, because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    AchievementTableViewLayer* open(bool small, bool fromOptions = false) {
        AchievementTableViewLayer* layer = AchievementTableViewLayer::create(nullptr, small);
        EXPECT_NE(layer, nullptr);
        if (!small)
            layer->setWorld(nullptr, fromOptions);
        scene->addChildWithZAndTag(layer, 0, small ? 109 : 1000);
        frame(kFrame);
        return layer;
    }
    // Gives null both for a row scrolled out of view and for a visible row without a card, so
    // tests assert on the result before using it.
    static NotificationLayer* card(AchievementTableViewLayer* layer, uint32_t row) {
        engine::ui::TableViewCell* cell = layer->table()->cellAtIndexIfVisible(row);
        return cell ? dynamic_cast<NotificationLayer*>(cell->findChildByTag(1000 + static_cast<int32_t>(row)))
                    : nullptr;
    }
};

TEST_F(AchievementTableTest, RowsFollowThePlatformsTotalAndShowTheMarks) {
    achievementTotal = 7; // two more than the list holds: those rows stay empty
    cache.setNotified("day_1_dusk_cleared", true);
    AchievementTableViewLayer* layer = open(false);
    ASSERT_EQ(layer->numberOfCells(layer->table()), 7u);
    ASSERT_NE(card(layer, 0), nullptr);
    EXPECT_FALSE(card(layer, 0)->hasNewBadge());
    ASSERT_NE(card(layer, 2), nullptr);
    EXPECT_TRUE(card(layer, 2)->hasNewBadge());
    // The set holds marked achievements, not finished ones: day_1_dawn_cleared is also at 100 but
    // has no mark.
    EXPECT_EQ(layer->shownNewAchievements(), std::set<std::string>{"day_1_dusk_cleared"});
    // Jumps without animation, since row 6 can only be fetched once it is in view.
    layer->table()->scrollToOffset(layer->table()->maxContainerOffset(), false);
    engine::ui::TableViewCell* last = layer->table()->cellAtIndexIfVisible(6);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getChildCount(), 0u) << "no achievement for that row";
}

TEST_F(AchievementTableTest, OpensOnTheFirstNewAchievementAndClearsTheMarksItShowedOnClose) {
    achievementTotal = 5;
    cache.setNotified("day_1_dusk_cleared", true);
    cache.setNotified("eggs_10", true);
    AchievementTableViewLayer* layer = open(false);
    // Closing takes the layer out of its parent; this extra reference keeps it readable for the
    // getParent check and is given back at the end.
    layer->retain();
    frames(15); // the 0.15 s scroll
    engine::ui::TableView* table = layer->table();
    // The minimum offset shows row 0 at the top and each row is 96 high, so row 2 sits 192 above
    // it.
    EXPECT_NEAR(table->contentOffset().y, table->minContainerOffset().y + 2 * 96.0f, 0.01f)
        << "row 2 at the top";
    frames(10);
    layer->onSystemKey(1);
    frames(17);
    EXPECT_EQ(made, std::vector<std::string>{"main menu -1"});
    EXPECT_EQ(layer->getParent(), nullptr);
    EXPECT_FALSE(cache.isNotified("day_1_dusk_cleared"));
    EXPECT_FALSE(cache.isNotified("eggs_10"));
    layer->release();
}

TEST_F(AchievementTableTest, LeavingTheSceneClearsOnlyTheMarksShown) {
    achievementTotal = 5;
    cache.setNotified("day_1_dawn_cleared", true);
    AchievementTableViewLayer* layer = open(true);
    layer->retain();
    // A mark on an achievement whose card was not built stays.
    cache.setProgress("day_1_cleared", 100);
    // Marked only after the opening, so the layer never showed it and must not clear it.
    cache.setNotified("day_1_cleared", true);
    // Removed directly, without the closing slide: the marks have to go on this path too.
    layer->removeFromParentWithCleanup(true);
    EXPECT_FALSE(cache.isNotified("day_1_dawn_cleared"));
    EXPECT_TRUE(cache.isNotified("day_1_cleared"));
    layer->release();
}

TEST_F(AchievementTableTest, TheSmallFormTakesNoTouchesAndScrollsOnlyWithTheFocus) {
    achievementTotal = 5;
    AchievementTableViewLayer* small = open(true);
    engine::Touch* outside = touchAt(1100.0f, 600.0f);
    EXPECT_FALSE(small->onTouchBegan(outside, nullptr));
    small->onSystemKey(1);
    EXPECT_FALSE(small->closing()) << "the small form has no back of its own";

    small->padFocus = false;
    small->onButtonDown(0, engine::PadButton::Down);
    frames(5);
    EXPECT_EQ(AchievementTableViewLayer::scrollVelocity(), 0.0f);
    // Lets go of the button first, so that the second press is a fresh one made with the focus.
    small->onButtonUp(0, engine::PadButton::Down);
    small->padFocus = true;
    small->onButtonDown(0, engine::PadButton::Down);
    frames(5);
    EXPECT_GT(AchievementTableViewLayer::scrollVelocity(), 0.0f);
}

TEST_F(AchievementTableTest, TheLargeFormClosesOnATapOutsideAndReturnsWhereItCameFrom) {
    struct Case {
        bool fromOptions;
        const char* made;
        int32_t tag;
    };
    for (const Case& c : {Case{true, "options 35", 20}, Case{false, "main menu -1", 6}}) {
        SCOPED_TRACE(c.made);
        // Each pass compares the whole list, so the screen made by the previous pass must be gone.
        made.clear();
        AchievementTableViewLayer* layer = open(false, c.fromOptions);
        frames(20);
        engine::Touch* outside = touchAt(10.0f, 10.0f);
        ASSERT_TRUE(layer->onTouchBegan(outside, nullptr));
        layer->onTouchEnded(outside, nullptr);
        frames(17);
        EXPECT_EQ(made, std::vector<std::string>{c.made});
        engine::Node* next = scene->findChildByTag(c.tag);
        ASSERT_NE(next, nullptr);
        // Takes the new screen away, so the next case starts without it.
        scene->removeChildWithCleanup(next, true);
    }
}

} // namespace
