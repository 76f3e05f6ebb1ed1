// The leaderboard scores of a save: which positions get which scores, and that the achievement
// cache decides what is sent to the store platform.
#include "save/progress/SaveManager.h"

#include "services/data/LeaderboardTable.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"
#include "services/social/AchievementBridge.h"
#include "services/social/AchievementCache.h"
#include "services/social/SocialPlatformI.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Story packs 0 to 3 and co-op pack 0; the downloaded list adds pack 4.
const char* const kScoresLevels = R"(<levels>
  <sp_levels>
    <pack id="0"><dawn><level id="1"/></dawn><day><level id="2"/></day></pack>
    <pack id="1"><dawn><level id="11"/><level id="12"/></dawn></pack>
    <pack id="2"><dawn><level id="21"/></dawn></pack>
    <pack id="3"><dawn><level id="31"/></dawn></pack>
  </sp_levels>
  <coop_levels>
    <pack id="0"><dawn><level id="101"/></dawn></pack>
  </coop_levels>
</levels>)";
const char* const kScoresOnline = R"(<online_levels><sp_levels>
  <pack id="4"><dawn><level id="401"/></dawn></pack>
</sp_levels></online_levels>)";

// A platform that records the scores uploaded to it, by leaderboard position.
class ScorePlatform : public SocialPlatformI {
public:
    std::vector<std::pair<int32_t, int32_t>> uploads;
    std::vector<std::string> names;
    int32_t answer = 1;

    void signIn(int32_t) override {}
    bool isSignedIn() override { return true; }
    void update() override {}
    int32_t setAchievementProgress(const std::string&, int32_t, int32_t) override { return 1; }
    void syncAchievements() override {}
    bool isAchievementCompleted(const std::string&) override { return false; }
    int32_t achievementProgress(const std::string&) override { return 0; }
    void showAchievements() override {}
    void showLeaderboard(const std::string&) override {}
    int32_t uploadScore(const LeaderboardSlot& board, int32_t score) override {
        // Position 27 is the table's empty slot: from 27 on a board's number is one below its position.
        uploads.emplace_back(board.number < 27 ? board.number : board.number + 1, score);
        names.push_back(board.name);
        return answer;
    }
    bool downloadScores(const LeaderboardSlot&, int32_t, int32_t, LeaderboardResult&) override {
        return false;
    }
    std::string userName() override { return "Me"; }
};

using Scores = std::vector<std::pair<int32_t, int32_t>>;

class LeaderboardScoresTest : public ::testing::Test {
protected:
    void SetUp() override {
        levelsDocument.clear();
        levelsDocument.parse<0>(m_levels.data());
        m_online.parse<0>(m_onlineText.data());
        setOnlineLevelsProvider([this] { return rootElement(&m_online); });
        buildLeaderboardTable();
        theAchievementCache = &cache;
        theSocialPlatform = &platform;
        SaveManager::reportAchievement = [](const std::string&, int32_t, bool) {};

        // Pack 0: both levels done with best times, 12 clones, 2 missions. Pack 1: done, one level
        // without a best time, no clones, 1 mission. Pack 2: not done, 3 clones. Pack 3: done in 60
        // ticks, 1 clone. Co-op pack 0: done in 3600 ticks, 4 clones, 1 mission. Downloaded pack 4:
        // done, 9 clones, 1 mission.
        set(1, levelCompleted | levelMission1 | levelMission2, 5, 600);
        set(2, levelCompleted, 7, 1200);
        set(11, levelCompleted | levelMission3, 0, 300);
        set(12, levelCompleted, 0, noBestTime);
        set(21, 0, 3, 900);
        set(31, levelCompleted, 1, 60);
        set(101, levelCompleted | levelMission1, 4, 3600);
        set(401, levelCompleted | levelMission1, 9, 120);
    }
    void TearDown() override {
        SaveManager::reportAchievement = nullptr;
        SaveManager::communityClonesTotal = nullptr;
        resetSocialState();
        setOnlineLevelsProvider(nullptr);
        levelsDocument.clear();
    }

    void set(int32_t id, uint8_t flags, uint8_t clones, uint32_t ticks) {
        manager.setLevelRecord(id, SaveLevelRecord{.flags = flags, .bestClones = clones, .bestTime = ticks});
    }

    SaveManager manager;
    AchievementCache cache;
    ScorePlatform platform;

private:
    std::string m_levels = kScoresLevels;
    std::string m_onlineText = kScoresOnline;
    rapidxml::xml_document<char> m_online;
};

TEST_F(LeaderboardScoresTest, EachScoreGoesToItsPosition) {
    manager.submitLeaderboardScores();
    const Scores expected = {
        // Single player: pack 0's clones, missions and best time (1800 ticks); pack 1 has no clones
        // and one level without a best time; pack 2 is not completed; pack 3's clones and best time;
        // the totals, but no total best time while pack 2 is not done.
        {2, 12},
        {3, 2},
        {23, 29999},
        {5, 1},
        {6, 3},
        {8, 1},
        {26, 999},
        {0, 16},
        {1, 3},
        // Co-op, all done: the pack and its totals.
        {14, 4},
        {15, 1},
        {29, 59999},
        {12, 4},
        {13, 1},
        {28, 59999},
        // The downloaded pack 4: clones and missions only; its totals (9 and 1) to positions 0 and 1
        // again, which the cache holds larger and accepted, so they are not sent.
        {10, 9},
        {11, 1},
        // The community clones, also when 0.
        {33, 0},
    };
    EXPECT_EQ(platform.uploads, expected);
    for (const std::string& name : platform.names)
        EXPECT_FALSE(name.empty()) << "position 27 is never used";
    EXPECT_EQ(cache.leaderboards().count(22), 0u) << "no single-player best time total";
}

TEST_F(LeaderboardScoresTest, OnlyWhatTheCacheAsksForIsSentAgain) {
    manager.submitLeaderboardScores();
    platform.uploads.clear();
    manager.submitLeaderboardScores();
    EXPECT_TRUE(platform.uploads.empty()) << "accepted scores that did not grow";

    // A score whose sync state is 0 again is sent once more; one that grew is sent.
    cache.clearScoreState(2);
    set(31, levelCompleted, 6, 60);
    manager.submitLeaderboardScores();
    EXPECT_EQ(platform.uploads, (Scores{{2, 12}, {8, 6}, {0, 21}}));

    // A refused score stays to be sent.
    platform.answer = 0;
    SaveManager::communityClonesTotal = [] { return 12; };
    platform.uploads.clear();
    manager.submitLeaderboardScores();
    EXPECT_EQ(platform.uploads, (Scores{{33, 12}}));
    platform.uploads.clear();
    manager.submitLeaderboardScores();
    EXPECT_EQ(platform.uploads, (Scores{{33, 12}}));
}

TEST_F(LeaderboardScoresTest, BestTimesInMilliseconds) {
    const std::pair<int64_t, int32_t> cases[] = {
        {1, 16},
        {60, 999},
        {1800, 29999},
        {3600, 59999},
        {5184000, 86399968},
        {16777217, 279620160}, // as a float the tick count is 16777216
        {200000000, std::numeric_limits<int32_t>::max()},
    };
    for (const auto& [ticks, milliseconds] : cases)
        EXPECT_EQ(SaveManager::leaderboardMilliseconds(ticks), milliseconds) << ticks;
}

TEST_F(LeaderboardScoresTest, ReportingProgressSubmitsTheScoresThenRecounts) {
    std::vector<std::string> order;
    size_t uploadsBeforeReports = 0;
    SaveManager::reportAchievement = [&](const std::string& id, int32_t, bool notify) {
        EXPECT_FALSE(notify);
        if (order.empty())
            uploadsBeforeReports = platform.uploads.size();
        order.push_back(id);
    };
    manager.reportProgress();
    EXPECT_EQ(uploadsBeforeReports, 18u);
    EXPECT_EQ(platform.uploads.size(), 18u);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "day_1_dawn_cleared");
    EXPECT_EQ(order.back(), "daydream_one_try");
}

} // namespace
