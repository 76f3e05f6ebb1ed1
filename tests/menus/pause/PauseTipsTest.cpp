// The pause menu's level tips: which tips the player may step to, how stepping wraps, and which
// sheet a tip's picture comes from.
#include "menus/pause/PauseTips.h"

#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Five tips: the first opens at once; the second needs 2 levels of the first pack, the third 5 of
// the first and 1 of the second, the fourth 8 of the first (none of the second), the fifth 3 of
// the second. Tip 30 is the level's own. The loading screen's lists sit among them.
const char* const kTips = R"(<tips>
  <tip id="10" minLevelDay1="0"/>
  <tip id="20" minLevelDay1="2" minLevelDay2="-1"/>
  <hints><flow><tip id="99" minLevelDay1="50"/></flow></hints>
  <tip id="30" minLevelDay1="5" minLevelDay2="1"/>
  <editor_hints><hint id="98"/></editor_hints>
  <tip id="40" minLevelDay1="8" minLevelDay2="-1"/>
  <tip id="50" minLevelDay2="3"/>
</tips>)";

class PauseTipsTest : public testing::Test {
protected:
    void SetUp() override {
        text.assign(kTips, kTips + std::char_traits<char>::length(kTips) + 1);
        document.parse<0>(text.data());
    }
    const XmlNode* root() { return rootElement(&document); }

    std::vector<char> text;
    XmlDocument document;
};

TEST_F(PauseTipsTest, OnlyTheRootsTipElementsAreLevelTips) {
    PauseTips tips(root());
    tips.choose(99, {0, 0, 0, 0});
    // 99 is a loading-screen tip: the level's tip is then the first.
    EXPECT_EQ(tips.currentIndex(), 0);
    EXPECT_EQ(xmlIntAttribute(tips.current(), "id", -1), 10);
}

TEST_F(PauseTipsTest, TheLastUnlockedTipFollowsThePacksCompletedInOrder) {
    struct Case {
        const char* what;
        int32_t tipId;
        PauseTips::PackCounts counts;
        int32_t current;
        int32_t lastUnlocked;
    };
    const Case cases[] = {
        // Day 1 stops before tip 20; day 2 stops before tip 30 (1 needed), whose predecessor lies
        // after the current tip and wins; each rule stops at its own first tip out of reach.
        {"nothing completed", 10, {0, 0, 0, 0}, 0, 1},
        {"two of day 1", 10, {2, 0, 0, 0}, 0, 1},
        {"five of day 1, one of day 2", 10, {5, 1, 0, 0}, 0, 3},
        {"day 2 reaches its maximum", 10, {0, 3, 0, 0}, 0, 4},
        {"day 1 reaches its maximum", 10, {8, 0, 0, 0}, 0, 4},
        {"a later pack started", 10, {0, 0, 1, 0}, 0, 4},
        {"the last pack started", 10, {0, 0, 0, 1}, 0, 4},
        // The level's own tip is unlocked even when the counts would stop earlier.
        {"the level's tip lies further", 40, {0, 0, 0, 0}, 3, 3},
    };
    for (const Case& c : cases) {
        PauseTips tips(root());
        tips.choose(c.tipId, c.counts);
        EXPECT_EQ(tips.currentIndex(), c.current) << c.what;
        EXPECT_EQ(tips.lastUnlockedIndex(), c.lastUnlocked) << c.what;
        EXPECT_EQ(tips.canStep(), c.lastUnlocked > 0) << c.what;
    }
}

TEST_F(PauseTipsTest, SteppingWrapsBetweenTheFirstAndTheLastUnlockedTip) {
    PauseTips tips(root());
    tips.choose(10, {5, 1, 0, 0});
    ASSERT_EQ(tips.lastUnlockedIndex(), 3);
    std::vector<int32_t> forwards;
    for (int i = 0; i < 4; ++i) {
        tips.step(true);
        forwards.push_back(tips.currentIndex());
    }
    EXPECT_EQ(forwards, (std::vector<int32_t>{1, 2, 3, 0}));
    std::vector<int32_t> backwards;
    for (int i = 0; i < 4; ++i) {
        tips.step(false);
        backwards.push_back(tips.currentIndex());
    }
    EXPECT_EQ(backwards, (std::vector<int32_t>{3, 2, 1, 0}));
}

TEST_F(PauseTipsTest, TheSheetFollowsTheDeviceAndAnEmptyNameCountsAsNone) {
    const char* const sheets = R"(<tips>
  <tip kb="1" spritesheet-keyboard="keys.plist" spritesheet-pc="mouse.plist" spritesheet-controller="pad.plist" spritesheet="plain.plist"/>
  <tip spritesheet-controller="pad.plist" spritesheet="plain.plist"/>
  <tip spritesheet="plain.plist"/>
  <tip spritesheet-keyboard="" spritesheet-pc="" spritesheet-controller="" spritesheet="plain.plist"/>
  <tip spritesheet=""/>
  <tip/>
</tips>)";
    std::vector<char> buffer(sheets, sheets + std::char_traits<char>::length(sheets) + 1);
    XmlDocument doc;
    doc.parse<0>(buffer.data());
    std::vector<const XmlNode*> tip;
    for (const XmlNode* t = firstChildElement(rootElement(&doc)); t; t = nextSiblingElement(t)) {
        tip.push_back(t);
    }
    struct Case {
        size_t tip;
        bool keyboard;
        bool pad;
        const char* sheet;
    };
    const Case cases[] = {
        {0, true, false, "keys.plist"},   {0, false, true, "mouse.plist"}, {1, true, true, "pad.plist"},
        {1, true, false, "plain.plist"},  {2, false, true, "plain.plist"}, {3, true, true, "plain.plist"},
        {3, false, false, "plain.plist"}, {4, true, false, nullptr},       {5, false, true, nullptr},
    };
    for (const Case& c : cases) {
        const char* sheet = tipSpritesheetName(tip[c.tip], c.keyboard, c.pad);
        EXPECT_STREQ(sheet, c.sheet) << "tip " << c.tip << " keyboard " << c.keyboard << " pad " << c.pad;
    }
}

} // namespace
