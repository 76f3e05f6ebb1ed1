// The achievement counters: what each count and each per-level result reports, and the silent
// recount of a whole save against its committed list.
#include "save/progress/SaveManager.h"

#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "tests/save/progress/RecordedReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Levels 366 and 222 of the two-clone achievements in pack 0, pack 3 without levels, one co-op
// level.
const char* const kCountersLevels = R"(<levels>
  <sp_levels>
    <pack id="0"><dawn><level id="1"/><level id="366"/></dawn><day><level id="2"/></day>
      <dusk><level id="3"/></dusk><night><level id="222"/></night></pack>
    <pack id="1"><dawn><level id="11"/></dawn><day><level id="12"/></day></pack>
    <pack id="2"><dawn><level id="21"/><level id="22"/></dawn></pack>
    <pack id="3"><dawn/></pack>
  </sp_levels>
  <coop_levels>
    <pack id="0"><dawn><level id="101"/></dawn></pack>
    <pack id="2"><dawn><level id="121"/></dawn></pack>
  </coop_levels>
</levels>)";

using Report = RecordedReport;

// Runs each test against the small level list above and records what the save manager reports. The
// report hook and the levels document are global, so SetUp installs them and TearDown removes
// them. Reports pile up during a test, so a test that prepares a manager first clears them before
// the call it checks.
class AchievementCountersTest : public ::testing::Test {
protected:
    void SetUp() override {
        levelsDocument.clear();
        // The parser works in place and writes into the text it is given, so it gets this
        // fixture's own copy and not the constant. The document keeps pointers into that copy.
        levelsDocument.parse<0>(m_levels.data());
        // The hook is static and captures this fixture, so it must not outlive it. TearDown sets
        // it back to null.
        SaveManager::reportAchievement = [this](const std::string& id, int32_t percent, bool notify) {
            reports.push_back({id, percent, notify});
        };
    }
    void TearDown() override {
        SaveManager::reportAchievement = nullptr;
        levelsDocument.clear();
    }

    // Keeps the order in which the reports were made, not the order of the ids. Reports with other
    // ids are left out, and an empty result means none of the ids was reported.
    std::vector<Report> reportsOf(std::initializer_list<const char*> ids) const {
        std::vector<Report> found;
        for (const Report& r : reports)
            for (const char* id : ids)
                if (r.id == id)
                    found.push_back(r);
        return found;
    }

    // In the order made, which the tests compare along with the ids and percentages.
    std::vector<Report> reports;

private:
    std::string m_levels = kCountersLevels;
};

// Each row starts a new manager from given counters, makes one counting call, and compares the
// whole statistics record and the complete, ordered list of reports.
TEST_F(AchievementCountersTest, CounterTable) {
    using Counter = SaveStatsRecord::Counter;
    struct Case {
        const char* name;
        // Counters not named here start at their default.
        std::vector<std::pair<Counter, uint32_t>> before;
        std::function<void(SaveManager&)> count;
        // Must name each counter that ends up different from its default, including those that
        // were set before and did not change, because the whole record is compared.
        std::vector<std::pair<Counter, uint32_t>> after;
        // The exact list in order. An empty list means the call must report nothing.
        std::vector<Report> reports;
    };
    // Percentages are whole numbers rounded down and held at 100: 1 of 250 gives 0, 15 of 1000
    // gives 1, and 250 of 100 gives 100. The co-op argument decides whether the loss also counts
    // as a co-op loss, but the two co-op totals are reported either way. Play time is reported
    // only from 36000 seconds on, with 100. In the rows at the top of a counter, 100 times
    // 0xFFFFFFFF no longer fits in 32 bits, so they also catch a percentage that wraps.
    const Case cases[] = {
        {"the first squashed clone",
         {},
         [](SaveManager& m) { m.countCloneSquashed(false); },
         {{SaveStatsRecord::clonesSquashed, 1}},
         {{"100_clones_squashed", 1, true},
          {"250_clones_squashed", 0, true},
          {"500_clones_killed_coop", 0, true},
          {"1000_clones_killed_coop", 0, true}}},
        {"the 250th squashed clone",
         {{SaveStatsRecord::clonesSquashed, 249}},
         [](SaveManager& m) { m.countCloneSquashed(false); },
         {{SaveStatsRecord::clonesSquashed, 250}},
         {{"100_clones_squashed", 100, true},
          {"250_clones_squashed", 100, true},
          {"500_clones_killed_coop", 0, true},
          {"1000_clones_killed_coop", 0, true}}},
        {"a single-player squash reports the unchanged co-op losses",
         {{SaveStatsRecord::clonesLostInCoop, 15}},
         [](SaveManager& m) { m.countCloneSquashed(false); },
         {{SaveStatsRecord::clonesSquashed, 1}, {SaveStatsRecord::clonesLostInCoop, 15}},
         {{"100_clones_squashed", 1, true},
          {"250_clones_squashed", 0, true},
          {"500_clones_killed_coop", 3, true},
          {"1000_clones_killed_coop", 1, true}}},
        {"a co-op saw",
         {{SaveStatsRecord::clonesLostInCoop, 499}},
         [](SaveManager& m) { m.countCloneSawed(true); },
         {{SaveStatsRecord::clonesSawed, 1}, {SaveStatsRecord::clonesLostInCoop, 500}},
         {{"100_clones_sawed", 1, true},
          {"250_clones_sawed", 0, true},
          {"500_clones_killed_coop", 100, true},
          {"1000_clones_killed_coop", 50, true}}},
        {"poisoned in co-op",
         {},
         [](SaveManager& m) { m.countClonePoisoned(true); },
         {{SaveStatsRecord::clonesPoisoned, 1}, {SaveStatsRecord::clonesLostInCoop, 1}},
         {{"500_clones_killed_coop", 0, true}, {"1000_clones_killed_coop", 0, true}}},
        {"left behind",
         {{SaveStatsRecord::clonesLostInCoop, 10}},
         [](SaveManager& m) { m.countCloneKilled(false); },
         {{SaveStatsRecord::clonesLeftBehind, 1}, {SaveStatsRecord::clonesLostInCoop, 10}},
         {{"500_clones_killed_coop", 2, true}, {"1000_clones_killed_coop", 1, true}}},
        {"lasered",
         {},
         [](SaveManager& m) { m.countCloneLasered(false); },
         {{SaveStatsRecord::laserKills, 1}},
         {{"500_clones_killed_coop", 0, true}, {"1000_clones_killed_coop", 0, true}}},
        {"a mine",
         {{SaveStatsRecord::minesExploded, 41}},
         [](SaveManager& m) { m.countMineExploded(); },
         {{SaveStatsRecord::minesExploded, 42}},
         {{"100_mines_exploded", 42, true}}},
        {"play time below ten hours",
         {{SaveStatsRecord::playSeconds, 35000}},
         [](SaveManager& m) { m.addPlayTime(999); },
         {{SaveStatsRecord::playSeconds, 35999}},
         {}},
        {"play time reaching ten hours",
         {{SaveStatsRecord::playSeconds, 35999}},
         [](SaveManager& m) { m.addPlayTime(1); },
         {{SaveStatsRecord::playSeconds, 36000}},
         {{"10_hours_played", 100, true}}},
        {"a multiplayer round",
         {},
         [](SaveManager& m) { m.addMultiplayerRound(); },
         {{SaveStatsRecord::multiplayerRounds, 1}},
         {{"100_multiplayer_rounds_played", 1, true}}},
        {"a missed clone power-up",
         {{SaveStatsRecord::powerUpsMissedInCoop, 2}},
         [](SaveManager& m) { m.countClonePowerupMissed(); },
         {{SaveStatsRecord::powerUpsMissedInCoop, 3}},
         {{"miss_20_clone_powerups_while_someone_dead", 15, true}}},
        // A counter at the most it holds stays there.
        {"a mine at the counter's top",
         {{SaveStatsRecord::minesExploded, 0xFFFFFFFFu}},
         [](SaveManager& m) { m.countMineExploded(); },
         {{SaveStatsRecord::minesExploded, 0xFFFFFFFFu}},
         {{"100_mines_exploded", 100, true}}},
        {"a co-op loss at the counter's top",
         {{SaveStatsRecord::clonesLostInCoop, 0xFFFFFFFFu}},
         [](SaveManager& m) { m.countClonePoisoned(true); },
         {{SaveStatsRecord::clonesPoisoned, 1}, {SaveStatsRecord::clonesLostInCoop, 0xFFFFFFFFu}},
         {{"500_clones_killed_coop", 100, true}, {"1000_clones_killed_coop", 100, true}}},
        {"play time past the counter's top",
         {{SaveStatsRecord::playSeconds, 0xFFFFFFFFu - 10}},
         [](SaveManager& m) { m.addPlayTime(0x7FFFFFFF); },
         {{SaveStatsRecord::playSeconds, 0xFFFFFFFFu}},
         {{"10_hours_played", 100, true}}},
        {"play time below 0",
         {{SaveStatsRecord::playSeconds, 36000}},
         [](SaveManager& m) { m.addPlayTime(-5); },
         {{SaveStatsRecord::playSeconds, 36000}},
         {{"10_hours_played", 100, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each row, so no count carries over to the next.
        SaveManager manager;
        SaveStatsRecord record;
        for (const auto& [counter, value] : c.before)
            record.counters[counter] = value;
        manager.setStats(record);
        // Drops anything reported while the counters were set, leaving only the reports of the
        // call under test.
        reports.clear();
        c.count(manager);
        // Built from a default record, so a call that touches a counter the row does not name
        // fails the comparison.
        SaveStatsRecord expected;
        for (const auto& [counter, value] : c.after)
            expected.counters[counter] = value;
        SaveStatsRecord counted;
        manager.stats(counted);
        EXPECT_EQ(counted, expected);
        EXPECT_EQ(reports, c.reports);
        // Holds for the rows whose counters stay where they were too, such as the mine at the top:
        // a counting call leaves a save due even then.
        EXPECT_TRUE(manager.isDirty());
    }
}

TEST_F(AchievementCountersTest, StatisticsAddTheDistanceAndTheInputs) {
    SaveManager manager;
    manager.addStatistics(2.5f, 3);
    manager.addStatistics(1.25f, 4);
    SaveStatsRecord record;
    manager.stats(record);
    // 2.5, 1.25 and their sum have exact binary values, so the floats can be compared for
    // equality.
    EXPECT_EQ(record.distance(), 3.75f);
    // The inputs of both calls, 3 and 4, add up in the touches counter.
    EXPECT_EQ(record.counters[SaveStatsRecord::touches], 7u);
    EXPECT_TRUE(reports.empty());
}

// Covers amounts that must not lower, wrap or spoil the totals: an amount that is negative or not
// a number is ignored, and a sum too large for its type stops at the greatest value.
TEST_F(AchievementCountersTest, StatisticsOnlyGrowAndStopAtTheTop) {
    struct Case {
        const char* name;
        float distanceBefore;
        uint32_t touchesBefore;
        float distance;
        int32_t inputs;
        float distanceAfter;
        uint32_t touchesAfter;
    };
    // Adding this value to itself gives infinity in float, so the last row shows that the distance
    // stays finite.
    const float most = std::numeric_limits<float>::max();
    // Without the stop, 0xFFFFFFF0 plus 100 would wrap around to 84. The fewest inputs have a row
    // of their own because that value has no positive counterpart in 32 bits, so negating it
    // overflows. A distance that is no number fails every ordered comparison, so a plain test for
    // below 0 would let it through, and the total could never recover from it.
    const Case cases[] = {
        {"inputs past the top", 1.0f, 0xFFFFFFF0u, 0.0f, 100, 1.0f, 0xFFFFFFFFu},
        {"inputs below 0", 1.0f, 7, 0.0f, -3, 1.0f, 7},
        {"the fewest inputs", 1.0f, 7, 0.0f, std::numeric_limits<int32_t>::min(), 1.0f, 7},
        {"a distance below 0", 2.0f, 7, -1.5f, 0, 2.0f, 7},
        {"a distance that is no number", 2.0f, 7, std::numeric_limits<float>::quiet_NaN(), 0, 2.0f, 7},
        {"a distance past the top", most, 7, most, 0, most, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveManager manager;
        SaveStatsRecord record;
        record.setDistance(c.distanceBefore);
        record.counters[SaveStatsRecord::touches] = c.touchesBefore;
        manager.setStats(record);
        manager.addStatistics(c.distance, c.inputs);
        manager.stats(record);
        // Also fails if the total has become not a number, since such a value equals nothing.
        EXPECT_EQ(record.distance(), c.distanceAfter);
        EXPECT_EQ(record.counters[SaveStatsRecord::touches], c.touchesAfter);
    }
}

// Records a clone count for one level and checks the stored best, the two-clone achievements and
// the clone totals, whose reports come in a fixed order.
TEST_F(AchievementCountersTest, LevelClones) {
    struct Case {
        const char* name;
        // The best count is kept in a byte while a new count comes as a 32-bit number, so the last
        // two rows check the narrowing. Cut to a byte, 256 would become 0 and lose to the stored
        // 3, and -5 would become 251 and beat it.
        uint8_t stored;
        int32_t level;
        int32_t clones;
        uint8_t best;
        // Empty where the achievement is not due. Two clones or more earn it, as the row with
        // three shows.
        std::vector<Report> twoClones;
    } cases[] = {
        {"one clone in oblivion", 0, 366, 1, 1, {}},
        {"two clones in oblivion", 0, 366, 2, 2, {{"oblivion_two_clones", 100, true}}},
        {"two clones in oblivion's other id", 0, 1701, 3, 3, {{"oblivion_two_clones", 100, true}}},
        {"two clones in the final frontier", 5, 222, 2, 5, {{"final_frontier_two_clones", 100, true}}},
        {"fewer than stored keeps the stored", 9, 1, 4, 9, {}},
        {"256 clones are the most a byte holds", 3, 1, 256, 255, {}},
        {"a negative count changes nothing", 3, 1, -5, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveManager manager;
        manager.setLevelRecord(c.level, SaveLevelRecord{.bestClones = c.stored});
        // A co-op level with 50 clones, the same in each row. It must show up only in the co-op
        // totals: 50 of 500 is 10 percent, and 50 of 3000 is 1.
        manager.setLevelRecord(101, SaveLevelRecord{.bestClones = 50});
        reports.clear();
        manager.recordLevelClones(c.level, c.clones);
        EXPECT_EQ(manager.levelClones(c.level), c.best);
        EXPECT_TRUE(manager.isDirty());
        // The sixteen totals, the two-clone achievement where it is due, the four co-op totals.
        ASSERT_EQ(reports.size(), 20u + c.twoClones.size());
        // The case's level is the only story level with clones, so its best is the whole story
        // total. The 50 clones of level 101 are not part of it.
        const int32_t total = c.level == 1701 ? 0 : c.best; // 1701 is not listed
        EXPECT_EQ(reports.front(), (Report{"100_clones_saved", std::min(total, 100), true}));
        EXPECT_EQ(reports[15].id, "3000_clones_saved");
        EXPECT_EQ(reportsOf({"oblivion_two_clones", "final_frontier_two_clones"}), c.twoClones);
        // The two-clone report, if there is one, sits between the sixteen story totals and the
        // four co-op ones, so the first co-op total moves from position 16 to 17.
        EXPECT_EQ(reports[16 + c.twoClones.size()], (Report{"500_clones_saved_coop", 10, true}));
        EXPECT_EQ(reports.back(), (Report{"3000_clones_saved_coop", 1, true}));
    }
    SaveManager manager;
    reports.clear();
    // Level 0 is not recorded: the call makes neither a report nor an entry in the map.
    manager.recordLevelClones(0, 5);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(manager.data().levels.empty());
}

// Missions are passed as bits and added to those already earned, so a later run that earns fewer
// takes none away.
TEST_F(AchievementCountersTest, LevelMissions) {
    SaveManager manager;
    manager.setLevelRecord(1, SaveLevelRecord{.flags = levelCompleted | levelMission2, .bestTime = 500});
    // No mission earned this time, yet the record is still marked for writing and all egg totals
    // are reported.
    manager.recordLevelMissions(1, 0);
    EXPECT_TRUE(manager.isDirty()) << "the unchanged record is written";
    EXPECT_EQ(manager.data().levels.at(1).flags, levelCompleted | levelMission2);
    // Ten story totals followed by four co-op totals. The ASSERT guards the positions read below.
    ASSERT_EQ(reports.size(), 14u);
    // The one egg from before, of 30, is 3 percent rounded down.
    EXPECT_EQ(reports[0], (Report{"30_eggs_collected", 3, true}));
    EXPECT_EQ(reports[9].id, "300_eggs_collected");
    // Level 1 is on the story list only, so its egg does not count for co-op.
    EXPECT_EQ(reports[10], (Report{"120_eggs_collected_coop", 0, true}));
    EXPECT_EQ(reports[13].id, "300_eggs_collected_coop");

    reports.clear();
    // 5 is binary 101, missions 1 and 3. Together with mission 2 from before, that makes three
    // eggs, 10 percent of 30.
    manager.recordLevelMissions(1, 5);
    EXPECT_EQ(manager.data().levels.at(1).flags,
              levelCompleted | levelMission1 | levelMission2 | levelMission3);
    EXPECT_EQ(reports[0], (Report{"30_eggs_collected", 10, true}));
}

// A save with progress everywhere the recount looks: pack 0 partly done, level 366 with two clones,
// a one-try level, eggs, co-op pack 2 done, and statistics; pack 3 has no levels.
TEST_F(AchievementCountersTest, TheRecountReportsTheCommittedListSilently) {
    SaveManager manager;
    // Story clones come to 60 + 2 + 200 + 1 = 263 and story eggs to three, two from level 1 and
    // one from level 2. Level 121 adds its 130 clones and one egg to the co-op side.
    manager.setLevelRecord(
        1, SaveLevelRecord{.flags = levelCompleted | levelMission1 | levelMission3, .bestClones = 60});
    manager.setLevelRecord(366, SaveLevelRecord{.flags = levelCompleted | levelOneTry, .bestClones = 2});
    manager.setLevelRecord(2, SaveLevelRecord{.flags = levelCompleted | levelMission2, .bestClones = 200});
    manager.setLevelRecord(11, SaveLevelRecord{.flags = levelCompleted, .bestClones = 1});
    manager.setLevelRecord(21, SaveLevelRecord{.flags = levelCompleted | levelOneTry});
    // Level 121 is the only level of co-op pack 2, so this one record completes the pack.
    manager.setLevelRecord(121, SaveLevelRecord{.flags = levelCompleted | levelMission1, .bestClones = 130});
    SaveStatsRecord stats;
    stats.counters[SaveStatsRecord::clonesSquashed] = 120;
    stats.counters[SaveStatsRecord::clonesSawed] = 7;
    stats.counters[SaveStatsRecord::minesExploded] = 99;
    stats.counters[SaveStatsRecord::multiplayerRounds] = 3;
    stats.counters[SaveStatsRecord::playSeconds] = 40000;
    // Lies between the two co-op loss goals: past 500, but only 75 percent of 1000.
    stats.counters[SaveStatsRecord::clonesLostInCoop] = 750;
    stats.counters[SaveStatsRecord::powerUpsMissedInCoop] = 19;
    manager.setStats(stats);

    manager.recountAchievements();
    // One line for each report, with id, percentage and whether it notifies, in the order made. A
    // change in the order, the wording or the last line break makes the comparison with the
    // committed list fail.
    std::ostringstream actual;
    for (const Report& r : reports)
        actual << r.id << " " << r.percent << " " << (r.notify ? "notify" : "silent") << "\n";
    std::ifstream file(std::string(QUILLOW_FIXTURES) + "/save/recount-achievements.txt");
    // Without this check, a list that could not be opened would show up only as a confusing
    // difference from an empty text.
    ASSERT_TRUE(file) << "the committed list";
    std::ostringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(actual.str(), expected.str());
    // The records and statistics were put in through the setters, so this also shows that filling
    // a manager that way leaves no save due.
    EXPECT_FALSE(manager.isDirty()) << "a recount changes nothing";
}

} // namespace
