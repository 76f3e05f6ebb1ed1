/*
 * Tests the rules behind the level cards and their paging as plain functions, with no client or
 * screen. SeededProgress plays and completes a fixed set of levels; cardMarks turns that progress
 * and a level into what a card shows, and firstPageRequest and nextPageRequest turn it and a feed
 * into what to ask the service. The remaining tests cover star ratings, card places and pool size,
 * the merging of pages, keyword length, the split of search hits by mode and the choice of
 * pictures.
 */
#include "community/feeds/CommunityLevelRules.h"
#include "community/feeds/CommunityFeedRules.h"
#include "online/content/CommunityProgress.h"
#include "services/bytes/RandomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// 19 characters, the only length at which the card test gets an updated badge; stamps of 18 and 20
// give none.
constexpr const char* kStamp = "2026-11-02 10:20:30";

OnlineLevel levelWith(const std::string& id, int32_t mode, const std::string& stamp = kStamp) {
    OnlineLevel level;
    level.serviceLevelId = id;
    level.shortId = id.substr(0, 5);
    level.gameMode = gameModeFrom(mode);
    level.timestampText = stamp;
    return level;
}

// A progress of five levels: played; completed with 12 clones; completed clean; liked; played in an
// older version.
struct SeededProgress {
    SeededProgress() {
        progress.clock = [] { return int64_t{1'800'000'000}; };
        progress.uploadSave = [] {};
        progress.recordCommunityLevelPlayed("played-1", "playd", kStamp, GameMode::SinglePlayer);
        progress.recordCommunityLevelPlayed("clones-12", "clone", kStamp, GameMode::SinglePlayer);
        progress.markCommunityLevelCompleted("clones-12");
        progress.setCommunityLevelClones("clones-12", 12);
        // Answers true only while clean-1 is completed. clones-12 was completed before and multi-1
        // comes after the reset, so neither counts as clean.
        progress.completedOnFirstTry = [] { return true; };
        progress.recordCommunityLevelPlayed("clean-1", "clean", kStamp, GameMode::SinglePlayer);
        progress.markCommunityLevelCompleted("clean-1");
        progress.completedOnFirstTry = nullptr;
        progress.recordCommunityLevelPlayed("liked-1", "liked", kStamp, GameMode::SinglePlayer);
        // This rating is what makes liked-1 the one favourite: no other level here gets one.
        progress.setCommunityLevelRating("liked-1", 1.0f, 0.5f);
        // Recorded with an older stamp than kStamp, so a level listed with kStamp reads as updated
        // since it was played.
        progress.recordCommunityLevelPlayed("older-1", "older", "2025-01-01 00:00:00",
                                            GameMode::SinglePlayer);
        progress.recordCommunityLevelPlayed("multi-1", "multi", kStamp, GameMode::Multiplayer);
        progress.markCommunityLevelCompleted("multi-1");
        progress.setCommunityLevelClones("multi-1", 7);
    }
    CommunityProgress progress;
};

} // namespace

TEST(CommunityLevelRules, RatingsShowWholeAndHalfStars) {
    struct Row {
        float rating;
        int32_t halves;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The values fit 2 + 8 * rating, rounded and held to 0 to 10: 0.6 gives 6.8 and so 7, 0.55
    // gives 6.4 and so 6. A rating of 0 is still one star, and NaN gives 0.
    const Row rows[] = {{0.5f, 6},   {0.55f, 6},  {0.6f, 7},   {0.7f, 8},   {1.0f, 10}, {0.0f, 2}, {-1.0f, 0},
                        {1e30f, 10}, {-1e30f, 0}, {0.95f, 10}, {0.99f, 10}, {nan, 0},   {inf, 10}, {-inf, 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(communitylevels::ratingHalfStars(row.rating), row.halves) << row.rating;
    }
    // 3½ stars: three whole, the fourth's left half, the fifth hidden.
    const float fractions[] = {1.0f, 1.0f, 1.0f, 0.5f, 0.0f};
    for (int32_t star = 1; star <= 5; ++star) {
        // A star covers two halves: with 7, the fourth has (7 - 6) / 2 = 0.5 and the fifth
        // nothing.
        EXPECT_EQ(communitylevels::starFraction(7, star), fractions[star - 1]) << star;
        EXPECT_EQ(communitylevels::starFraction(0, star), 0.0f) << star;
        EXPECT_EQ(communitylevels::starFraction(10, star), 1.0f) << star;
    }
}

TEST(CommunityLevelRules, CardsShowThePlayersProgress) {
    SeededProgress seeded;
    struct Row {
        const char* name;
        OnlineLevel level;
        bool panel;
        std::string clones;
        bool notPlayed, clean, favourite, updated;
    };
    // A level played but not completed shows 0 clones, not an empty text. The multiplayer level
    // has no panel and no clone text despite its 7 stored clones, yet it is not marked as
    // unplayed. The last three rows have a stamp of another length than 19, so no update is shown.
    const Row rows[] = {
        {"never played", levelWith("fresh-1", 0), false, "", true, false, false, false},
        {"played, not completed", levelWith("played-1", 0), true, "0", false, false, false, false},
        {"completed with 12 clones", levelWith("clones-12", 0), true, "12", false, false, false, false},
        {"completed clean", levelWith("clean-1", 0), true, "0", false, true, false, false},
        {"liked", levelWith("liked-1", 0), true, "0", false, false, true, false},
        {"played multiplayer", levelWith("multi-1", 1), false, "", false, false, false, false},
        {"older version", levelWith("older-1", 0), true, "0", false, false, false, true},
        {"time stamp of 20 characters", levelWith("older-1", 0, "2026-11-02 10:20:30Z"), true, "0", false,
         false, false, false},
        {"time stamp of 18 characters", levelWith("older-1", 0, "2026-11-02 10:20:3"), true, "0", false,
         false, false, false},
        {"no time stamp", levelWith("older-1", 0, "N/A"), true, "0", false, false, false, false},
    };
    for (const Row& row : rows) {
        const communitylevels::CardMarks marks = communitylevels::cardMarks(seeded.progress, row.level);
        EXPECT_EQ(marks.panelShown, row.panel) << row.name;
        EXPECT_EQ(marks.cloneText, row.clones) << row.name;
        EXPECT_EQ(marks.notPlayedMark, row.notPlayed) << row.name;
        EXPECT_EQ(marks.cleanMark, row.clean) << row.name;
        EXPECT_EQ(marks.favouriteBadge, row.favourite) << row.name;
        EXPECT_EQ(marks.updatedBadge, row.updated) << row.name;
    }
}

TEST(CommunityLevelRules, ThePoolHoldsTheCardsOfThreeWindowWidthsAndNoMoreThanTheLevels) {
    struct Row {
        int32_t levels;
        float windowWidth;
        int32_t cards;
    };
    // The cap fits two rows of 216-wide columns over three window widths: 3 * 1137.78 / 216 is
    // 15.8, so 16 columns and 32 cards; 3 * 1280 / 216 is 17.8, so 36. Below the cap the count is
    // that of the levels, as with 31, without rounding up to a full column.
    const Row rows[] = {{0, 1137.78f, 0},   {1, 1137.78f, 1},    {5, 1137.78f, 5},   {31, 1137.78f, 31},
                        {40, 1137.78f, 32}, {500, 1137.78f, 32}, {500, 1280.0f, 36}, {40, 1280.0f, 36}};
    for (const Row& row : rows) {
        EXPECT_EQ(communitylevels::poolCardCount(row.levels, 0.0f, row.windowWidth), row.cards)
            << row.levels << " levels, " << row.windowWidth << " wide";
    }
    // Five levels: the last card's right edge at the safe area's left + 657, so the strip is
    // centred on any window wider than that + 25.
    for (const float safeLeft : {0.0f, 44.0f}) {
        const engine::Point last = communitylevels::cardPosition(4, safeLeft, 640.0f, false);
        EXPECT_FLOAT_EQ(last.x + communitylevels::kCardWidth * 0.5f, safeLeft + 657.0f);
    }
    // Rows: even cards above, odd below, staggered.
    const float heights[] = {0.40f, -0.46f, 0.44f, -0.5f};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(communitylevels::cardPosition(i, 0.0f, 640.0f, false).y,
                        640.0f * 0.45f + heights[i] * 320.0f);
    }
    EXPECT_FLOAT_EQ(communitylevels::cardPosition(0, 0.0f, 640.0f, true).y, 640.0f * 0.45f + 0.30f * 320.0f);
    EXPECT_FLOAT_EQ(communitylevels::stripWidth(5, 0.0f, 1137.78f), 1137.78f);
    // 40 levels fill 20 columns, so the last centre is 19 steps past 125; the closing 125 is half
    // a card and the margin, 4354 in all. Five levels need less than the window, so their strip is
    // as wide as the window.
    EXPECT_FLOAT_EQ(communitylevels::stripWidth(40, 0.0f, 1137.78f), 25.0f + 100.0f + 216.0f * 19 + 125.0f);
}

TEST(CommunityLevelRules, PagesAreAskedByTheFeedsKind) {
    SeededProgress seeded;
    OnlineFeed plain;
    plain.filterName = "newest_sp";
    plain.filterBits = 4;
    // The special feeds are copies of the plain one and differ only in their flags, so the flags
    // alone decide how they are asked.
    OnlineFeed lastPlayed = plain;
    lastPlayed.flags = communitylevels::kLastPlayedFlag;
    OnlineFeed favourites = plain;
    favourites.flags = communitylevels::kFavouritesFlag;
    OnlineFeed search = plain;
    search.flags = OnlineFeed::searchFlag;

    const communitylevels::PageRequest first = communitylevels::firstPageRequest(plain, seeded.progress);
    EXPECT_TRUE(first.send);
    EXPECT_EQ(first.amount, 30);
    EXPECT_TRUE(first.levelIds.empty());
    EXPECT_EQ(first.startId, "");
    EXPECT_FALSE(first.lastPage);

    // The single-player recent list, newest first: every played level but the multiplayer one.
    const communitylevels::PageRequest recent =
        communitylevels::firstPageRequest(lastPlayed, seeded.progress);
    EXPECT_TRUE(recent.send);
    EXPECT_EQ(recent.amount, 5);
    EXPECT_EQ(recent.levelIds.size(), 5u);
    // The ids go out together in this one request, so no second page can follow.
    EXPECT_TRUE(recent.lastPage);

    const communitylevels::PageRequest liked = communitylevels::firstPageRequest(favourites, seeded.progress);
    EXPECT_TRUE(liked.send);
    // The request carries the five-character short id given at recording, not liked-1.
    EXPECT_EQ(liked.levelIds, std::vector<std::string>{"liked"});
    EXPECT_EQ(liked.amount, 1);

    EXPECT_FALSE(communitylevels::firstPageRequest(search, seeded.progress).send);

    std::vector<OnlineLevel> levels;
    for (int32_t i = 0; i < 30; ++i) {
        levels.push_back(levelWith("level-" + std::to_string(i), 0));
    }
    const communitylevels::PageRequest second =
        communitylevels::nextPageRequest(plain, seeded.progress, levels);
    EXPECT_TRUE(second.send);
    EXPECT_EQ(second.amount, 20);
    EXPECT_EQ(second.startId, "level-29");
    EXPECT_FALSE(communitylevels::nextPageRequest(lastPlayed, seeded.progress, levels).send);
    EXPECT_FALSE(communitylevels::nextPageRequest(search, seeded.progress, levels).send);
    // With no level shown there is no id to go on from, so nothing is sent.
    EXPECT_FALSE(communitylevels::nextPageRequest(plain, seeded.progress, {}).send);
    // Paging stops at 1000 levels: 999 still send a request, one more does not.
    levels.resize(999, levelWith("more", 0));
    EXPECT_TRUE(communitylevels::nextPageRequest(plain, seeded.progress, levels).send);
    levels.push_back(levelWith("thousandth", 0));
    EXPECT_FALSE(communitylevels::nextPageRequest(plain, seeded.progress, levels).send);
    // Favourites: the liked ids from the last level on; none left ends the paging.
    const std::vector<OnlineLevel> likedShown = {levelWith("zzzz-not-liked", 0)};
    const communitylevels::PageRequest noMore =
        communitylevels::nextPageRequest(favourites, seeded.progress, likedShown);
    EXPECT_FALSE(noMore.send);
    EXPECT_TRUE(noMore.lastPage);
}

TEST(CommunityLevelRules, APageAddsOnlyLevelsNotShownYet) {
    std::vector<OnlineLevel> levels = {levelWith("a", 0), levelWith("b", 0)};
    // The return value counts the levels added, so 0 means that the page brought nothing new. A
    // repeat inside the page itself counts once, as c does below.
    EXPECT_EQ(communitylevels::appendNewLevels(levels, {levelWith("a", 0), levelWith("b", 0)}), 0u);
    EXPECT_EQ(
        communitylevels::appendNewLevels(levels, {levelWith("b", 0), levelWith("c", 0), levelWith("c", 0)}),
        1u);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[2].serviceLevelId, "c");
}

TEST(CommunityLevelRules, KeywordsCountCharactersNotBytes) {
    struct Row {
        const char* text;
        bool searchable;
    };
    // A keyword needs 3 to 10 characters. äö has four bytes but only two characters and is
    // refused; three euro signs have nine bytes and pass.
    const Row rows[] = {{"", false},
                        {"ab", false},
                        {"abc", true},
                        {"\xC3\xA4\xC3\xB6\xC3\xBC", true}, // three 2-byte characters
                        {"\xC3\xA4\xC3\xB6", false},
                        {"abcdefghij", true},
                        {"abcdefghijk", false},
                        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", true}};
    for (const Row& row : rows) {
        EXPECT_EQ(communitylevels::isSearchableKeyword(row.text), row.searchable) << row.text;
    }
}

TEST(CommunityLevelRules, SearchHitsAreSplitByGameMode) {
    communitylevels::SearchHits hits;
    // List order follows the cards, not the mode numbers: list 1 holds co-op, mode 2, and list 2
    // holds multiplayer, mode 1. Modes 7 and -1 have no list and are dropped.
    hits.fill(
        {levelWith("m1", 1), levelWith("c1", 2), levelWith("x7", 7), levelWith("c2", 2), levelWith("u", -1)});
    EXPECT_TRUE(hits.lists[0].empty());
    ASSERT_EQ(hits.lists[1].size(), 2u);
    EXPECT_EQ(hits.lists[1][1].serviceLevelId, "c2");
    ASSERT_EQ(hits.lists[2].size(), 1u);
    EXPECT_EQ(hits.firstCardWithHits(), 1);
    EXPECT_EQ(hits.listOfMode(gameModeFrom(7)), nullptr);
    // A fill replaces the earlier hits, as the co-op list is empty afterwards.
    hits.fill({levelWith("s1", 0)});
    EXPECT_EQ(hits.firstCardWithHits(), 0);
    EXPECT_TRUE(hits.lists[1].empty());
    hits.fill({});
    EXPECT_EQ(hits.firstCardWithHits(), -1);
    // The filter bit of a card leads back to the card's mode, so the two mappings must be changed
    // together.
    for (int32_t card = 0; card < 3; ++card) {
        EXPECT_EQ(communitylevels::modeOfFilterBits(communitylevels::filterBitOfCard(card)),
                  communitylevels::modeOfCard(card));
    }
}

// Each slot's picture differs from the slot before, from one generator that never draws again.
TEST(CommunityLevelRules, AResultCardsPicturesDifferFromSlotToSlot) {
    const std::vector<int32_t>& levels = communityfeed::decorationLevels();
    std::vector<int32_t> seen;
    for (const uint32_t seed : {0u, 1u, 7u, 4294967294u}) {
        RandomGenerator random(seed);
        for (int round = 0; round < 200; ++round) {
            const std::array<int32_t, 3> pictures = communitylevels::searchCardDecorations(random);
            for (size_t slot = 0; slot < pictures.size(); ++slot) {
                EXPECT_NE(std::find(levels.begin(), levels.end(), pictures[slot]), levels.end());
                // Only neighbours must differ; the first and third picture may be the same.
                if (slot > 0) {
                    EXPECT_NE(pictures[slot], pictures[slot - 1]) << seed << " " << round;
                }
                if (std::find(seen.begin(), seen.end(), pictures[slot]) == seen.end())
                    seen.push_back(pictures[slot]);
            }
        }
    }
    // Every entry comes up, the last one too.
    EXPECT_EQ(seen.size(), levels.size());
}
