// Level completion and the unlock rules of SaveManager: what a completed level opens (stages, packs,
// multiplayer levels) and reports, the stage and pack choices made from the progress, and the
// recount that completes the levels a save skipped.
#include "save/progress/LevelListWalk.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"
#include "services/social/AchievementBridge.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace levelwalk;

namespace {

// The stage elements a recount looks for by name.
constexpr std::array<const char*, 4> stageNames = {"dawn", "day", "dusk", "night"};

// Finds the stage by element name, not by position as openMultiplayerStage does. A number outside
// 0 to 3 gives null instead of reading past the table.
const XmlNode* stageNamed(const XmlNode* pack, int32_t stage) {
    if (stage < 0 || stage >= static_cast<int32_t>(stageNames.size()))
        return nullptr;
    return firstChildElement(pack, stageNames[static_cast<size_t>(stage)]);
}

// The clear achievements of the first three stages of the two story days.
constexpr std::array<const char*, 3> day1Stages = {"day_1_dawn_cleared", "day_1_noon_cleared",
                                                   "day_1_dusk_cleared"};
// Must keep the length and type of day1Stages: completeLevel binds one reference to either table
// and indexes it with the stage, 0 to 2.
constexpr std::array<const char*, 3> day2Stages = {"day_2_dawn_cleared", "day_2_noon_cleared",
                                                   "day_2_dusk_cleared"};

} // namespace

// A percentage without a cap: 45 of 40 gives 112.5. A total of 0 gives 0, so an absent pack never
// looks cleared.
float SaveManager::share(int64_t count, int64_t total) {
    if (total == 0)
        return 0.0f;
    return static_cast<float>(count) / static_cast<float>(total) * 100.0f;
}

// The fraction is cut off, not rounded: 39 of 40 is 97.5 and becomes 97, so 100 appears only once
// the total is reached.
int32_t SaveManager::percent(int64_t count, int64_t total) {
    // Counts beyond the threshold stand for 100, as the bridge would cap them.
    return static_cast<int32_t>(std::min(share(count, total), 100.0f));
}

// When the reportAchievement hook is set it replaces the direct call, so each report goes out by
// one route only.
void SaveManager::report(const std::string& id, int32_t percent, bool notify) const {
    if (reportAchievement)
        reportAchievement(id, percent, notify);
    else
        reportAchievementProgress(id, percent, notify);
}

// The retries come from the level's stored restart count, so that count must still belong to the
// finished attempt when this is called.
void SaveManager::recordLevelCompleted(int32_t levelId, bool checkpointSkipUsed) {
    const FinishedAttempt attempt{levelRestart(levelId), checkpointSkipUsed};
    completeLevel(levelId, &attempt);
}

// A null attempt means that the level is completed without being played, as recountProgress and
// unlockAllLevels do. Such a completion sets only levelCompleted and reports with notify false,
// yet it can still open packs and multiplayer levels. Flags are only added, so a worse replay does
// not take away an earlier one-try mark.
void SaveManager::completeLevel(int32_t levelId, const FinishedAttempt* attempt) {
    if (levelId < 1)
        return;
    SaveLevelRecord record = recordOf(levelId);
    // Must be read before the flag is set below; afterwards each completion would look like a
    // repeat and nothing would open.
    const bool first = (record.flags & levelCompleted) == 0;
    record.flags |= levelCompleted;
    const bool oneTry = attempt && attempt->retries == 0 && !attempt->checkpointSkipUsed;
    if (oneTry)
        record.flags |= levelOneTry;
    if (attempt && !attempt->checkpointSkipUsed)
        record.flags |= levelWithoutSkip;
    // The record is stored before any share is worked out, because the counts read the stored
    // records. Completing the last of ten levels then gives 100 and not 90.
    setLevelRecord(levelId, record);
    m_dirty = true;

    const int32_t packId = packIdOfLevel(levelId);
    const int32_t stage = numberOf(timeOfDayOfLevel(levelId));
    const bool coop = isCoopLevel(levelId);
    const bool notify = attempt != nullptr;
    auto packShare = [&] {
        return share(completedLevelsInPack(packId, coop), levelCountInPack(packId, coop));
    };
    // The achievement of the level's pack or stage, and whether this first completion cleared it.
    auto clear = [&](const char* id, float value) {
        // Replays report again, but only a first completion can return true, so packs are not
        // marked new a second time. With 29 of 30 levels the share is about 96.7: 96 is reported
        // and nothing opens.
        report(id, static_cast<int32_t>(value), notify);
        return first && value >= 100.0f;
    };
    // Co-op has no stage achievements: in packs 0 and 1 only a level of stage 3 reports, with the
    // share of the whole pack. Other co-op levels of those packs just store their record.
    if (coop) {
        if (packId == 0 && stage == 3) {
            if (clear("day_1_cleared_coop", packShare()))
                openPacks(true, {1, 3}, {"DAY_2_UNLOCKED", "DAYDREAM_UNLOCKED"});
        } else if (packId == 1 && stage == 3) {
            if (clear("day_2_cleared_coop", packShare()))
                openPacks(true, {2}, {"DOOMSDAY_UNLOCKED"});
        } else if (packId == 2) {
            clear("doomsday_cleared_coop", packShare());
        } else if (packId == 3) {
            clear("daydream_cleared_coop", packShare());
        }
    } else if ((packId == 0 || packId == 1) && stage >= 0 && stage <= 2) {
        // A cleared stage of one day opens the multiplayer levels of the next time of day, unless
        // the other day's same stage had already done so (it has ten levels completed).
        const auto& ids = packId == 0 ? day1Stages : day2Stages;
        // The call to clear stands first because it also sends the report; after the count test it
        // would be skipped whenever the other day has its ten. Here 1 - packId swaps packs 0 and
        // 1. If stage 1 of pack 0 is cleared while pack 1 has 4 levels completed in its stage 1,
        // multiplayer stage 2 opens.
        if (clear(ids[static_cast<size_t>(stage)],
                  share(completedLevelsInStage(packId, stage),
                        levelCountInGroup(packId, timeOfDayFrom(stage), false))) &&
            completedLevelsInStage(1 - packId, stage) < 10)
            openMultiplayerStage(stage + 1);
    } else if (packId == 0 && stage == 3) {
        // The share covers all stages of the pack, so finishing stage 3 opens nothing while an
        // earlier level is still open.
        if (clear("day_1_cleared", packShare()))
            openPacks(false, {1, 3}, {"DAY_2_UNLOCKED", "DAYDREAM_UNLOCKED"});
    } else if (packId == 1 && stage == 3) {
        if (clear("day_2_cleared", packShare()))
            openPacks(false, {2}, {"DOOMSDAY_UNLOCKED"});
    } else if (packId == 2) {
        clear("doomsday_cleared", packShare());
    } else if (packId == 3) {
        clear("daydream_cleared", packShare());
    }
    // Comes after the record is stored, since the one-try counts are taken from the saved flags.
    if (oneTry)
        reportOneTryLevels(true);
}

// Packs and banners are separate lists. The packs are marked new even when no showBanner hook is
// set.
void SaveManager::openPacks(bool coop, std::initializer_list<int32_t> packs,
                            std::initializer_list<const char*> banners) {
    for (int32_t pack : packs)
        markPackNew(pack, coop);
    for (const char* key : banners)
        if (showBanner)
            showBanner(3, key);
}

void SaveManager::openMultiplayerStage(int32_t stage) {
    if (showBanner)
        showBanner(2, "NEW_MP_LEVEL");
    setNewMultiplayerLevels();
    // The child element of that number of the first multiplayer pack, whatever its name.
    const XmlNode* element = firstChildElement(firstChildElement(levelModeList("mp_levels")));
    // Stage 0 would be the first element; completeLevel passes 1 to 3. The loop stops at null when
    // the pack has fewer stages.
    for (int32_t step = 0; element && step < stage; ++step)
        element = nextSiblingElement(element);
    for (int32_t id : levelsOfStage(element))
        if (id > 0)
            setLevelNew(id, true);
}

// Recounts everything from the saved flags, so it can be repeated without adding up wrongly. With
// 30 one-try levels the first two reports are 75 and 37, the latter cut from 37.5.
void SaveManager::reportOneTryLevels(bool notify) const {
    const int32_t oneTry = oneTryLevels(false);
    report("40_levels_one_try", percent(oneTry, 40), notify);
    report("80_levels_one_try", percent(oneTry, 80), notify);
    report("doomsday_one_try", percent(oneTryLevelsInPack(2), levelCountInPack(2, false)), notify);
    // Pack 3 is reported only if it has levels.
    if (const int32_t levels = levelCountInPack(3, false); levels > 0)
        report("daydream_one_try", percent(oneTryLevelsInPack(3), levels), notify);
}

// Keeps the smaller time, as mergeLevelRecord does. Zero ticks do not count as a time, and an
// equal time changes nothing, so it does not mark the save dirty.
void SaveManager::recordBestTime(int32_t levelId, uint32_t ticks) {
    if (levelId < 1 || ticks == 0)
        return;
    SaveLevelRecord record = recordOf(levelId);
    if (ticks >= record.bestTime)
        return;
    record.bestTime = ticks;
    setLevelRecord(levelId, record);
    m_dirty = true;
}

// Searches from the last stage down and returns the highest one whose nearest filled predecessor
// is completed. With stages 0 and 1 completed and 2 open, stage 3 fails and the result is 2. Pack
// 4 always gives 0.
int32_t SaveManager::unlockedStages(int32_t packId, bool coop) const {
    if (packId == 4)
        return 0;
    for (int32_t stage = 3; stage >= 1; --stage)
        if (levelCountInGroup(packId, timeOfDayFrom(stage), coop) > 0 &&
            followsCompletedStage(packId, stage, coop))
            return stage;
    return 0;
}

int32_t SaveManager::firstIncompletePack(bool coop, bool withDownloaded) const {
    auto firstIncompleteIn = [&](const XmlNode* list, int32_t& found) {
        for (const XmlNode* pack = firstChildElement(list); pack; pack = nextSiblingElement(pack)) {
            const int32_t id = idOf(pack);
            // A pack without levels compares 0 < 0 and is passed over.
            if (completedLevelsInPack(id, coop) < levelCountInPack(id, coop)) {
                found = id;
                return true;
            }
        }
        return false;
    };
    int32_t found = 0;
    if (firstIncompleteIn(builtInList(coop), found))
        return found;
    if (withDownloaded && !coop && firstIncompleteIn(downloadedList(false), found))
        return found;
    // With everything completed, the last built-in pack is the answer. An empty list gives 0, the
    // same value as the id of the first story day.
    const XmlNode* last = nullptr;
    for (const XmlNode* pack = firstChildElement(builtInList(coop)); pack; pack = nextSiblingElement(pack))
        last = pack;
    return last ? idOf(last) : 0;
}

int32_t SaveManager::packToShow(bool coop, bool singlePlayer) const {
    int32_t result = firstIncompletePack(coop, singlePlayer);
    // Once every level of the mode is completed, the last pack takes the place of the first
    // incomplete one; when singlePlayer is false this needs a lastPack below 4.
    if (countLevels(coop) == totalCompletedLevels(coop)) {
        if (singlePlayer || lastPack() < 4)
            result = lastPack();
    }
    // A pack marked new overrides both choices above, and the first in list order wins.
    for (const XmlNode* pack = firstChildElement(builtInList(coop)); pack; pack = nextSiblingElement(pack))
        if (isPackNew(idOf(pack), coop))
            return idOf(pack);
    return result;
}

// Stays with the last pack until isPackCompleted says it is done, then moves to the first
// incomplete one, downloaded packs included. The result is 0 when the chosen pack has no open
// level.
int32_t SaveManager::nextLevelToPlay() const {
    int32_t pack = lastPack();
    if (isPackCompleted(pack, false))
        pack = firstIncompletePack(false, true);
    return firstIncompleteLevelInPack(pack);
}

// Fills gaps in the progress, for example after onCloudSynced has merged the cloud values. For
// each built-in pack it finds the furthest started stage, then completes the open levels before
// the last completed one there and all levels of earlier stages. These completions pass no
// attempt, so they earn no one-try mark.
void SaveManager::recountProgress() {
    for (const bool coop : {false, true}) {
        for (const XmlNode* pack = firstChildElement(builtInList(coop)); pack;
             pack = nextSiblingElement(pack)) {
            const int32_t packId = idOf(pack);
            int32_t furthest = 0;
            // Runs from the back and ends at the first started stage. The value stays 0 both when
            // only stage 0 is started and when nothing is.
            for (int32_t stage = 3; stage >= 1 && furthest == 0; --stage)
                if (isStageStarted(packId, stage, coop))
                    furthest = stage;
            // The stage of that name, or the first after it that holds levels.
            const XmlNode* stage = stageNamed(pack, furthest);
            // The number moves together with the element, because the loop over earlier stages
            // uses it as its bound.
            while (stage && !firstChildElement(stage)) {
                stage = nextSiblingElement(stage);
                ++furthest;
            }
            if (!stage)
                continue;
            // The levels before the stage's last completed one, visited backwards.
            const std::vector<int32_t> levels = levelsOfStage(stage);
            bool behindCompleted = false;
            // Going backwards, levels after the last completed one stay open. Completed, open,
            // completed, open becomes completed, completed, completed, open.
            for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
                if (!behindCompleted) {
                    behindCompleted = isLevelCompleted(*level);
                } else if (!isLevelCompleted(*level)) {
                    completeLevel(*level);
                }
            }
            // Every level of the stages before it.
            for (int32_t earlier = 0; earlier < furthest; ++earlier) {
                // With furthest at 2, stages 0 and 1 are completed in full, whatever their gaps.
                const std::vector<int32_t> ids = levelsOfStage(stageNamed(pack, earlier));
                for (auto level = ids.rbegin(); level != ids.rend(); ++level)
                    if (!isLevelCompleted(*level))
                        completeLevel(*level);
            }
        }
    }
}

void SaveManager::unlockAllLevels() {
    for (const bool coop : {false, true}) {
        for (const XmlNode* pack = firstChildElement(builtInList(coop)); pack;
             pack = nextSiblingElement(pack)) {
            eachLevelOfPack(pack, [this](int32_t id) {
                // Goes through completeLevel so that achievements are reported and packs open as
                // in play, but without notification.
                completeLevel(id);
                // Read only after completeLevel has stored its change; an earlier copy would write
                // back a record without the completed flag. The check for a positive id matches
                // the one in completeLevel.
                SaveLevelRecord record = recordOf(id);
                if (id > 0 && (record.flags & levelWithoutSkip) == 0) {
                    record.flags |= levelWithoutSkip;
                    setLevelRecord(id, record);
                    m_dirty = true;
                }
                return true;
            });
        }
    }
    setIntroShown();
    m_dirty = true;
}
