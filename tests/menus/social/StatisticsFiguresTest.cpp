// The statistics screen's figures and row texts: counts, the "%d/%d" rows, the completion formulas
// with their half credit for skipped levels, the times, and the sums and ratios that must not
// overflow or divide by zero.
#include "menus/social/StatisticsFigures.h"

#include "save/progress/SaveManager.h"
#include "services/gamedata/GameDocuments.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

// Single player: 8 levels, 3 completed (one with skipping), 5 eggs, 2 in one try; co-op: 4 levels,
// every one finished in one try with every egg.
StatisticsFigures statisticsFixture() {
    StatisticsFigures f;
    f.single = {.levels = 8,
                .completed = 3,
                .eggs = 5,
                .clonesSaved = 41,
                .skipped = 1,
                .oneTry = 2,
                .bestTicks = 3 * 3600LL * 60 + 5 * 60 * 60 + 7 * 60 + 30}; // 3 h 5 min 7.5 s
    f.coop = {.levels = 4,
              .completed = 4,
              .eggs = 12,
              .clonesSaved = 17,
              .skipped = 0,
              .oneTry = 4,
              .bestTicks = 60};
    auto& c = f.stats.counters;
    c[SaveStatsRecord::clonesSquashed] = 1;
    c[SaveStatsRecord::clonesSawed] = 2;
    c[SaveStatsRecord::clonesPoisoned] = 4;
    c[SaveStatsRecord::clonesLeftBehind] = 8;
    c[SaveStatsRecord::laserKills] = 16;
    c[SaveStatsRecord::clonesLostInCoop] = 32;
    c[SaveStatsRecord::minesExploded] = 6;
    c[SaveStatsRecord::multiplayerRounds] = 9;
    c[SaveStatsRecord::touches] = 1234;
    c[SaveStatsRecord::playSeconds] = 3725;
    f.stats.setDistance(640.0f);
    f.viewWidth = 1280.0f; // a screen is 20 units: 32 screens
    f.achievementsCompleted = 1;
    f.achievementsTotal = 4;
    f.achievementDefinitions = 10;
    return f;
}

class StatisticsFiguresTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char lang[] = R"({"_quillow_locales": ["en"], "SCREENS": ["%.1f screens"]})";
        loadLocalizations(lang, std::strlen(lang));
    }
    void TearDown() override { localizedTexts.clear(); }
};

TEST_F(StatisticsFiguresTest, RowTexts) {
    const StatisticsFigures figures = statisticsFixture();
    struct Case {
        int row;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {0, "SINGLE_PLAYER", ""},
        {1, "LEVELS_SURVIVED", "3/8"},
        {2, "MISSIONS_COMPLETED", "5/24"},
        {3, "CLONES_SAVED", "41"},
        {4, "CLONES_LOST", "31"}, // squashed, sawed, poisoned, left behind and lasers
        {5, "LEVELS_SURVIVED_SKIPPING", "1"},
        {6, "LEVELS_SURVIVED_ONE_TRY", "2/8"},
        {7, "COMPLETION_TIME", "3h:05m:07.50s"},
        // 0.5 × (3 − 0.5) / 8 + 0.4 × 5 / 24 + 0.1 × 2 / 8, in percent
        {8, "COMPLETION", "26.5 %"},
        {9, "COOP", ""},
        {10, "LEVELS_SURVIVED", "4/4"},
        {11, "MISSIONS_COMPLETED", "12/12"},
        {13, "CLONES_LOST", "32"},
        {16, "COMPLETION_TIME", "0h:00m:01.00s"},
        {17, "COMPLETION", "100.0 %"},
        {18, "GENERAL", ""},
        {19, "TOTAL_CLONES_LOST", "63"},
        {20, "CLONES_SQUASHED", "1"},
        {23, "CLONES_LEFT_BEHIND", "8"},
        {24, "ACHIEVEMENTS_COMPLETED", "1/10"}, // over the definitions
        {25, "MINES_EXPLODED", "6"},
        {26, "DISTANCE_FLOWN", "32.0 screens"},
        {27, "VERSUS_PLAYED", "9"},
        {28, "TIMES_TOUCHED_SCREEN", "1234"},
        {29, "TOTAL_FLYING_TIME", "01h:02m:05s"},
        // 0.4 × 26.46 + 0.4 × 100 + 0.2 × 1 / 4 (over the platform's total)
        {30, "COMPLETION", "55.6 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_STREQ(figures.rowKey(c.row), c.key);
        EXPECT_EQ(figures.rowValue(c.row), c.value);
    }
    StatisticsFigures withPad = figures;
    withPad.padInUse = true;
    EXPECT_STREQ(withPad.rowKey(28), "TIMES_PRESSED_BUTTON");
}

TEST_F(StatisticsFiguresTest, CompletionAndTimesAtTheirEdges) {
    struct Case {
        const char* name;
        StatisticsFigures::Mode mode;
        const char* completion;
    };
    const Case cases[] = {
        {"no progress", {.levels = 10}, "0.0 %"},
        {"everything", {.levels = 10, .completed = 10, .eggs = 30, .oneTry = 10}, "100.0 %"},
        // A skipped level counts half in the levels term only: 0.5 × (2 − 0.5) / 4.
        {"skipping", {.levels = 4, .completed = 2, .skipped = 1}, "18.8 %"},
        {"a mode without levels", {.levels = 0, .completed = 0}, "0.0 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatisticsFigures figures;
        figures.single = c.mode;
        EXPECT_EQ(figures.rowValue(8), c.completion);
    }

    StatisticsFigures time;
    time.stats.counters[SaveStatsRecord::playSeconds] = 360000;
    EXPECT_EQ(time.rowValue(29), "100h:00m:00s");
    // A hundred unfinished levels at 24 hours each: the sum in hundredths is past 32 bits.
    time.single.bestTicks = 100LL * 5184000;
    EXPECT_EQ(time.rowValue(7), "2400h:00m:00.00s");
}

TEST_F(StatisticsFiguresTest, RatiosWithoutDenominatorsShowZero) {
    StatisticsFigures figures;
    figures.achievementsCompleted = 3;
    figures.achievementsTotal = 0; // no store platform counted any
    EXPECT_EQ(figures.rowValue(30), "0.0 %");
    // In floating point: one of three is a third, not 0 %.
    figures.achievementsTotal = 9;
    EXPECT_EQ(figures.rowValue(30), "6.7 %");
    figures.viewWidth = 0.0f;
    EXPECT_EQ(figures.rowValue(26), "0.0 screens");
}

TEST_F(StatisticsFiguresTest, CountersAndDistancesAtTheirEdges) {
    constexpr uint32_t kFull = 0xFFFFFFFFu;
    struct Case {
        const char* name;
        uint32_t eachLoss; // every loss counter of single player and co-op
        float distance;    // world units, with a screen of 20 units
        const char* lost;  // row 4
        const char* total; // row 19
        const char* screens;
    };
    const Case cases[] = {
        {"small figures", 3, 40.0f, "15", "18", "2.0 screens"},
        // Five counters of single player and the co-op one: past 32 bits.
        {"full counters", kFull, 40.0f, "21474836475", "25769803770", "2.0 screens"},
        {"half counters", 0x80000000u, 40.0f, "10737418240", "12884901888", "2.0 screens"},
        {"an infinite distance", 0, std::numeric_limits<float>::infinity(), "0", "0", "0.0 screens"},
        {"minus infinity", 0, -std::numeric_limits<float>::infinity(), "0", "0", "0.0 screens"},
        {"not a number", 0, std::numeric_limits<float>::quiet_NaN(), "0", "0", "0.0 screens"},
        {"a negative distance", 0, -40.0f, "0", "0", "0.0 screens"},
        {"the largest float", 0, std::numeric_limits<float>::max(), "0", "0", "0.0 screens"},
        {"a billion screens", 0, 2.0e10f, "0", "0", "1000000000.0 screens"},
        {"past a billion screens", 0, 2.1e10f, "0", "0", "0.0 screens"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatisticsFigures figures;
        figures.viewWidth = 1280.0f;
        auto& counters = figures.stats.counters;
        for (SaveStatsRecord::Counter loss :
             {SaveStatsRecord::clonesSquashed, SaveStatsRecord::clonesSawed, SaveStatsRecord::clonesPoisoned,
              SaveStatsRecord::clonesLeftBehind, SaveStatsRecord::laserKills,
              SaveStatsRecord::clonesLostInCoop})
            counters[loss] = c.eachLoss;
        figures.stats.setDistance(c.distance);
        EXPECT_EQ(figures.rowValue(4), c.lost);
        EXPECT_EQ(figures.rowValue(19), c.total);
        EXPECT_EQ(figures.rowValue(26), c.screens);
    }
}

TEST_F(StatisticsFiguresTest, TheDistanceFormatIsCheckedBeforeUse) {
    StatisticsFigures figures = statisticsFixture();
    struct Case {
        const char* format;
        const char* shown;
    };
    const Case cases[] = {
        {"%.1f screens", "32.0 screens"},
        {"%.0f%% of a trip", "32% of a trip"},
        {"%s screens", "32.0"}, // a string conversion would read what was not passed
        {"%f and %f", "32.0"},  // two numbers
        {"no number", "32.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string lang =
            std::string(R"({"_quillow_locales": ["en"], "SCREENS": [")") + c.format + "\"]}";
        localizedTexts.clear();
        loadLocalizations(lang.data(), lang.size());
        EXPECT_EQ(figures.rowValue(26), c.shown);
    }
}

TEST_F(StatisticsFiguresTest, TheFiguresComeFromTheSave) {
    // Four story levels and two co-op levels.
    std::string levels = R"(<levels>
  <sp_levels><pack id="0"><dawn><level id="1"/><level id="2"/><level id="3"/><level id="4"/></dawn></pack></sp_levels>
  <coop_levels><pack id="0"><dawn><level id="100"/><level id="101"/></dawn></pack></coop_levels>
  <mp_levels/>
</levels>)";
    levelsDocument.clear();
    levelsDocument.parse<0>(levels.data());
    SaveManager save;
    // Level 1 in one try with two missions; level 2 finished by skipping a checkpoint; 3 and 4 never.
    save.setLevelRecord(1, SaveLevelRecord{.flags = levelCompleted | levelMission1 | levelMission2 |
                                                    levelOneTry | levelWithoutSkip | levelPlayed,
                                           .bestClones = 12,
                                           .bestTime = 3600});
    save.setLevelRecord(
        2, SaveLevelRecord{.flags = levelCompleted | levelPlayed, .bestClones = 3, .bestTime = 600});
    save.setLevelRecord(
        100, SaveLevelRecord{.flags = levelCompleted | levelWithoutSkip, .bestClones = 5, .bestTime = 60});
    SaveStatsRecord stats;
    stats.counters[SaveStatsRecord::clonesSawed] = 4;
    stats.counters[SaveStatsRecord::clonesLostInCoop] = 2;
    save.setStats(stats);

    const StatisticsFigures figures = StatisticsFigures::read(save);
    levelsDocument.clear();
    struct Case {
        int row;
        const char* value;
    };
    const Case cases[] = {
        {1, "2/4"},
        {2, "2/12"},
        {3, "15"},
        {4, "4"},
        {5, "1"}, // level 2
        {6, "1/4"},
        // 3600 + 600 ticks, and 24 hours for each of the two unfinished levels
        {7, "48h:01m:10.00s"},
        {10, "1/2"},
        {13, "2"},
        {19, "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(figures.rowValue(c.row), c.value);
    }
}

} // namespace
