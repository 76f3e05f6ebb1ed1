// The feed list's rules that need no screen: the reply's filter, the card places, the filter a feed
// opens with, the tabs, the cached picture's name, the decorations and the titles.
#include "community/feeds/CommunityFeedRules.h"
#include "services/bytes/RandomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace communityfeed;

OnlineFeed feedOf(const std::string& filterName, int32_t count, int32_t flags = 1) {
    OnlineFeed feed;
    feed.name = filterName;
    feed.filterName = filterName;
    feed.countOfLevels = count;
    feed.flags = flags;
    return feed;
}

// A feed stays if its count is above zero: 12 and 1 pass, 0 and -4 do not. The last-played and
// favourite feeds arrive with a count of 0 and stay when the player has such levels; their flags
// are then replaced, 7 by 32 and 2 by 64. The word has to begin the filter name, as xlastplayed is
// dropped.
TEST(CommunityFeedRulesTest, TheReplyKeepsFeedsWithLevelsAndThePlayersOwnFeedsWhileTheyHaveLevels) {
    struct Row {
        bool recent;
        bool liked;
        std::vector<std::string> kept; // filter name and flags
    };
    const Row rows[] = {
        {false, false, {"newest_sp 1", "top_sp 3"}},
        {true, false, {"newest_sp 1", "top_sp 3", "lastplayed_sp 32"}},
        {false, true, {"newest_sp 1", "top_sp 3", "favourite_sp 64"}},
        {true, true, {"newest_sp 1", "top_sp 3", "lastplayed_sp 32", "favourite_sp 64"}},
    };
    for (const Row& row : rows) {
        std::vector<OnlineFeed> feeds = {feedOf("newest_sp", 12),      feedOf("empty_sp", 0),
                                         feedOf("top_sp", 1, 3),       feedOf("lastplayed_sp", 0, 7),
                                         feedOf("favourite_sp", 0, 2), feedOf("negative", -4),
                                         feedOf("xlastplayed", 0)};
        filterFeeds(feeds, row.recent, row.liked);
        std::vector<std::string> kept;
        for (const OnlineFeed& feed : feeds)
            kept.push_back(feed.filterName + " " + std::to_string(feed.flags));
        EXPECT_EQ(kept, row.kept) << row.recent << row.liked;
    }
}

TEST(CommunityFeedRulesTest, AReplyWithoutUsableFeedsLeavesAnEmptyStrip) {
    std::vector<OnlineFeed> feeds = {feedOf("a", 0), feedOf("lastplayed_mp", 0), feedOf("favourite_mp", 0)};
    filterFeeds(feeds, false, false);
    EXPECT_TRUE(feeds.empty());
}

TEST(CommunityFeedRulesTest, CardsStandInTwoStaggeredRowsOfColumns) {
    // Window height 720, card width 200, no safe margin.
    struct Row {
        int32_t index;
        float x;
        float y;
    };
    // Two cards share a column, the even index at the larger y. Column centres are 25 + 100 + 216
    // * column, which gives 125, 341 and 557. Heights are offsets from 360, half the window, and
    // alternate between two pairs, so column 2 repeats column 0.
    const Row rows[] = {
        {0, 125.0f, 360.0f + 0.42f * 320.0f}, {1, 125.0f, 360.0f - 0.30f * 320.0f},
        {2, 341.0f, 360.0f + 0.46f * 320.0f}, {3, 341.0f, 360.0f - 0.26f * 320.0f},
        {4, 557.0f, 360.0f + 0.42f * 320.0f}, {5, 557.0f, 360.0f - 0.30f * 320.0f},
    };
    for (const Row& row : rows) {
        const engine::Point at = cardPosition(row.index, 200.0f, 0.0f, 720.0f);
        EXPECT_FLOAT_EQ(at.x, row.x) << row.index;
        EXPECT_FLOAT_EQ(at.y, row.y) << row.index;
    }
    // The safe margin moves the card by its full width: 125 + 30 = 155.
    EXPECT_FLOAT_EQ(cardPosition(0, 200.0f, 30.0f, 720.0f).x, 155.0f);
}

TEST(CommunityFeedRulesTest, AShortStripIsCentredUntilItsEdgeReachesTheWindow) {
    struct Row {
        float rightEdge;
        float window;
        float shift;
    };
    // The shift is half of what the window leaves beyond the right edge and a margin of 25: (1280
    // - 441 - 25) / 2 = 407. At 1255 nothing is left, and at 1400 the negative rest becomes 0
    // rather than pulling the strip left.
    const Row rows[] = {
        {341.0f + 100.0f, 1280.0f, (1280.0f - 441.0f - 25.0f) / 2.0f},
        {1254.0f, 1280.0f, 0.5f},
        {1255.0f, 1280.0f, 0.0f},
        {1400.0f, 1280.0f, 0.0f},
        {441.0f, 1137.78f, (1137.78f - 441.0f - 25.0f) / 2.0f},
        {1112.78f, 1137.78f, 0.0f},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(centringShift(row.rightEdge, row.window), row.shift, 1e-3)
            << row.rightEdge << " " << row.window;
}

TEST(CommunityFeedRulesTest, AFeedOpensWithItsModesBitUnlessItIsASearchOrFiltered) {
    struct Row {
        int32_t flags;
        int32_t bits;
        GameMode mode;
        int32_t expected;
    };
    // With flag 2 or 4 set, the feed keeps its own bits, also with both set as in 6. The other
    // feeds get the bit of the mode, 4, 8 or 16, and lose what they had: the 3 in the fourth row
    // becomes 8.
    const Row rows[] = {
        {1, 0, GameMode::SinglePlayer, 4},    {1, 0, GameMode::Coop, 8},
        {1, 0, GameMode::Multiplayer, 16},    {0x20, 3, GameMode::Coop, 8},
        {0x40, 0, GameMode::Multiplayer, 16}, {2, 3, GameMode::SinglePlayer, 3},
        {4, 17, GameMode::Coop, 17},          {6, 9, GameMode::Multiplayer, 9},
    };
    for (const Row& row : rows) {
        OnlineFeed feed = feedOf("f", 1, row.flags);
        feed.filterBits = row.bits;
        EXPECT_EQ(openingFilterBits(feed, row.mode), row.expected) << row.flags << " " << numberOf(row.mode);
    }
}

TEST(CommunityFeedRulesTest, TabsRunSinglePlayerCoopMultiplayer) {
    const std::pair<GameMode, int32_t> tabs[3] = {
        {GameMode::SinglePlayer, 0}, {GameMode::Coop, 1}, {GameMode::Multiplayer, 2}};
    for (const auto& [mode, tab] : tabs) {
        EXPECT_EQ(tabOfMode(mode), tab);
        EXPECT_EQ(modeOfTab(tab), mode);
    }
    // Buttons 13 and 14 move one tab and stop at either end.
    const GameMode moves[3][3] = {{GameMode::SinglePlayer, GameMode::SinglePlayer, GameMode::Coop},
                                  {GameMode::Coop, GameMode::SinglePlayer, GameMode::Multiplayer},
                                  {GameMode::Multiplayer, GameMode::Coop, GameMode::Multiplayer}};
    // The columns are the starting mode, the tab before it and the tab after it; at an end the
    // mode stays.
    for (const auto& row : moves) {
        EXPECT_EQ(previousTabMode(row[0]), row[1]) << numberOf(row[0]);
        EXPECT_EQ(nextTabMode(row[0]), row[2]) << numberOf(row[0]);
    }
}

TEST(CommunityFeedRulesTest, OnlyPlainNamesNameACachedPicture) {
    struct Row {
        std::string filterName;
        std::string file;
    };
    // The filter name becomes part of a file name, so separators, dots, spaces and non-ASCII bytes
    // give an empty result, as do an empty name and one over 64 bytes. The length 3 is passed for
    // the name with a zero byte because a plain literal would end there and leave the valid name
    // a.
    const Row rows[] = {
        {"lastplayed_sp", "lastplayed_sp_0.jpg"},
        {"mySP", "mySP_0.jpg"},
        {"myCOOP", "myCOOP_0.jpg"},
        {"myMP", "myMP_0.jpg"},
        {"favourite-coop", "favourite-coop_0.jpg"},
        {std::string(64, 'a'), std::string(64, 'a') + "_0.jpg"},
        {std::string(65, 'a'), ""},
        {"", ""},
        {"../../x", ""},
        {"a/b", ""},
        {".", ""},
        {"a\\b", ""},
        {"a b", ""},
        {std::string("a\0b", 3), ""},
        {"caf\xc3\xa9", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(cachedPictureName(row.filterName), row.file) << row.filterName;
}

TEST(CommunityFeedRulesTest, TheTwoDecorationsDifferAndComeFromOneGenerator) {
    // Two generators with one seed run side by side; equal pairs in 500 rounds show that the picks
    // depend on the generator alone.
    RandomGenerator random(1234);
    RandomGenerator again(1234);
    std::set<int32_t> seen;
    const std::vector<int32_t>& levels = decorationLevels();
    for (int i = 0; i < 500; ++i) {
        int32_t a = 0;
        int32_t b = 0;
        int32_t c = 0;
        int32_t d = 0;
        pickTwoDecorations(random, a, b);
        pickTwoDecorations(again, c, d);
        EXPECT_NE(a, b);
        EXPECT_EQ(a, c);
        EXPECT_EQ(b, d);
        EXPECT_NE(std::find(levels.begin(), levels.end(), a), levels.end());
        EXPECT_NE(std::find(levels.begin(), levels.end(), b), levels.end());
        seen.insert(a);
        seen.insert(b);
    }
    // 1000 picks from a fixed seed must cover the whole list, so an index that leaves out an end
    // entry shows up here.
    EXPECT_EQ(seen.size(), levels.size());
}

TEST(CommunityFeedRulesTest, TitlesAreValidTextOfBoundedLength) {
    struct Row {
        std::string text;
        size_t max;
        std::string expected;
    };
    // The limit counts bytes: café takes five, so a limit of 4 drops both bytes of é and gives
    // caf. A byte that fits no valid sequence becomes one question mark, so the three bytes of the
    // surrogate give three. The literal with \xff is split because b would otherwise be read as
    // another hex digit.
    const Row rows[] = {
        {"Newest", 64, "Newest"},
        {"caf\xc3\xa9", 64, "caf\xc3\xa9"},
        {"caf\xc3\xa9", 4, "caf"}, // never half a character
        {"a\xff"
         "b",
         64, "a?b"},                 // a byte that starts nothing
        {"a\xc3", 64, "a?"},         // a sequence cut short
        {"\xc0\xaf", 64, "??"},      // an overlong form
        {"\xed\xa0\x80", 64, "???"}, // a surrogate
        {"%s%n%d", 64, "%s%n%d"},    // shown as text, never a format
        {std::string(100000, 'x'), 64, std::string(64, 'x')},
        {"", 64, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(boundedTitle(row.text, row.max), row.expected) << row.text.size();
}

} // namespace
