#pragma once

#include "save/format/SaveStatsRecord.h"

#include <cstdint>
#include <string>

class SaveManager;

// The player's lifetime figures that the statistics screen shows, read once when the screen opens,
// and the texts of its 31 rows: single player (rows 0 to 8), co-op (9 to 17) and general (18 to 30).
// Rows 0, 9 and 18 are section headers without a value.
//
// Sums of best times and of lost clones are kept in 64 bits (every unfinished level adds 24 hours; the
// counters are 32 bits each), ratios are taken in floating point, a ratio whose denominator is 0
// counts as 0 %, and a distance that is not a number of screens a player could fly shows as 0.
class StatisticsFigures {
public:
    static constexpr int kRowCount = 31;

    // One mode's progress: single player (with the downloaded levels) or co-op.
    struct Mode {
        int32_t levels = 0; // every level of the mode's lists
        int32_t completed = 0;
        int32_t eggs = 0;
        int32_t clonesSaved = 0;
        int32_t skipped = 0; // completed with checkpoint skipping
        int32_t oneTry = 0;
        int64_t bestTicks = 0; // the sum of best times, ticks of 1/60 s
    };

    Mode single;
    Mode coop;
    SaveStatsRecord stats;
    uint32_t achievementsCompleted = 0;
    uint32_t achievementsTotal = 0;      // as the store platform counts them
    uint32_t achievementDefinitions = 0; // the definitions of the game data
    float viewWidth = 0.0f;
    bool padInUse = false;

    // The figures of the save, the level lists, the achievement counters and the view.
    static StatisticsFigures read(const SaveManager& save);

    // 0.5 × levels (a skipped level counts half) + 0.4 × missions + 0.1 × one-try levels, in percent.
    static float completion(const Mode& mode);
    // 0.4 × single player + 0.4 × co-op + 0.2 × the achievements completed, in percent.
    float overallCompletion() const;

    static bool isHeader(int row) { return row == 0 || row == 9 || row == 18; }
    // The localisation key of the row's name (row 28 names presses or touches by the pad in use).
    const char* rowKey(int row) const;
    // The row's value text; empty for the headers and for rows outside the table.
    std::string rowValue(int row) const;
    // The sum of lost clones of single-player play (squashed, sawed, poisoned, left behind, lasers).
    uint64_t singlePlayerClonesLost() const;
    // The distance flown in screens; 0 for a distance that is not finite or negative, and for more
    // screens than kMostScreens, which no play could reach.
    double screensFlown() const;

    static constexpr double kMostScreens = 1.0e9;
};
