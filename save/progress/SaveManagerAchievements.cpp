// The achievement counters of SaveManager: the statistics that play counts, the per-level results
// the world records, and the silent recount of every progress achievement from the save.
#include "save/progress/SaveManager.h"
#include "services/levels/LevelDatabase.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

namespace {

// An achievement with the count it stands for.
struct Threshold {
    const char* id;
    // The full amount the running total is divided by, so it must stay above 0: percent answers 0
    // for a total of 0 and such an entry could never complete.
    int32_t count;
};

// Measured against the single-player total. The array size must match the entries: a missing one
// would leave a null id, from which report's string cannot be built.
constexpr std::array<Threshold, 16> clonesSaved = {{
    {"100_clones_saved", 100},
    {"200_clones_saved", 200},
    {"300_clones_saved", 300},
    {"400_clones_saved", 400},
    {"500_clones_saved", 500},
    {"600_clones_saved", 600},
    {"700_clones_saved", 700},
    {"800_clones_saved", 800},
    {"900_clones_saved", 900},
    {"1000_clones_saved", 1000},
    {"1250_clones_saved", 1250},
    {"1500_clones_saved", 1500},
    {"1750_clones_saved", 1750},
    {"2000_clones_saved", 2000},
    {"2500_clones_saved", 2500},
    {"3000_clones_saved", 3000},
}};
// Measured against the co-op total, separately from the single-player table above.
constexpr std::array<Threshold, 4> coopClonesSaved = {{
    {"500_clones_saved_coop", 500},
    {"1000_clones_saved_coop", 1000},
    {"2000_clones_saved_coop", 2000},
    {"3000_clones_saved_coop", 3000},
}};
// The whole table is reported on each change, so partial progress shows too: 75 eggs give 100 for
// the 30 and 60 entries, 50 for the 150 entry and 25 for the 300 entry.
constexpr std::array<Threshold, 10> eggs = {{
    {"30_eggs_collected", 30},
    {"60_eggs_collected", 60},
    {"90_eggs_collected", 90},
    {"120_eggs_collected", 120},
    {"150_eggs_collected", 150},
    {"180_eggs_collected", 180},
    {"210_eggs_collected", 210},
    {"240_eggs_collected", 240},
    {"270_eggs_collected", 270},
    {"300_eggs_collected", 300},
}};
constexpr std::array<Threshold, 4> coopEggs = {{
    {"120_eggs_collected_coop", 120},
    {"240_eggs_collected_coop", 240},
    {"270_eggs_collected_coop", 270},
    {"300_eggs_collected_coop", 300},
}};

// Ten hours of play, reported only once reached.
constexpr uint32_t tenHours = 36000;
// The levels of the two-clone achievements, each under its two ids.
constexpr std::array<int32_t, 2> oblivionLevels = {366, 1701};
constexpr std::array<int32_t, 2> finalFrontierLevels = {222, 1699};

// Counters only grow, and one that reaches the most it holds stays there rather than starting again
// from 0.
uint32_t addToCounter(uint32_t counter, uint32_t amount) {
    // The amount is compared with the room left because the sum itself could already have wrapped.
    // With the counter at 4294967290 the room is 5, so adding 10 gives 4294967295 instead of 4.
    return amount > std::numeric_limits<uint32_t>::max() - counter ? std::numeric_limits<uint32_t>::max()
                                                                   : counter + amount;
}

bool isOneOf(int32_t levelId, const std::array<int32_t, 2>& levels) {
    return std::find(levels.begin(), levels.end(), levelId) != levels.end();
}

} // namespace

// Works on a copy of the whole statistics record and stores it back, then marks dirty itself
// because setStats does not. The new value is returned so that a caller can report it without
// reading the record again.
uint32_t SaveManager::count(SaveStatsRecord::Counter counter, uint32_t amount) {
    SaveStatsRecord record;
    stats(record);
    record.counters[counter] = addToCounter(record.counters[counter], amount);
    setStats(record);
    m_dirty = true;
    return record.counters[counter];
}

// The two counts run one after the other, each on a fresh copy, so the second keeps what the first
// stored. Nothing is reported here; callers do that afterwards.
void SaveManager::countCloneLoss(SaveStatsRecord::Counter counter, bool coop) {
    count(counter);
    if (coop)
        count(SaveStatsRecord::clonesLostInCoop);
}

// Reads the stored counter, so it must run after countCloneLoss. With 750 losses the first
// achievement gets 150 capped to 100, the second 75.
void SaveManager::reportCoopLosses(bool notify) const {
    const uint32_t losses = m_data.stats.counters[SaveStatsRecord::clonesLostInCoop];
    report("500_clones_killed_coop", percent(losses, 500), notify);
    report("1000_clones_killed_coop", percent(losses, 1000), notify);
}

void SaveManager::countCloneSquashed(bool coop) {
    countCloneLoss(SaveStatsRecord::clonesSquashed, coop);
    // Read after the loss was stored, so the percentages include this clone: at 125 squashed the
    // first report is 100 and the second 50.
    const uint32_t squashed = m_data.stats.counters[SaveStatsRecord::clonesSquashed];
    report("100_clones_squashed", percent(squashed, 100), true);
    report("250_clones_squashed", percent(squashed, 250), true);
    // Runs for a single-player loss as well, where it only repeats the unchanged co-op
    // percentages.
    reportCoopLosses(true);
}

void SaveManager::countCloneSawed(bool coop) {
    countCloneLoss(SaveStatsRecord::clonesSawed, coop);
    const uint32_t sawed = m_data.stats.counters[SaveStatsRecord::clonesSawed];
    report("100_clones_sawed", percent(sawed, 100), true);
    report("250_clones_sawed", percent(sawed, 250), true);
    reportCoopLosses(true);
}

// This cause has a counter but no achievement of its own, so only the co-op losses are reported.
void SaveManager::countClonePoisoned(bool coop) {
    countCloneLoss(SaveStatsRecord::clonesPoisoned, coop);
    reportCoopLosses(true);
}

void SaveManager::countCloneKilled(bool coop) {
    countCloneLoss(SaveStatsRecord::clonesLeftBehind, coop);
    reportCoopLosses(true);
}

void SaveManager::countCloneLasered(bool coop) {
    countCloneLoss(SaveStatsRecord::laserKills, coop);
    reportCoopLosses(true);
}

void SaveManager::countMineExploded() {
    // The count runs while the argument is evaluated, so the percentage already includes this
    // mine.
    report("100_mines_exploded", percent(count(SaveStatsRecord::minesExploded), 100), true);
}

void SaveManager::addPlayTime(int32_t seconds) {
    // Negative seconds count as 0; cast directly, -1 would become 4294967295 and fill the counter
    // at once.
    const uint32_t played = count(SaveStatsRecord::playSeconds, static_cast<uint32_t>(std::max(seconds, 0)));
    // Below the limit nothing is sent, not even a partial share, so the percentage reported here
    // is always 100.
    if (played >= tenHours)
        report("10_hours_played", percent(played, tenHours), true);
}

void SaveManager::addMultiplayerRound() {
    report("100_multiplayer_rounds_played", percent(count(SaveStatsRecord::multiplayerRounds), 100), true);
}

void SaveManager::countClonePowerupMissed() {
    report("miss_20_clone_powerups_while_someone_dead",
           percent(count(SaveStatsRecord::powerUpsMissedInCoop), 20), true);
}

// Distance and inputs change in one copy that is stored once. The record is marked dirty even when
// both add nothing, and no achievement is reported.
void SaveManager::addStatistics(float distance, int32_t inputs) {
    SaveStatsRecord record;
    stats(record);
    // A distance or an input count below 0 (or a distance that is no number) adds nothing.
    if (distance > 0.0f)
        record.setDistance(std::min(record.distance() + distance, std::numeric_limits<float>::max()));
    record.counters[SaveStatsRecord::touches] =
        addToCounter(record.counters[SaveStatsRecord::touches], static_cast<uint32_t>(std::max(inputs, 0)));
    setStats(record);
    m_dirty = true;
}

void SaveManager::reportClonesSaved(bool notify) const {
    // The total comes from the stored level records, so a changed record must be set before this
    // runs. A total of 250 gives 100 for the 200 entry and 62 for the 400 entry, 62.5 being
    // truncated.
    const int32_t total = totalClonesSaved(false);
    for (const Threshold& t : clonesSaved)
        report(t.id, percent(total, t.count), notify);
}

void SaveManager::reportEggs(bool notify) const {
    const int32_t total = totalEggsCollected(false);
    for (const Threshold& t : eggs)
        report(t.id, percent(total, t.count), notify);
    const int32_t coopTotal = totalEggsCollected(true);
    for (const Threshold& t : coopEggs)
        report(t.id, percent(coopTotal, t.count), notify);
}

void SaveManager::recordLevelClones(int32_t levelId, int32_t clones) {
    if (levelId < 1)
        return;
    // More than a byte holds counts as the most it holds, never as its low byte.
    const auto best = static_cast<uint8_t>(std::clamp(clones, 0, 255));
    // A level without a record starts from the default one, so its first result needs no special
    // case.
    SaveLevelRecord record = recordOf(levelId);
    // A poorer attempt never lowers the stored best: 5 after 7 leaves 7, while 300 is stored as
    // 255.
    record.bestClones = std::max(record.bestClones, best);
    setLevelRecord(levelId, record);
    // setLevelRecord does not mark dirty, so without this line the next save would skip the
    // change.
    m_dirty = true;
    reportClonesSaved(true);
    // Tests this attempt's count, not the stored best; the silent recount tests the stored best
    // instead.
    if (isOneOf(levelId, oblivionLevels) && clones >= 2)
        report("oblivion_two_clones", 100, true);
    if (isOneOf(levelId, finalFrontierLevels) && clones >= 2)
        report("final_frontier_two_clones", 100, true);
    const int32_t coopTotal = totalClonesSaved(true);
    for (const Threshold& t : coopClonesSaved)
        report(t.id, percent(coopTotal, t.count), true);
}

void SaveManager::recordLevelMissions(int32_t levelId, int32_t missionMask) {
    if (levelId < 1)
        return;
    SaveLevelRecord record = recordOf(levelId);
    // Bits are only added, so missions done in earlier attempts stay set. A mask of 5 sets
    // missions 1 and 3; bits above the third are ignored.
    if (missionMask & 1)
        record.flags |= levelMission1;
    if (missionMask & 2)
        record.flags |= levelMission2;
    if (missionMask & 4)
        record.flags |= levelMission3;
    setLevelRecord(levelId, record);
    m_dirty = true;
    // Comes after the record is stored, since the egg totals are counted from the records.
    reportEggs(true);
}

// Only reads the progress and never marks dirty, so it can be repeated freely. Every report passes
// false for notify, which keeps old achievements from being announced again.
void SaveManager::recountAchievements() {
    // The clear shares of the story stages and packs.
    auto stage = [this](const char* id, int32_t packId, int32_t index) {
        // The completed count takes the plain stage index, the level count its time of day. A
        // stage without levels gives 0 percent, never 100.
        report(id,
               percent(completedLevelsInStage(packId, index),
                       levelCountInGroup(packId, timeOfDayFrom(index), false)),
               false);
    };
    auto pack = [this](const char* id, int32_t packId, bool coop) {
        report(id, percent(completedLevelsInPack(packId, coop), levelCountInPack(packId, coop)), false);
    };
    stage("day_1_dawn_cleared", 0, 0);
    stage("day_1_noon_cleared", 0, 1);
    stage("day_1_dusk_cleared", 0, 2);
    pack("day_1_cleared", 0, false);
    stage("day_2_dawn_cleared", 1, 0);
    stage("day_2_noon_cleared", 1, 1);
    stage("day_2_dusk_cleared", 1, 2);
    pack("day_2_cleared", 1, false);
    // This pack is reported only as a whole, with no stage entries.
    pack("doomsday_cleared", 2, false);
    // Without levels in the pack nothing is sent for it, rather than a report of 0.
    if (levelCountInPack(3, false) > 0)
        pack("daydream_cleared", 3, false);
    pack("day_1_cleared_coop", 0, true);
    pack("day_2_cleared_coop", 1, true);
    pack("doomsday_cleared_coop", 2, true);
    if (levelCountInPack(3, true) > 0)
        pack("daydream_cleared_coop", 3, true);

    // The totals over the levels.
    reportClonesSaved(false);
    const int32_t coopClones = totalClonesSaved(true);
    for (const Threshold& t : coopClonesSaved)
        report(t.id, percent(coopClones, t.count), false);
    reportEggs(false);

    // The statistics.
    const auto& counters = m_data.stats.counters;
    const uint32_t rounds = counters[SaveStatsRecord::multiplayerRounds];
    report("100_multiplayer_rounds_played", percent(rounds, 100), false);
    // A single round is enough, so the full 100 is sent without a share.
    if (rounds > 0)
        report("not_alone", 100, false);
    report("miss_20_clone_powerups_while_someone_dead",
           percent(counters[SaveStatsRecord::powerUpsMissedInCoop], 20), false);
    report("100_clones_squashed", percent(counters[SaveStatsRecord::clonesSquashed], 100), false);
    report("250_clones_squashed", percent(counters[SaveStatsRecord::clonesSquashed], 250), false);
    report("100_clones_sawed", percent(counters[SaveStatsRecord::clonesSawed], 100), false);
    report("250_clones_sawed", percent(counters[SaveStatsRecord::clonesSawed], 250), false);
    report("100_mines_exploded", percent(counters[SaveStatsRecord::minesExploded], 100), false);
    // The same limit as in addPlayTime, so less play than that stays unreported here too.
    if (counters[SaveStatsRecord::playSeconds] >= tenHours)
        report("10_hours_played", percent(counters[SaveStatsRecord::playSeconds], tenHours), false);
    reportCoopLosses(false);

    reportOneTryLevels(false);

    // Either id of the pair is enough, judged by the best clones kept in the save.
    auto twoClones = [this](const std::array<int32_t, 2>& levels) {
        return std::any_of(levels.begin(), levels.end(), [this](int32_t id) { return levelClones(id) >= 2; });
    };
    if (twoClones(oblivionLevels))
        report("oblivion_two_clones", 100, false);
    if (twoClones(finalFrontierLevels))
        report("final_frontier_two_clones", 100, false);
}
