/*
 * Takes one snapshot of the save's totals, its counters, the achievement counts and the view, and
 * turns it into the label key and value text of each table row. Data is gathered once by read; the
 * row methods then compute from the stored members, so the table stays consistent while the save
 * moves on. Labels and values are matched only by row number, so a row that is added or moved has
 * to change in rowKey, rowValue and isHeader together, and in the menu code that singles out rows
 * by number.
 */
#include "menus/social/StatisticsFigures.h"

#include "engine/core/input/PadFocus.h"
#include "menus/social/SocialTexts.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/GameDocuments.h"
#include "services/layout/ScreenLayout.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/social/AchievementBridge.h"
#include "services/social/AchievementCache.h"
#include "ui/format/NumberText.h"

#include <algorithm>
#include <cmath>

namespace {

// part / whole in percent; 0 when there is nothing to divide by.
float percentOf(double part, double whole) {
    // A negative whole counts as nothing to divide by as well. The division runs in double and
    // only the result is narrowed: 3 of 4 gives 75.
    return whole > 0.0 ? static_cast<float>(part / whole * 100.0) : 0.0f;
}

StatisticsFigures::Mode readMode(const SaveManager& save, bool coop) {
    // The same coop flag goes into each query, so the counts of one Mode belong to one set of
    // levels and can be divided by each other.
    StatisticsFigures::Mode mode;
    mode.levels = countLevels(coop);
    mode.completed = save.totalCompletedLevels(coop);
    mode.eggs = save.totalEggsCollected(coop);
    mode.clonesSaved = save.totalClonesSaved(coop);
    mode.skipped = save.levelsCompletedWithSkipping(coop);
    mode.oneTry = save.oneTryLevels(coop);
    mode.bestTicks = save.totalBestTicks(coop);
    return mode;
}

// "%dh:%02dm:%02d.%02ds" of a tick sum, in 64 bits throughout.
std::string completionTimeText(int64_t ticks) {
    // Multiplying before dividing keeps the hundredths. 216,090 ticks are 360,150 hundredths and
    // read "1h:00m:01.50s"; a negative sum reads as zero. Hours are not wrapped at 24.
    const int64_t hundredths = ticks < 0 ? 0 : ticks * 100 / 60;
    return formatString("%lldh:%02lldm:%02lld.%02llds", static_cast<long long>(hundredths / 360000),
                        static_cast<long long>(hundredths / 6000 % 60),
                        static_cast<long long>(hundredths / 100 % 60),
                        static_cast<long long>(hundredths % 100));
}

} // namespace

StatisticsFigures StatisticsFigures::read(const SaveManager& save) {
    StatisticsFigures figures;
    figures.single = readMode(save, false);
    figures.coop = readMode(save, true);
    save.stats(figures.stats);
    figures.achievementsCompleted = completedAchievementCount;
    // A zero or negative total becomes 0, which percentOf answers with 0 %. Cast directly, a
    // negative value would wrap to a huge unsigned total.
    figures.achievementsTotal = achievementTotal > 0 ? static_cast<uint32_t>(achievementTotal) : 0;
    figures.achievementDefinitions = static_cast<uint32_t>(std::max(achievementDefinitionCount(), 0));
    // The leading :: is needed: inside the class the plain name means the member, not the layout
    // function.
    figures.viewWidth = ::viewWidth();
    // Sampled here, so the label of row 28 stays the same for the life of this snapshot.
    figures.padInUse = engine::isPadInUse();
    return figures;
}

float StatisticsFigures::completion(const Mode& mode) {
    // Held in double so that the products and differences below are not taken in 32-bit integers.
    const double levels = mode.levels;
    const float levelsTerm = percentOf(mode.completed - 0.5 * mode.skipped, levels);
    // Three eggs per level are the full score. With 10 levels, 8 completed, 2 of them skipped, 15
    // eggs and 4 one-try levels, the terms are 70, 50 and 40 %, which weigh in as 35 + 20 + 4 = 59
    // %.
    const float missionsTerm = percentOf(mode.eggs, 3.0 * levels);
    const float oneTryTerm = percentOf(mode.oneTry, levels);
    return 0.5f * levelsTerm + 0.4f * missionsTerm + 0.1f * oneTryTerm;
}

float StatisticsFigures::overallCompletion() const {
    // Modes at 50 % and 25 % with 10 of 40 achievements give 20 + 10 + 5 = 35 %. The achievement
    // share divides by the platform's total, while row 24 prints the number of definitions.
    return 0.4f * completion(single) + 0.4f * completion(coop) +
           0.2f * percentOf(achievementsCompleted, achievementsTotal);
}

uint64_t StatisticsFigures::singlePlayerClonesLost() const {
    const auto& c = stats.counters;
    // Widening the first operand carries the whole chain into 64 bits, since the additions run
    // from left to right. Without it the 32-bit counters could wrap.
    return uint64_t{c[SaveStatsRecord::clonesSquashed]} + c[SaveStatsRecord::clonesSawed] +
           c[SaveStatsRecord::clonesPoisoned] + c[SaveStatsRecord::clonesLeftBehind] +
           c[SaveStatsRecord::laserKills];
}

double StatisticsFigures::screensFlown() const {
    // 64 world units per point of the view's width make a screen.
    const double screen = viewWidth / 64.0;
    const double distance = stats.distance();
    // Written as a negated comparison so that a width that is not a number is turned away along
    // with zero and negative ones.
    if (!(screen > 0.0) || !std::isfinite(distance) || distance < 0.0)
        return 0.0;
    // A view 640 wide makes a screen of 10 units, so a distance of 250 is 25 screens.
    const double screens = distance / screen;
    return std::isfinite(screens) && screens <= kMostScreens ? screens : 0.0;
}

const char* StatisticsFigures::rowKey(int row) const {
    // The position in this list is the row number. The co-op block repeats the single-player keys
    // nine places further on.
    static const char* const keys[kRowCount] = {"SINGLE_PLAYER",
                                                "LEVELS_SURVIVED",
                                                "MISSIONS_COMPLETED",
                                                "CLONES_SAVED",
                                                "CLONES_LOST",
                                                "LEVELS_SURVIVED_SKIPPING",
                                                "LEVELS_SURVIVED_ONE_TRY",
                                                "COMPLETION_TIME",
                                                "COMPLETION",
                                                "COOP",
                                                "LEVELS_SURVIVED",
                                                "MISSIONS_COMPLETED",
                                                "CLONES_SAVED",
                                                "CLONES_LOST",
                                                "LEVELS_SURVIVED_SKIPPING",
                                                "LEVELS_SURVIVED_ONE_TRY",
                                                "COMPLETION_TIME",
                                                "COMPLETION",
                                                "GENERAL",
                                                "TOTAL_CLONES_LOST",
                                                "CLONES_SQUASHED",
                                                "CLONES_SAWED",
                                                "CLONES_POISONED",
                                                "CLONES_LEFT_BEHIND",
                                                "ACHIEVEMENTS_COMPLETED",
                                                "MINES_EXPLODED",
                                                "DISTANCE_FLOWN",
                                                "VERSUS_PLAYED",
                                                "TIMES_TOUCHED_SCREEN",
                                                "TOTAL_FLYING_TIME",
                                                "COMPLETION"};
    // Must come before the table is indexed; an outside row gets an empty key.
    if (row < 0 || row >= kRowCount)
        return "";
    if (row == 28 && padInUse)
        return "TIMES_PRESSED_BUTTON";
    return keys[row];
}

std::string StatisticsFigures::rowValue(int row) const {
    const auto& c = stats.counters;
    auto counter = [&c](SaveStatsRecord::Counter which) { return formatString("%u", c[which]); };
    // Rows 10 to 17 are folded onto the cases 1 to 8: row 12 becomes case 3 and reads the co-op
    // clones saved.
    if (row >= 1 && row <= 17 && !isHeader(row)) {
        const Mode& mode = row < 9 ? single : coop;
        switch (row < 9 ? row : row - 9) {
        case 1:
            return formatString("%d/%d", mode.completed, mode.levels);
        case 2:
            // 3LL takes the product in 64 bits and matches the %lld of the format.
            return formatString("%d/%lld", mode.eggs, 3LL * mode.levels);
        case 3:
            return formatString("%d", mode.clonesSaved);
        case 4:
            // Co-op has a single counter for lost clones, whereas single player sums its separate
            // causes of loss.
            return row < 9 ? formatString("%llu", static_cast<unsigned long long>(singlePlayerClonesLost()))
                           : counter(SaveStatsRecord::clonesLostInCoop);
        case 5:
            return formatString("%d", mode.skipped);
        case 6:
            return formatString("%d/%d", mode.oneTry, mode.levels);
        case 7:
            return completionTimeText(mode.bestTicks);
        case 8:
            return formatString("%.1f %%", static_cast<double>(completion(mode)));
        default:
            return std::string();
        }
    }
    switch (row) {
    case 19:
        // The left operand is already 64 bits wide, so adding the 32-bit co-op counter cannot wrap
        // at 32 bits.
        return formatString("%llu", static_cast<unsigned long long>(singlePlayerClonesLost() +
                                                                    c[SaveStatsRecord::clonesLostInCoop]));
    case 20:
        return counter(SaveStatsRecord::clonesSquashed);
    case 21:
        return counter(SaveStatsRecord::clonesSawed);
    case 22:
        return counter(SaveStatsRecord::clonesPoisoned);
    case 23:
        return counter(SaveStatsRecord::clonesLeftBehind);
    case 24:
        return formatString("%u/%u", achievementsCompleted, achievementDefinitions);
    case 25:
        return counter(SaveStatsRecord::minesExploded);
    case 26:
        // This format comes from the localisation table, so it goes through the checked formatter
        // and not straight into formatString.
        return formatOneNumber(localizedText("SCREENS"), 'f', screensFlown(), "%.1f");
    case 27:
        return counter(SaveStatsRecord::multiplayerRounds);
    case 28:
        return counter(SaveStatsRecord::touches);
    case 29: {
        const uint32_t s = c[SaveStatsRecord::playSeconds];
        // 7,384 seconds split into 2 hours, 184 / 60 = 3 minutes and 7,384 - 60 * 123 = 4 seconds:
        // "02h:03m:04s". Above 99 hours the first field just grows wider.
        const uint32_t hours = s / 3600;
        const uint32_t minutes = (s - 3600 * hours) / 60;
        const uint32_t seconds = s - 60 * (60 * hours + minutes);
        return formatString("%02uh:%02um:%02us", hours, minutes, seconds);
    }
    case 30:
        return formatString("%.1f %%", static_cast<double>(overallCompletion()));
    default:
        return std::string();
    }
}
