/*
 * Checks the functions between the game and a social platform: progress reports, leaderboard
 * requests, marking the user's own rows, sign-in state and share links. A report goes through the
 * cache, which decides whether it is sent; the platform's answer returns to the cache, and a first
 * completion reaches the listener. The bridge finds cache, platform and listener through globals,
 * which the fixture points at its own members before each test. The recording doubles keep what
 * they were given, so the tests compare whole lists of calls.
 */
#include "services/social/AchievementBridge.h"

#include "services/social/AchievementCache.h"
#include "services/social/AchievementKey.h"
#include "services/social/AchievementsListener.h"
#include "services/social/BranchToolsListener.h"
#include "services/social/SocialServices.h"
#include "tests/services/social/SocialTestPlatform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

class AchievementBridgeTest : public ::testing::Test {
protected:
    // The globals hold addresses of fixture members, so they are valid just as long as this
    // fixture. They are set after the reset, which starts each test from the same state.
    void SetUp() override {
        resetSocialState();
        theAchievementCache = &cache;
        theSocialPlatform = &platform;
        theAchievementsListener = &listener;
    }
    void TearDown() override { resetSocialState(); }

    // Rows of (name, user id), ranked from 1.
    static LeaderboardResult rows(std::vector<std::pair<std::string, uint64_t>> players) {
        LeaderboardResult result;
        result.resize(static_cast<uint32_t>(players.size()));
        // Set apart from the storage size because readers such as ownFlags walk count rows.
        result.count = static_cast<uint32_t>(players.size());
        for (size_t i = 0; i < players.size(); ++i) {
            std::strncpy(result.rows[i].name.data(), players[i].first.c_str(), 256);
            result.rows[i].userId = players[i].second;
            result.rows[i].rank = static_cast<int32_t>(i + 1);
        }
        return result;
    }
    static std::vector<int> ownFlags(const LeaderboardResult& result) {
        std::vector<int> flags;
        for (uint32_t i = 0; i < result.count; ++i)
            flags.push_back(result.rows[i].own);
        return flags;
    }

    AchievementCache cache;
    RecordingSocialPlatform platform;
    RecordingAchievementsListener listener;
};

TEST_F(AchievementBridgeTest, ReportsRecordSendAndAnnounceAFirstCompletionOnce) {
    struct Report {
        int32_t percent;
        bool notify;
    };
    struct Case {
        const char* name;
        // The platform's answer to the first send, 0 for refused and 1 for accepted; later sends
        // in the same case are answered with 1.
        int32_t firstAnswer;
        std::vector<Report> reports;
        int32_t value;
        std::vector<std::string> sent;
        std::vector<std::string> unlocked;
        // Whether the cache marks the achievement as notified, which in these cases goes together
        // with an announcement to the listener.
        bool notified;
    } cases[] = {
        {"a smaller value after an accepted one", 1, {{50, true}, {40, true}}, 50, {"a 50 0"}, {}, false},
        {"a smaller value after a refused one",
         0,
         {{50, true}, {40, true}},
         50,
         {"a 50 0", "a 40 0"},
         {},
         false},
        {"nothing below 1", 1, {{0, true}, {-5, true}}, 0, {}, {}, false},
        {"above 100 records 100", 1, {{250, true}}, 100, {"a 100 0"}, {"a"}, true},
        {"100 twice announces once", 1, {{100, true}, {100, true}}, 100, {"a 100 0"}, {"a"}, true},
        {"silently completed stays unannounced", 1, {{100, false}, {100, true}}, 100, {"a 100 0"}, {}, false},
        {"silently completed and refused",
         0,
         {{100, false}, {100, true}},
         100,
         {"a 100 0", "a 100 0"},
         {},
         false},
    };
    // The cases share one fixture, so the cache, both recordings and the global completion count
    // have to be cleared between them. After a refused 50 the smaller 40 is sent as well, yet the
    // cache keeps 50. A completion reported with notify off is not announced by a later report of
    // 100, since the value had already reached 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cache.achievements().clear();
        platform.sent.clear();
        listener.unlocked.clear();
        platform.answer = c.firstAnswer;
        bool first = true;
        for (const Report& report : c.reports) {
            reportAchievementProgress("a", report.percent, report.notify);
            // Switches the answer once something was really sent, so a report that sends nothing
            // does not use up firstAnswer.
            if (first && !platform.sent.empty()) {
                platform.answer = 1;
                first = false;
            }
        }
        EXPECT_EQ(cache.progress("a"), c.value);
        EXPECT_EQ(platform.sent, c.sent);
        EXPECT_EQ(listener.unlocked, c.unlocked);
        EXPECT_EQ(cache.isNotified("a"), c.notified);
        // A completion counts once, even where a refusal makes 100 go out twice.
        EXPECT_EQ(completedAchievementCount, c.value == 100 ? 1u : 0u);
        completedAchievementCount = 0;
    }
}

TEST_F(AchievementBridgeTest, WithoutAPlatformTheCacheKeepsTheValueToSendLater) {
    theSocialPlatform = nullptr;
    reportAchievementProgress("a", 70, true);
    EXPECT_EQ(cache.progress("a"), 70);
    // A newly recorded value has sync state 1, so 0 shows that the missing platform was treated
    // like a refusal. Resending picks up entries in state 0.
    EXPECT_EQ(cache.achievements().at(achievementKey("a")).syncState(), 0);
}

TEST_F(AchievementBridgeTest, RequestsShareAResultByBoardScopeAndRange) {
    // The board table has to be built before a slot is taken from it.
    buildLeaderboardTable();
    const LeaderboardSlot& board = leaderboardTable(3);
    LeaderboardResult& first = requestLeaderboardEntries(board, 1, 5);
    LeaderboardResult& again = requestLeaderboardEntries(board, 1, 5);
    LeaderboardResult& otherRange = requestLeaderboardEntries(board, 1, 7);
    // Equal requests return the same object, not a copy. The first reference is still read after a
    // request for another range, so stored results must keep their addresses.
    EXPECT_EQ(&first, &again);
    EXPECT_NE(&first, &otherRange);
    EXPECT_EQ(first.count, 0u);
    EXPECT_EQ(leaderboardResults.size(), 2u);
    EXPECT_EQ(platform.downloads.size(), 3u) << "every request asks the platform";
    // Board 3, scope 1 and range 5 give 0x30000 + 0x50 + 1 = 0x30051.
    EXPECT_EQ(leaderboardRequestKey(3, 1, 5), (3u << 16) | (5u << 4) | 1u);
}

TEST_F(AchievementBridgeTest, OwnRowsAreRecognisedByTheUserIdNeverByName) {
    LeaderboardResult empty;
    markOwnLeaderboardEntry(empty);
    EXPECT_EQ(empty.count, 0u);

    // The platform's user is "Me" with id 7; another player may carry the same name.
    LeaderboardResult result = rows({{"Ann", 3}, {"Me", 9}, {"Me", 7}, {"Bob", 7}});
    markOwnLeaderboardEntry(result);
    EXPECT_EQ(ownFlags(result), (std::vector<int>{0, 0, 1, 0})) << "the first row of the id";

    // Id 0 stands for no user. The row also carries id 0, so a plain comparison of ids would
    // wrongly mark it.
    platform.id = 0;
    LeaderboardResult noUser = rows({{"Me", 0}});
    markOwnLeaderboardEntry(noUser);
    EXPECT_EQ(ownFlags(noUser), std::vector<int>{0}) << "without a user id nothing is own";
    platform.id = 7;

    LeaderboardResult global = rows({{"Ann", 3}, {"Me", 9}});
    const LeaderboardResult own = rows({{"Me", 7}});
    // The rank 40 lies outside the two global rows and shows below that the merged row keeps its
    // own rank instead of taking that of its position.
    own.rows[0].rank = 40;
    mergeOwnLeaderboardEntry(global, own);
    EXPECT_EQ(ownFlags(global), (std::vector<int>{0, 1}));
    EXPECT_EQ(global.rows[1].userId, 7u);
    EXPECT_EQ(global.rows[1].rank, 40) << "the own row replaces the last; the namesake is not the user";

    LeaderboardResult withMe = rows({{"Me", 7}, {"Bob", 4}});
    // The user is already in the list, so the row is marked in place and the last row, Bob, is not
    // replaced.
    mergeOwnLeaderboardEntry(withMe, own);
    EXPECT_EQ(ownFlags(withMe), (std::vector<int>{1, 0}));

    LeaderboardResult untouched = rows({{"Ann", 3}, {"Bob", 4}});
    mergeOwnLeaderboardEntry(untouched, rows({{"Me", 9}}));
    EXPECT_EQ(ownFlags(untouched), (std::vector<int>{0, 0})) << "an own result of another user of the name";
}

class RecordingShareListener : public BranchToolsListener {
public:
    std::vector<std::string> links;
    void onShareLink(const std::string& link) override { links.push_back(link); }
};

TEST_F(AchievementBridgeTest, SocialServicesAndShareLinks) {
    struct Case {
        const char* name;
        std::vector<int32_t> logins;
        int32_t firstLoggedIn;
    } cases[] = {
        {"none", {}, 0},
        {"the first network", {0}, 1},
        {"the first network before the second", {1, 0}, 1},
        {"the second alone", {1}, 2},
        {"the platform's indices never on this platform", {2, 3}, 0},
    };
    platformKind = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocialServices services;
        EXPECT_FALSE(services.init());
        for (int32_t index : c.logins)
            services.login(index);
        EXPECT_EQ(services.firstLoggedIn(), c.firstLoggedIn);
        EXPECT_EQ(services.userName(1), "");
        EXPECT_EQ(services.userName(3), "") << "signed in, but of kind 10";
    }

    RecordingShareListener share;
    requestShareLink(&share);
    // The listener is called before requestShareLink returns, so the text can be checked at once.
    // A null listener is accepted too.
    EXPECT_EQ(share.links, std::vector<std::string>{"no link"});
    requestShareLink(nullptr);
}

} // namespace
