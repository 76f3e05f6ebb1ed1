/*
 * Exercises a store that keeps a user's statistics, achievements, scores and cloud files on disk,
 * and the fake that tests steer. Requests such as findLeaderboard, downloadEntries and
 * requestCurrentStats deliver their results only from runCallbacks, so the fixture's helpers pair
 * each request with that call. Statistics have to be received before they can be read, and a board
 * has to be found before its handle can be used. XDG_DATA_HOME points into a temporary tree, where
 * stores made in the same test meet each other's files.
 */
#include "services/store/LocalStore.h"
#include "services/store/FakeStore.h"

#include "tests/support/NestedText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

namespace {

using Type = StorePlatform::DownloadType;
using Sort = StorePlatform::BoardSort;

class LocalStoreTest : public ::testing::Test {
protected:
    // Finds the board and answers its handle, running the callbacks as the game's update does.
    static StorePlatform::BoardHandle find(StorePlatform& store, const std::string& name,
                                           Sort sort = Sort::LargestFirst) {
        // Stays 0 when the board is not found.
        StorePlatform::BoardHandle board = 0;
        store.findLeaderboard(name, sort, [&board](bool found, StorePlatform::BoardHandle handle, bool) {
            if (found)
                board = handle;
        });
        // Has to run before the return: the callback writes to the local `board` by reference, and
        // a later delivery would write to a variable that is gone.
        store.runCallbacks();
        return board;
    }
    // getStat answers false until this has run, so tests that read statistics call it right after
    // init.
    static void receiveStats(StorePlatform& store) {
        store.requestCurrentStats();
        store.runCallbacks();
    }
    // The ranks and scores of a download, "rank:score" each.
    static std::vector<std::string> download(StorePlatform& store, StorePlatform::BoardHandle board,
                                             Type type, int32_t start, int32_t end) {
        std::vector<std::string> rows;
        store.downloadEntries(
            board, type, start, end, [&](StorePlatform::EntriesHandle entries, int32_t count, bool failure) {
                // A failed ASSERT leaves only this lambda: the test is marked as failed, and
                // download still returns the rows gathered so far.
                ASSERT_FALSE(failure);
                for (int32_t i = 0; i < count; ++i) {
                    StorePlatform::LeaderboardEntry entry;
                    ASSERT_TRUE(store.downloadedEntry(entries, i, entry));
                    rows.push_back(std::to_string(entry.globalRank) + ":" + std::to_string(entry.score));
                }
            });
        store.runCallbacks();
        return rows;
    }

    // Declared before dataHome, which takes its path from the tree. Members are destroyed in
    // reverse order, so the variable goes first and the tree after it.
    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
};

// Two stores for the same user stand for two runs of the program: the first is shut down and
// destroyed in its own scope, so the second can know only what reached the disk.
TEST_F(LocalStoreTest, StatisticsAchievementsScoresAndCloudFilesOutliveTheProcess) {
    {
        LocalStore store(7, "Ann");
        ASSERT_TRUE(store.init());
        receiveStats(store);
        ASSERT_TRUE(store.setStat("stat_a", 40));
        ASSERT_TRUE(store.setAchievement("b"));
        ASSERT_TRUE(store.storeStats());
        const StorePlatform::BoardHandle board = find(store, "clones");
        store.uploadScore(board, true, 300);
        store.uploadScore(board, true, 200); // kept best: 300 stays
        // The zero in the middle would cut the content short if it were handled as a C string, and
        // the 255 checks that high bytes survive.
        const unsigned char bytes[] = {1, 2, 3, 0, 255};
        ASSERT_TRUE(store.fileWrite("steamsave_7.bin", bytes));
        store.shutdown();
    }
    LocalStore store(7, "Ann");
    ASSERT_TRUE(store.init());
    receiveStats(store);
    int32_t stat = 0;
    bool achieved = false;
    EXPECT_TRUE(store.getStat("stat_a", stat));
    EXPECT_EQ(stat, 40);
    EXPECT_TRUE(store.getAchievement("b", achieved));
    EXPECT_TRUE(achieved);
    // Achievement a was never set. It is still a known name, so the call succeeds and has to
    // overwrite the true left by the call before.
    EXPECT_TRUE(store.getAchievement("a", achieved));
    EXPECT_FALSE(achieved);
    const StorePlatform::BoardHandle board = find(store, "clones");
    // One row, since both uploads belong to user 7, and 300 because the later 200 was lower.
    EXPECT_EQ(download(store, board, Type::Friends, 0, 0), std::vector<std::string>{"1:300"});
    EXPECT_EQ(store.rankOf(board, 7), 1);
    ASSERT_TRUE(store.fileExists("steamsave_7.bin"));
    ASSERT_EQ(store.fileSize("steamsave_7.bin"), 5);
    // Larger than the file, so the answer 5 has to be the number of bytes read and not the room in
    // the buffer.
    unsigned char read[8] = {};
    EXPECT_EQ(store.fileRead("steamsave_7.bin", read, 8), 5);
    EXPECT_EQ(read[4], 255);

    LocalStore other(8, "Bob");
    ASSERT_TRUE(other.init());
    EXPECT_FALSE(other.fileExists("steamsave_7.bin")) << "each user has cloud files of his own";
}

TEST_F(LocalStoreTest, ADamagedStoreFileStartsAnEmptyStore) {
    // Each file but the first holds a statistic that a whole file would give, so an empty store shows
    // that the file as a whole was taken as damaged. Nesting past the reader's limit is damage too,
    // not the end of the program at every start.
    const std::string withStat = R"({"stats": {"stat_a": 4}, "boards": )";
    // The third text is valid JSON with values of the wrong kind: a string as the statistic and a
    // number as the board.
    const std::string texts[] = {
        "{\"stats\": [1, 2",
        "[]",
        "{\"stats\": {\"stat_a\": \"x\"}, \"boards\": {\"b\": 3}}",
        nestedText("[", "]", 21),
        nestedText("[", "]", 1001),
        withStat + nestedText("[", "]", 21) + "}",
        withStat + nestedText("[", "]", 1001) + "}",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        // The file has to be there before the store is made. The 3 in its name is the user id
        // given to the store.
        tree.write("xdg/Quillow/data/store_3.json", text);
        LocalStore store(3, "C");
        ASSERT_TRUE(store.init());
        receiveStats(store);
        // Starts at 5, so the 0 expected below must have been written by getStat; a 4 would mean
        // that part of a damaged file was used.
        int32_t stat = 5;
        EXPECT_TRUE(store.getStat("stat_a", stat));
        EXPECT_EQ(stat, 0);
    }
}

TEST_F(LocalStoreTest, ADamagedStoreFileIsKeptAndTheNextWriteStartsFromWhatCouldBeRead) {
    std::string whole;
    {
        // A real store writes the file first, so the cases below damage bytes in the writer's own
        // layout.
        LocalStore writer(3, "C");
        ASSERT_TRUE(writer.init());
        receiveStats(writer);
        writer.setStat("stat_a", 40);
        writer.setAchievement("b");
        writer.storeStats();
        writer.uploadScore(find(writer, "clones"), true, 300);
        // Read while the writer still exists, so the calls above have to put the data on disk
        // without a shutdown.
        whole = TempTree::read(tree.path("xdg/Quillow/data/store_3.json"));
    }
    // Guards the edits below: if the text were missing, find would give npos and replace would
    // throw out_of_range.
    ASSERT_NE(whole.find("\"stat_a\" : 40"), std::string::npos) << whole;
    std::string wrongType = whole;
    // The number 40 becomes the string "40". The JSON stays well formed, so the damage is limited
    // to this one value.
    wrongType.replace(wrongType.find("40"), 2, "\"40\"");
    // A name the writer would put out as another: \xCD and the a after it make one character.
    std::string notUtf8 = whole;
    // The literal is in two parts because a hex escape takes in every hex digit after it, and the
    // a would become part of \xCD.
    notUtf8.replace(notUtf8.find("stat_a"), 6,
                    "stat_\xCD"
                    "a");
    struct Case {
        const char* name;
        std::string bytes;
        bool achievementRead; // what could be read is written again
    };
    // The first two cases break the syntax, and nothing is recovered from them. The last two spoil
    // a single statistic, and achievement b has to survive into the new file.
    const Case cases[] = {
        {"cut", whole.substr(0, whole.size() / 2), false},
        {"a brace flipped", std::string(whole).replace(0, 1, "["), false},
        {"a statistic of another type", wrongType, true},
        {"a statistic named with bytes that are not UTF-8", notUtf8, true},
    };
    const std::string folder = tree.path("xdg/Quillow/data/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the copy kept by the case before, so that a store_3.json.damaged-1 found below
        // comes from this case.
        std::filesystem::remove_all(folder);
        tree.write("xdg/Quillow/data/store_3.json", c.bytes);
        LocalStore store(3, "C");
        ASSERT_TRUE(store.init());
        receiveStats(store);
        // A new statistic gives the store something to write. The checks come after that write,
        // when the damaged bytes would be lost had they not been set aside.
        ASSERT_TRUE(store.setStat("stat_c", 7));
        ASSERT_TRUE(store.storeStats());
        EXPECT_EQ(TempTree::read(folder + "store_3.json.damaged-1"), c.bytes) << "the old bytes are kept";
        const std::string written = TempTree::read(folder + "store_3.json");
        EXPECT_NE(written.find("stat_c"), std::string::npos) << written;
        EXPECT_EQ(written.find("\"b\" : true") != std::string::npos, c.achievementRead) << written;
        EXPECT_EQ(written.find("\\u"), std::string::npos) << "no name comes back as another: " << written;
    }
}

TEST_F(LocalStoreTest, ResultsArriveOnlyInsideRunCallbacks) {
    LocalStore store(1, "A", false);
    ASSERT_TRUE(store.init());
    // The handlers share one list, so it shows the order of the results as well as their number.
    std::vector<std::string> heard;
    store.setStatsReceivedHandler([&heard](uint32_t appId, bool ok) {
        heard.push_back("stats " + std::to_string(appId) + (ok ? " ok" : " failed"));
    });
    int32_t stat = 0;
    EXPECT_FALSE(store.getStat("stat_a", stat)) << "no statistics before they were received";
    store.requestCurrentStats();
    store.findLeaderboard("b", Sort::LargestFirst, [&heard](bool found, StorePlatform::BoardHandle, bool) {
        heard.push_back(found ? "found" : "missing");
    });
    EXPECT_TRUE(heard.empty());
    store.runCallbacks();
    EXPECT_EQ(heard, (std::vector<std::string>{"stats 1 ok", "found"}));
    store.runCallbacks();
    EXPECT_EQ(heard.size(), 2u) << "each result arrives once";

    const StorePlatform::CallHandle cancelled = store.findLeaderboard(
        "c", Sort::LargestFirst, [&heard](bool, StorePlatform::BoardHandle, bool) { heard.push_back("c"); });
    store.cancel(cancelled);
    store.runCallbacks();
    EXPECT_EQ(heard.size(), 2u) << "a cancelled result never arrives";

    // A handler cancels a result of the batch being delivered, and starts a request of its own.
    StorePlatform::CallHandle later = 0;
    store.findLeaderboard("d", Sort::LargestFirst, [&](bool, StorePlatform::BoardHandle, bool) {
        heard.push_back("d");
        // d and e are both waiting when runCallbacks starts, so a cancel has to count even for a
        // result whose delivery round has already begun.
        store.cancel(later);
        store.findLeaderboard("f", Sort::LargestFirst,
                              [&heard](bool, StorePlatform::BoardHandle, bool) { heard.push_back("f"); });
    });
    later = store.findLeaderboard("e", Sort::LargestFirst,
                                  [&heard](bool, StorePlatform::BoardHandle, bool) { heard.push_back("e"); });
    store.runCallbacks();
    EXPECT_EQ(heard, (std::vector<std::string>{"stats 1 ok", "found", "d"}));
    store.runCallbacks();
    EXPECT_EQ(heard.back(), "f") << "a request made inside a handler arrives with the next call";
}

TEST_F(LocalStoreTest, DownloadsChooseRowsByRank) {
    FakeStore store(5, "Me");
    ASSERT_TRUE(store.init());
    // Ranks: 1 user 2 (900), 2 user 3 (800), 3 me (700), 4 user 4 (600), 5 user 6 (500).
    store.addScore("b", 2, "Two", 900);
    store.addScore("b", 3, "Three", 800);
    store.addScore("b", 4, "Four", 600);
    store.addScore("b", 6, "Six", 500);
    const StorePlatform::BoardHandle board = find(store, "b");
    store.uploadScore(board, true, 700);
    // Both ends are included. Global takes ranks counted from 1, and 4 to 9 gives just the two
    // rows that exist. AroundUser takes offsets from the user's rank: at rank 3, -1 to 1 means
    // ranks 2 to 4, while -5 to -3 means -2 to 0, where there are no rows. Friends gives the
    // user's own row here.
    struct Case {
        Type type;
        int32_t start;
        int32_t end;
        std::vector<std::string> rows;
    } cases[] = {
        {Type::Global, 1, 2, {"1:900", "2:800"}},
        {Type::Global, 4, 9, {"4:600", "5:500"}},
        {Type::Global, 0, 0, {}},
        {Type::AroundUser, -1, 1, {"2:800", "3:700", "4:600"}},
        {Type::AroundUser, 0, 0, {"3:700"}},
        {Type::AroundUser, -5, -3, {}},
        {Type::Friends, 0, 0, {"3:700"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " " + std::to_string(c.start));
        EXPECT_EQ(download(store, board, c.type, c.start, c.end), c.rows);
    }
    EXPECT_EQ(store.entryCount(board), 5);
    // Names are known for users added with a score and for the store's own user.
    EXPECT_EQ(store.friendPersonaName(3), "Three");
    EXPECT_EQ(store.friendPersonaName(5), "Me");

    store.uploadScore(board, true, 650);
    EXPECT_EQ(store.rankOf(board, 5), 3) << "keep best ignores a lower score";
    // 550 falls below the 600 of user 4, which moves the user from rank 3 to 4.
    store.uploadScore(board, false, 550);
    EXPECT_EQ(store.rankOf(board, 5), 4) << "without keep best the score is replaced";
}

TEST_F(LocalStoreTest, ABoardKeepsAndRanksTheBestScoreOfItsSort) {
    // Others' scores are there before the find that gives the board its sort; the user uploads
    // 700, 650 and 800 with keep best, and last replaces his score with 550.
    struct Case {
        // With 550 in place of the kept score, largest first gives 900, 600, 550, 500 and so rank
        // 3; smallest first gives 500, 550, 600, 900 and so rank 2.
        Sort sort;
        int32_t kept;
        int32_t rank;
        std::vector<std::string> top;
        int32_t rankAfterReplace;
    } cases[] = {
        {Sort::LargestFirst, 800, 2, {"1:900", "2:800", "3:600"}, 3},
        {Sort::SmallestFirst, 650, 3, {"1:500", "2:600", "3:650"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.sort));
        // A new store for each case, so that neither scores nor the sort carry over from the one
        // before.
        FakeStore store(5, "Me");
        ASSERT_TRUE(store.init());
        store.addScore("b", 2, "Two", 900);
        store.addScore("b", 4, "Four", 600);
        store.addScore("b", 6, "Six", 500);
        const StorePlatform::BoardHandle board = find(store, "b", c.sort);
        // The order tests both a better and a worse score in each sort: largest first ignores 650
        // and takes 800, smallest first takes 650 and ignores 800.
        for (int32_t score : {700, 650, 800})
            store.uploadScore(board, true, score);
        EXPECT_EQ(download(store, board, Type::Friends, 0, 0),
                  (std::vector<std::string>{std::to_string(c.rank) + ":" + std::to_string(c.kept)}));
        EXPECT_EQ(download(store, board, Type::Global, 1, 3), c.top);
        store.uploadScore(board, false, 550);
        EXPECT_EQ(store.rankOf(board, 5), c.rankAfterReplace) << "without keep best the score is replaced";
    }
}

TEST_F(LocalStoreTest, TheFakeHoldsReordersAndFailsResults) {
    FakeStore store;
    ASSERT_TRUE(store.init());
    std::vector<std::string> heard;
    // Builds a handler that reports under the given name. The name is copied into the inner lambda
    // because the parameter is gone when the result arrives.
    auto finder = [&heard](std::string name) {
        return [&heard, name](bool found, StorePlatform::BoardHandle, bool ioFailure) {
            heard.push_back(name + (found ? " found" : "") + (ioFailure ? " failed" : ""));
        };
    };
    // While this is set, runCallbacks delivers nothing and the results stay counted by waiting().
    store.held = true;
    store.findLeaderboard("a", Sort::LargestFirst, finder("a"));
    store.findLeaderboard("b", Sort::LargestFirst, finder("b"));
    store.runCallbacks();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(store.waiting(), 2u);
    store.held = false;
    // Set after both finds were made, so the order is turned round at delivery: a was asked for
    // first and is heard last.
    store.reversed = true;
    store.runCallbacks();
    EXPECT_EQ(heard, (std::vector<std::string>{"b found", "a found"}));

    heard.clear();
    store.reversed = false;
    // The handler then gets found as false and ioFailure as true, which finder writes as "c
    // failed".
    store.failFinds = true;
    store.findLeaderboard("c", Sort::LargestFirst, finder("c"));
    store.runCallbacks();
    EXPECT_EQ(heard, std::vector<std::string>{"c failed"});

    // Makes the statistics arrive under an app id of the test's choice; `app` starts at 0, so 99
    // can come only from the handler.
    store.statsAppId = 99;
    uint32_t app = 0;
    store.setStatsReceivedHandler([&app](uint32_t appId, bool) { app = appId; });
    store.requestCurrentStats();
    store.runCallbacks();
    EXPECT_EQ(app, 99u);
    // Held, reversed and failed finds are all listed in call order, while the statistics request
    // leaves no entry.
    EXPECT_EQ(store.calls, (std::vector<std::string>{"find a", "find b", "find c"}));
}

} // namespace
