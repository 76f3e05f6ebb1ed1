/*
 * Checks the store of achievement progress and leaderboard scores: its keys, the rules for
 * changing a value, its binary file and the resending of refused values. Each entry has a state
 * byte whose top bit means notified and whose low bits hold the sync state, 0 marking a value
 * still to be sent. Loading picks the file that a later save writes, and names come back from the
 * definitions and the board table, which the fixture therefore sets up first. The data folder is
 * redirected to a temporary tree.
 */
#include "services/social/AchievementCache.h"

#include "engine/core/files/ByteWriter.h"
#include "services/data/LeaderboardTable.h"
#include "services/social/AchievementBridge.h"
#include "services/social/AchievementKey.h"
#include "tests/services/social/SocialTestPlatform.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Longer than the 32-byte name field of the file, so saving has to cut it.
const std::string longId = "an_achievement_id_of_forty_chars_exactly"; // 40 characters

class AchievementCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        buildLeaderboardTable();
        // The order matters for countLeadingUnnotified, which walks the definitions as listed
        // here; the file is sorted by key instead.
        cache.setDefinitions({"zz", "ab", longId});
    }

    // One entry as the file holds it.
    static void entry(engine::ByteWriter& out, uint8_t state, uint32_t key, int32_t value,
                      const std::string& name) {
        out.u8(state);
        out.u32(key);
        out.i32(value);
        out.fixedString(name, 32);
    }

    // The order of the members matters: the tree must exist before its path goes into the
    // environment, and it is destroyed last.
    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    AchievementCache cache;
};

TEST_F(AchievementCacheTest, KeysReadBytesAsSignedAndShiftLogically) {
    struct Case {
        const char* name;
        uint32_t key;
    } cases[] = {
        {"", 0},
        {"ab", 0x00611820},
        // h = 0xECA092C7 has its top bit set: the fold shifts zeros in.
        {"clonetron_no_one_dies_coop", 0xECA07E67},
        // "été" in UTF-8: bytes from 0x80 on count as negative.
        {"\xc3\xa9t\xc3\xa9", 0x39BE5B4A},
    };
    // "ab" gives 97 × 65599 + 98 = 0x00611841, and folding the upper half into the lower by
    // exclusive or gives 0x00611820. For 0xECA092C7 the low half becomes 0x92C7 ^ 0xECA0 = 0x7E67;
    // a shift that copied the sign would change the upper half to 0x135F.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(achievementKey(c.name), c.key);
    }
}

TEST_F(AchievementCacheTest, ValuesOnlyGrowAndAnswersBecomeSyncStates) {
    EXPECT_EQ(cache.setProgress("ab", 50), 1) << "new";
    EXPECT_EQ(cache.setProgress("ab", 40), 0) << "smaller, and not refused";
    EXPECT_EQ(cache.progress("ab"), 50);
    // The cache holds 50 by now, so a late answer about 40 must not mark the newer value as
    // refused.
    cache.setSyncState("ab", 40, 0);
    EXPECT_EQ(cache.achievements().at(achievementKey("ab")).state, 1)
        << "an answer for another value is dropped";
    cache.setSyncState("ab", 50, 0);
    EXPECT_EQ(cache.setProgress("ab", 50), 2) << "refused before: to be sent again";
    cache.setNotified("ab", true);
    EXPECT_EQ(cache.setProgress("ab", 60), 1);
    EXPECT_EQ(cache.achievements().at(achievementKey("ab")).state, 0x81) << "the notified bit stays";
    cache.setSyncState("ab", 60, 2);
    // 0x80 for notified plus sync state 2: an answer replaces just the low bits.
    EXPECT_EQ(cache.achievements().at(achievementKey("ab")).state, 0x82);
}

TEST_F(AchievementCacheTest, TheFileHoldsSortedEntriesAndListEnds) {
    // Gives the cache its file name, since save takes none; the file need not exist yet.
    cache.load("1");
    cache.setProgress("zz", 100);
    cache.setProgress("ab", 30);
    cache.setNotified("zz", true);
    cache.setScore(5, 1234);
    cache.save();

    engine::ByteWriter expected;
    expected.u16(2);
    entry(expected, 0x01, 0x00611820, 30, "ab"); // "ab" has the smaller key
    entry(expected, 0x81, 0x007A1EFA, 100, "zz");
    expected.u8(0xFF);
    // A score is keyed by its board number and leaves the name blank, as loading takes the name
    // from the board table.
    entry(expected, 0x01, 5, 1234, "");
    expected.u8(0xFF);
    const std::vector<unsigned char> bytes = expected.take();
    EXPECT_EQ(bytes.size(), 2u + 41 * 3 + 2);
    EXPECT_EQ(TempTree::read(tree.path("xdg/Quillow/data/achlb_1.bin")),
              std::string(bytes.begin(), bytes.end()));
}

TEST_F(AchievementCacheTest, LoadingOffersRecordedValuesAgainAndDropsUnknownKeys) {
    engine::ByteWriter file;
    file.u16(2);
    entry(file, 0x01, achievementKey("zz"), 100, "zz");
    entry(file, 0x81, achievementKey("ab"), 20, "ab");
    entry(file, 0x02, achievementKey("gone"), 70, "gone"); // no definition any more
    entry(file, 0x01, achievementKey(longId), 10, longId);
    file.u8(0xFF);
    entry(file, 0x01, 28, 5, "");
    entry(file, 0x02, 34, 6, ""); // no board
    file.u8(0xFF);
    const std::vector<unsigned char> bytes = file.take();
    cache.read(bytes);

    ASSERT_EQ(cache.achievements().size(), 3u);
    // Loading clears the sync state and keeps the notified bit: 0x01 becomes 0x00 and 0x81 becomes
    // 0x80.
    EXPECT_EQ(cache.achievements().at(achievementKey("zz")).state, 0x00);
    EXPECT_EQ(cache.achievements().at(achievementKey("ab")).state, 0x80);
    EXPECT_EQ(cache.achievements().at(achievementKey(longId)).name, longId)
        << "a name cut to 32 bytes in the file loads whole from the definitions";
    ASSERT_EQ(cache.leaderboards().size(), 1u);
    EXPECT_EQ(cache.leaderboards().at(28).name, "best_time_total_coop");
    EXPECT_EQ(cache.leaderboards().at(28).state, 0x00);
    EXPECT_EQ(cache.bytes().size(), 2u + 41 * 4 + 2) << "the long id is written cut to 32 bytes";

    // A short file ends the list where it is cut.
    cache.read(std::span(bytes).first(2 + 41 + 20));
    EXPECT_EQ(cache.achievements().size(), 1u);
    EXPECT_TRUE(cache.leaderboards().empty());
}

TEST_F(AchievementCacheTest, AForeignFileIsIgnoredAndOverwritten) {
    // The first two bytes read as 3, low byte first, where the cache expects 2. The explicit
    // length is needed because the text contains a zero byte.
    tree.write("xdg/Quillow/data/achlb_1.bin", std::string("\x03\x00\x01\x02\x03", 5));
    cache.load("1");
    EXPECT_TRUE(cache.achievements().empty());
    cache.setProgress("ab", 10);
    cache.save();
    const std::string saved = TempTree::read(tree.path("xdg/Quillow/data/achlb_1.bin"));
    // A header, one entry and two list ends, 45 bytes: the empty score list still writes its 0xFF.
    ASSERT_EQ(saved.size(), 2u + 41 + 2);
    EXPECT_EQ(saved.substr(0, 2), std::string("\x02\x00", 2));
}

TEST_F(AchievementCacheTest, CountsOfCompletedAndNotifiedAchievements) {
    EXPECT_EQ(cache.countLeadingUnnotified(), 3u) << "none notified: every definition";
    cache.setProgress("ab", 100);
    cache.setNotified("ab", true);
    // Counts the definitions before the first notified one: "zz" stands ahead of "ab", so 1.
    EXPECT_EQ(cache.countLeadingUnnotified(), 1u);
    cache.setProgress("zz", 100);
    cache.setNotified("zz", true);
    EXPECT_EQ(cache.countLeadingUnnotified(), 0u) << "the first definition notified";
    cache.setProgress(longId, 99);
    EXPECT_EQ(cache.countCompleted(), 2u);
    cache.setNotified("zz", false);
    EXPECT_EQ(cache.countCompletedNotified(), 1u);
}

TEST_F(AchievementCacheTest, ResendOffersEveryRefusedValueAndScoreStatesClear) {
    RecordingSocialPlatform platform;
    theSocialPlatform = &platform;
    cache.setProgress("ab", 30);
    cache.setProgress("zz", 60);
    cache.setSyncState("zz", 60, 0);
    cache.setSyncState("ab", 30, 2);
    cache.resendAchievements();
    // "ab" was answered with 2 and stays out; "zz" was refused, is sent again and returns to state
    // 1.
    EXPECT_EQ(platform.sent, std::vector<std::string>{"zz 60 1"});
    EXPECT_EQ(cache.achievements().at(achievementKey("zz")).syncState(), 1);

    cache.setScore(3, 100);
    cache.leaderboards().at(3).state = 0x82;
    cache.resetScoreStates();
    EXPECT_EQ(cache.leaderboards().at(3).state, 0x80);
    // The platform is local to this test, so the global must not keep its address.
    theSocialPlatform = nullptr;
}

} // namespace
