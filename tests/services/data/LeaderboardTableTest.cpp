#include "services/data/LeaderboardTable.h"

#include <gtest/gtest.h>

namespace {

// Slot 28 as the process starts, before any test of the program (or the launch) fills the table.
const LeaderboardSlot leaderboardSlot28AtStart = leaderboardTable(28);

TEST(LeaderboardTableTest, SlotsAroundTheEmptyOne) {
    EXPECT_EQ(leaderboardSlot28AtStart.name, ""); // cleared until the launch fills the table
    buildLeaderboardTable();
    struct Case {
        int slot;
        int number;
        const char* name;
    };
    const Case cases[] = {
        {0, 0, "clones_saved_total_new"},
        {26, 26, "best_time_level_pack_3"},
        {27, 0, ""},
        {28, 27, "best_time_total_coop"},
        {33, 32, "clones_saved_total_editor"},
        {34, 0, ""}, // outside the table
        {-1, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(leaderboardTable(c.slot).number, c.number) << c.slot;
        EXPECT_EQ(leaderboardTable(c.slot).name, c.name) << c.slot;
        EXPECT_EQ(leaderboardTable(c.slot).platformIdentifier, "") << c.slot;
    }
}

TEST(LeaderboardTableTest, TheBestTimeBoardsRankTheSmallestFirst) {
    buildLeaderboardTable();
    for (int slot = 0; slot < leaderboardSlotCount; ++slot) {
        const LeaderboardSlot& board = leaderboardTable(slot);
        const bool bestTime = board.name.starts_with("best_time_");
        EXPECT_EQ(board.sort,
                  bestTime ? StorePlatform::BoardSort::SmallestFirst : StorePlatform::BoardSort::LargestFirst)
            << slot << " " << board.name;
    }
}

} // namespace
