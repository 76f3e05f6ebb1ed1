/*
 * Drives the social platform over a fake store that logs its calls as text, so a test can check
 * both what is sent and in which order. Requests to the platform are queued or started at once,
 * and its update() calls bring in the store's answers, which is why many tests count their
 * updates. The later tests add the save manager and the platform's real start, and follow a save
 * to the cloud copy and back. Store, platform, cache and the corrupt-save flag are reached through
 * globals, so the fixture sets them up before a test and clears them after it.
 */
#include "online/store/SocialPlatformStore.h"

#include "online/store/SocialPlatformStart.h"
#include "platform/MessageBox.h"
#include "save/progress/SaveManager.h"
#include "services/data/DataFileCheck.h"
#include "services/data/LeaderboardTable.h"
#include "services/social/AchievementBridge.h"
#include "services/social/AchievementCache.h"
#include "services/social/AchievementKey.h"
#include "services/social/LeaderBoardListener.h"
#include "services/store/FakeStore.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Flattens a notification into "board scope rows", so one vector comparison checks content and
// order together: "4 1 10" is board 4, scope 1, ten rows. A failure would show as a trailing "
// failed".
class RecordingBoardListener : public LeaderBoardListener {
public:
    std::vector<std::string> heard;
    void onScoresDownloaded(int32_t board, int32_t scope, int32_t rows, bool failed) override {
        heard.push_back(std::to_string(board) + " " + std::to_string(scope) + " " + std::to_string(rows) +
                        (failed ? " failed" : ""));
    }
};

class SocialPlatformStoreTest : public ::testing::Test {
protected:
    // The store is initialised before it is published, and the cache is in its global with its two
    // definitions before a test builds a platform, so statistics that arrive have somewhere to go.
    void SetUp() override {
        resetSocialState();
        resetDataFileCheck();
        buildLeaderboardTable();
        platform::setMessageBoxRecorder([this](const char*, const char*) { ++boxes; });
        store.init();
        setTheStorePlatform(&store);
        theAchievementCache = &cache;
        cache.setDefinitions({"a", "b"});
    }
    // The platform goes down while the store is still published. The globals must let go here,
    // because the store and cache are members that die with the fixture right after.
    void TearDown() override {
        shutdownSocialPlatform();
        resetSocialState();
        setTheStorePlatform(nullptr);
        // The recorder's lambda captures this fixture, so it has to be removed before the fixture
        // is destroyed.
        platform::setMessageBoxRecorder(nullptr);
        resetDataFileCheck();
    }

    // The store's statistics as another machine left them.
    void setRemote(const std::string& id, int32_t percent) {
        // The statistics are requested and their callback delivered before the value is set, so
        // the new value lands on statistics that are already there.
        store.requestCurrentStats();
        store.runCallbacks();
        store.setStat("stat_" + id, percent);
        // The log is emptied so that a test's expected calls start with what the platform itself
        // does.
        store.calls.clear();
    }

    TempTree tree;
    // Must stay below the tree: members are initialised in declaration order and this initialiser
    // calls tree.path(). On destruction the variable's guard goes first, while the tree still
    // exists.
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    FakeStore store;
    AchievementCache cache;
    int boxes = 0;
};

TEST_F(SocialPlatformStoreTest, StatisticsOfAnotherApplicationOrAFailedResultChangeNothing) {
    setRemote("a", 70);
    SocialPlatformStore social(store, {"a", "b"});
    theSocialPlatform = &social;
    // The two refused results differ from the accepted one in a single argument each: here the
    // application id is wrong, in the next call the success flag. Either must leave the cached 0
    // alone although the store holds 70.
    social.onUserStatsReceived(LocalStore::localAppId + 1, true);
    social.onUserStatsReceived(LocalStore::localAppId, false);
    EXPECT_FALSE(social.statsReceived());
    EXPECT_EQ(cache.progress("a"), 0);
    social.onUserStatsReceived(LocalStore::localAppId, true);
    EXPECT_TRUE(social.statsReceived());
    EXPECT_EQ(cache.progress("a"), 70);
}

TEST_F(SocialPlatformStoreTest, ProgressWaitsForTheStatisticsAndThenReconciles) {
    setRemote("b", 80); // the store knows more of b
    // Holding the store's answers keeps the platform in the state before its statistics arrive; it
    // has to be set before the platform is constructed.
    store.held = true;
    SocialPlatformStore social(store, {"a", "b"});
    theSocialPlatform = &social;
    // The report goes into the cache although nothing can be sent yet; that cached 40 is what the
    // reconciliation below finds.
    reportAchievementProgress("a", 40, true);
    EXPECT_TRUE(store.calls.empty()) << "nothing is sent before the statistics arrive";
    EXPECT_EQ(cache.achievements().at(achievementKey("a")).syncState(), 1) << "yet the answer is 1";

    store.held = false;
    social.update();
    // For a, the cached 40 beats the store's 0 and is sent. For b, the store's 80 beats the cached
    // 0, so it enters the cache and is also written back. Each value is followed by its own
    // storeStats.
    EXPECT_EQ(store.calls, (std::vector<std::string>{"setStat stat_a 40", "storeStats", "setStat stat_b 80",
                                                     "storeStats"}));
    EXPECT_EQ(cache.progress("b"), 80) << "the larger remote value is taken silently";
}

TEST_F(SocialPlatformStoreTest, ACorruptSaveRefusesReportsThatStayToBeSent) {
    SocialPlatformStore social(store, {"a"});
    theSocialPlatform = &social;
    // Lets the statistics arrive first, so that the refusals below come from the corrupt-save flag
    // and not from waiting for them.
    social.update();
    saveCorrupted = true;
    reportAchievementProgress("a", 30, true);
    // State 0 marks the report as still to be sent, unlike the 1 given to a report that merely
    // waits for the statistics. resendAchievements() relies on it to send the 30 later.
    EXPECT_EQ(cache.achievements().at(achievementKey("a")).syncState(), 0);
    EXPECT_EQ(social.uploadScore(leaderboardTable(0), 5), 0);
    EXPECT_TRUE(store.calls.empty());
    saveCorrupted = false;
    cache.resendAchievements();
    EXPECT_EQ(store.calls, (std::vector<std::string>{"setStat stat_a 30", "storeStats"}));
    // An id that was not in the list given to the constructor is answered with 0, even with the
    // save in order.
    EXPECT_EQ(social.setAchievementProgress("unknown", 10, 0), 0);
}

TEST_F(SocialPlatformStoreTest, UploadsShareOneFindPerBoard) {
    SocialPlatformStore social(store, {});
    const LeaderboardSlot& first = leaderboardTable(0);
    const LeaderboardSlot& second = leaderboardTable(1);
    // An accepted upload answers 2, also while its board is still being looked up; a refused one
    // answers 0.
    EXPECT_EQ(social.uploadScore(first, 500), 2);
    EXPECT_EQ(social.uploadScore(first, 300), 2);
    EXPECT_EQ(social.uploadScore(second, 7), 2);
    social.update();
    social.update();
    const std::string a = first.name;
    const std::string b = second.name;
    // One find is open at a time, and a new request cancels it and starts its own. So the last
    // board asked for, b, is served first; then a single find of a carries both of its scores, 500
    // and 300, in the order they were queued.
    EXPECT_EQ(store.calls,
              (std::vector<std::string>{"find " + a, "cancel", "find " + a, "cancel", "find " + b,
                                        "upload " + b + " 7 keepBest", "find " + a,
                                        "upload " + a + " 500 keepBest", "upload " + a + " 300 keepBest"}));
}

TEST_F(SocialPlatformStoreTest, EachBoardKeepsAndRanksTheBestScoreOfItsSlot) {
    // Another player has 5000 and 9000; the user uploads 7000, 8000 and 6000. A best-time board keeps
    // the smallest time and ranks it first, the other boards the largest count.
    struct Case {
        // Slot 0 keeps the user's 8000, which ranks behind 9000, and 5000 drops out of the top
        // two. Slot 22 keeps 6000, which ranks behind 5000. Slots 32 and 33 stand next to each
        // other with opposite orders, which pins the boundary between them.
        int slot;
        std::vector<int32_t> top;
    } cases[] = {
        {0, {9000, 8000}},
        {22, {5000, 6000}}, // best_time_total
        {32, {5000, 6000}}, // best_time_level_pack_3_coop
        {33, {9000, 8000}}, // clones_saved_total_editor
    };
    RecordingBoardListener listener;
    theLeaderBoardListener = &listener;
    SocialPlatformStore social(store, {});
    theSocialPlatform = &social;
    for (const Case& c : cases) {
        const LeaderboardSlot& board = leaderboardTable(c.slot);
        SCOPED_TRACE(board.name);
        store.addScore(board.name, 2, "Two", 5000);
        store.addScore(board.name, 3, "Three", 9000);
        for (int32_t score : {7000, 8000, 6000})
            social.uploadScore(board, score);
        social.update();
        // The reference is to a result that is filled later: the first update answers the find and
        // starts the download, the second brings the rows. Reading it earlier would show no new
        // rows.
        LeaderboardResult& global = requestLeaderboardEntries(board, 0, 0);
        social.update();
        social.update();
        ASSERT_EQ(global.count, 2u);
        EXPECT_EQ((std::vector<int32_t>{global.rows[0].score, global.rows[1].score}), c.top);
    }
}

TEST_F(SocialPlatformStoreTest, DownloadScopesAskForTheirRanges) {
    const LeaderboardSlot& board = leaderboardTable(2);
    // Scope 0 asks for ranks 1 to 2 whatever the range. Scope 1 takes half the range, rounded
    // down, on both sides of the user: 5 and 4 both give -2..2, and 1 gives 0..0. Scopes 2 and 3
    // ask alike, and the unknown scope 7 falls back to kind 0 with 0..0.
    struct Case {
        int32_t scope;
        int32_t range;
        std::string asked;
    } cases[] = {
        {0, 9, "0 1..2"}, {1, 5, "1 -2..2"}, {1, 1, "1 0..0"}, {1, 4, "1 -2..2"},
        {2, 5, "2 0..0"}, {3, 5, "2 0..0"},  {7, 5, "0 0..0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope);
        store.calls.clear();
        // A platform of its own for the case, so no find or queued request carries over from the
        // previous one.
        SocialPlatformStore social(store, {});
        LeaderboardResult result;
        EXPECT_TRUE(social.downloadScores(board, c.scope, c.range, result));
        social.update();
        // The two calls are the find, made by the request, and the download, made once the update
        // has answered the find.
        ASSERT_EQ(store.calls.size(), 2u);
        EXPECT_EQ(store.calls[1], "download " + board.name + " " + c.asked);
    }
    SocialPlatformStore social(store, {});
    LeaderboardResult result;
    EXPECT_FALSE(social.downloadScores(leaderboardTable(27), 0, 0, result)) << "the empty board";
}

TEST_F(SocialPlatformStoreTest, ADownloadFillsRowsAndTellsTheScreen) {
    for (uint64_t user = 2; user <= 15; ++user)
        store.addScore(leaderboardTable(4).name, user, "P" + std::to_string(user),
                       static_cast<int32_t>(user * 10));
    // Users 9 to 15 have 90 to 150, seven scores above 85, hence rank 8; users 2 to 8 lie below
    // it.
    store.addScore(leaderboardTable(4).name, 1, "Tester", 85); // rank 8 of 15
    RecordingBoardListener listener;
    theLeaderBoardListener = &listener;
    SocialPlatformStore social(store, {});
    theSocialPlatform = &social;

    // Asked for first but heard second: the next request takes over the open find, so the global
    // rows arrive before these.
    LeaderboardResult& around = requestLeaderboardEntries(leaderboardTable(4), 1, 30);
    LeaderboardResult& global = requestLeaderboardEntries(leaderboardTable(4), 0, 0);
    social.update(); // the second find replaced the first
    social.update();
    social.update();
    social.update();
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"4 0 2", "4 1 10"}));
    ASSERT_EQ(global.count, 2u);
    EXPECT_STREQ(global.rows[0].name.data(), "P15");
    EXPECT_EQ(global.rows[0].score, 150);
    EXPECT_EQ(global.total, 15);
    // Fifteen entries around the user: ten rows fill the buffer.
    ASSERT_EQ(around.count, 10u);
    // The range of 30 reaches past both ends of the board, so the rows begin at rank 1 and rank 8
    // sits at index 7. The buffer's ten rows still include the user.
    EXPECT_EQ(around.rows[7].rank, 8);
    EXPECT_EQ(around.rows[7].userId, 1u) << "rows carry the store's user id";
    markOwnLeaderboardEntry(around);
    EXPECT_EQ(around.rows[7].own, 1);

    store.failDownloads = true;
    listener.heard.clear();
    requestLeaderboardEntries(leaderboardTable(4), 2, 0);
    social.update();
    social.update();
    EXPECT_TRUE(listener.heard.empty()) << "a failed download notifies nobody";
}

TEST_F(SocialPlatformStoreTest, CloudFilesAndValues) {
    SocialPlatformStore social(store, {});
    // The name is built from the store's user id, here 1, so users do not share a cloud copy.
    EXPECT_EQ(social.cloudFileName(), "steamsave_1.bin");
    EXPECT_EQ(social.userIdString(), "1");
    const std::vector<unsigned char> bytes = {9, 8, 7};
    social.writeCloudFile("f.bin", bytes.data(), 3);
    std::vector<unsigned char> read;
    EXPECT_TRUE(social.readCloudFile("f.bin", read));
    EXPECT_EQ(read, bytes);
    EXPECT_FALSE(social.readCloudFile("missing.bin", read));

    std::vector<unsigned char> large(104857600);
    store.calls.clear();
    // The limit is exclusive: 100 * 1024 * 1024 bytes are refused without a store call, and one
    // byte less is written.
    social.writeCloudFile("large.bin", large.data(), 104857600);
    EXPECT_TRUE(store.calls.empty());
    social.writeCloudFile("large.bin", large.data(), 104857599);
    EXPECT_EQ(store.calls, std::vector<std::string>{"write large.bin 104857599"});
    large.clear();

    // The cloud copy of a save with the intro shown, read into values.
    SaveManager cloudSave;
    cloudSave.setIntroShown();
    SaveStatsRecord stats;
    stats.setDistance(12.75f);
    cloudSave.setStats(stats);
    std::vector<unsigned char> file = cloudSave.writeFile();
    social.writeCloudFile(social.cloudFileName(), file.data(), static_cast<int32_t>(file.size()));
    // The order matters: the download fetches the copy, buildCloudValues() turns it into named
    // values, and the lookups after it read those.
    EXPECT_TRUE(social.downloadCloudFile());
    social.buildCloudValues();
    int32_t value = 0;
    // The file's own name serves as a key too, and its value is the size of the copy in bytes.
    EXPECT_TRUE(social.cloudInt(social.cloudFileName(), value));
    EXPECT_EQ(value, static_cast<int32_t>(file.size()));
    EXPECT_TRUE(social.cloudInt("g_introShown", value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(social.cloudInt("s_distTravel", value));
    EXPECT_EQ(value, 12) << "truncated toward zero";
    float distance = 0.0f;
    EXPECT_TRUE(social.cloudFloat("s_distTravel", distance));
    EXPECT_EQ(distance, 12.75f);
    // The save has no record for level 5, so its key does not exist and the lookup says so instead
    // of giving 0.
    EXPECT_FALSE(social.cloudInt("l5_ticks", value));
}

// The save's road through the cloud, with the program's one platform over the fake store.
class CloudRoadTest : public SocialPlatformStoreTest {
protected:
    void SetUp() override {
        SocialPlatformStoreTest::SetUp();
        // Takes the base fixture's cache out of the global before the start runs, so these tests
        // do not work on that member.
        theAchievementCache = nullptr;
        initSocialPlatform(nullptr, {});
    }
    std::string localPath() const { return tree.path("xdg/Quillow/data/save_1.bin"); }
    // Reads through the current platform and returns a string, so the copy can be compared
    // directly with a file read from the tree.
    std::string cloudCopy() {
        std::vector<unsigned char> bytes;
        theSocialPlatform->readCloudFile("steamsave_1.bin", bytes);
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(CloudRoadTest, AMissingLocalSaveIsRestoredFromTheCloudCopy) {
    SaveManager writer;
    writer.setIntroShown();
    writer.setLevelRecord(4, SaveLevelRecord{.flags = 0x03});
    std::vector<unsigned char> bytes = writer.writeFile();
    const std::string copy(bytes.begin(), bytes.end());
    store.fileWrite("steamsave_1.bin", bytes);

    // The constructor's load does the restoring, so the cloud copy has to be in the store before
    // this line.
    SaveManager restored(true);
    EXPECT_EQ(TempTree::read(localPath()), copy) << "byte for byte";
    EXPECT_TRUE(restored.introShown());
}

TEST_F(CloudRoadTest, AnUnreadableCloudCopyLeavesNoLocalFile) {
    // A copy the store reports larger than it reads, as a cut transfer would leave it.
    class ShortStore : public FakeStore {
    public:
        // For the three bytes written below, the store reports size 3 but the read returns 2. That
        // mismatch is what must make the platform reject the copy.
        int32_t fileRead(const std::string& name, unsigned char* buffer, int32_t size) const override {
            return FakeStore::fileRead(name, buffer, size) - 1;
        }
    } shortStore;
    shortStore.init();
    const unsigned char bytes[] = {1, 2, 3};
    shortStore.fileWrite("steamsave_1.bin", bytes);
    SocialPlatformStore social(shortStore, {});
    theSocialPlatform = &social;
    SaveManager manager(true);
    EXPECT_FALSE(std::filesystem::exists(localPath()));
    // The failed restore must not count as a change, or the empty save could be written out later.
    EXPECT_FALSE(manager.isDirty());
}

TEST_F(CloudRoadTest, ACloudCopyAboveTheWritersLimitIsRefusedBeforeItIsRead) {
    // A store that reports a size beyond the limit; its read must never be reached.
    class HugeStore : public FakeStore {
    public:
        mutable int reads = 0;
        bool fileExists(const std::string&) const override { return true; }
        // Exactly the first size that writeCloudFile() refuses, so reading and writing share one
        // limit.
        int32_t fileSize(const std::string&) const override { return 104857600; }
        int32_t fileRead(const std::string&, unsigned char*, int32_t) const override {
            ++reads;
            return 0;
        }
    } hugeStore;
    hugeStore.init();
    SocialPlatformStore social(hugeStore, {});
    theSocialPlatform = &social;
    SaveManager manager(true);
    EXPECT_FALSE(std::filesystem::exists(localPath()));
    // The constructor above tried the restore of a missing save; this tries the merge. Both must
    // stop at the reported size, which the read count of 0 confirms.
    EXPECT_FALSE(social.syncCloud(manager));
    EXPECT_EQ(hugeStore.reads, 0);
}

TEST_F(CloudRoadTest, EverySaveIsUploadedUnlessTheSaveIsCorrupt) {
    SaveManager manager;
    manager.setIntroShown();
    manager.save();
    EXPECT_EQ(cloudCopy(), TempTree::read(localPath()));

    saveCorrupted = true;
    manager.setLevelRecord(3, SaveLevelRecord{.flags = 1});
    // Gives the save something to write, so the empty call log can be put down to the corrupt flag
    // and not to a save with no changes.
    manager.markDirty();
    store.calls.clear();
    manager.save();
    EXPECT_TRUE(store.calls.empty());
}

TEST_F(CloudRoadTest, ReadingTheCloudCopyChangesNoLocalRecordBeforeTheMerge) {
    SaveManager& local = SaveManager::instance();
    // A copy by value, so it keeps the old records for comparison whatever the reads below do to
    // the manager.
    const SaveData before = local.data();
    SaveManager cloud;
    cloud.setLevelRecord(6, SaveLevelRecord{.flags = 0x05});
    std::vector<unsigned char> bytes = cloud.writeFile();
    store.fileWrite("steamsave_1.bin", bytes);
    auto& social = static_cast<SocialPlatformStore&>(*theSocialPlatform);
    ASSERT_TRUE(social.downloadCloudFile());
    social.buildCloudValues();
    EXPECT_EQ(local.data(), before);
    EXPECT_FALSE(saveCorrupted);

    // A copy whose checksum differs is kept aside and gives nothing to merge; the player's own saving
    // goes on, and its next save is uploaded over the damaged copy.
    bytes[10] ^= 0xFF;
    // Inverting the bits of one byte is certain to change it, whatever it held, while the length
    // stays the same. The download therefore still succeeds, and the damage shows only when the
    // content is checked.
    store.fileWrite("steamsave_1.bin", bytes);
    ASSERT_TRUE(social.downloadCloudFile());
    social.buildCloudValues();
    EXPECT_FALSE(saveCorrupted);
    EXPECT_EQ(local.data(), before);
    int32_t value = 0;
    // The first copy did hold level 6, so this also shows that values built from an earlier copy
    // do not survive a damaged one.
    EXPECT_FALSE(social.cloudInt("l6_flags", value) || social.cloudInt("g_introShown", value));
    EXPECT_EQ(TempTree::read(tree.path("xdg/Quillow/cache/steamsave_1.bin.damaged-1")),
              std::string(bytes.begin(), bytes.end()));
    local.setIntroShown();
    local.markDirty();
    EXPECT_TRUE(local.save());
    EXPECT_EQ(cloudCopy(), TempTree::read(localPath()));
}

TEST_F(CloudRoadTest, StartingLoadsTheCacheAndOffersCachedScoresAgain) {
    // The fixture has already started a platform; it is taken down so that the start below finds
    // the planted cache on disk.
    shutdownSocialPlatform();
    resetSocialState();
    AchievementCache planted;
    planted.setDefinitions({"a"});
    planted.load("1");
    planted.setProgress("a", 60);
    planted.setScore(3, 400);
    // Both the achievement and the score are planted with state 2, so a state of 0 after the start
    // can only come from the start itself.
    planted.setSyncState("a", 60, 2);
    planted.leaderboards().at(3).state = 2;
    planted.save();
    // Less than the planted 60, so the cached value should win and be sent. Had the cache been
    // loaded after the statistics were reconciled, there would be no 60 to send.
    setRemote("a", 30);

    initSocialPlatform(nullptr, {"a"});
    ASSERT_NE(theAchievementCache, nullptr);
    ASSERT_NE(theSocialPlatform, nullptr);
    EXPECT_EQ(platformKind, 10);
    EXPECT_EQ(achievementTotal, 1);
    EXPECT_EQ(theAchievementCache->progress("a"), 60);
    EXPECT_EQ(theAchievementCache->leaderboards().at(3).syncState(), 0) << "signed in: offered again";
    theSocialPlatform->update();
    EXPECT_EQ(store.calls, (std::vector<std::string>{"setStat stat_a 60", "storeStats"}))
        << "the cache was there for the statistics' reconciliation";
}

} // namespace
