// The progress questions of SaveManager over the level lists.
#include "save/progress/SaveManager.h"

#include "save/progress/LevelListWalk.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"
#include "services/util/XmlAttributes.h"

#include <functional>

using namespace levelwalk;

// Serves as the numerator of completeLevel's pack share, and completedPackCount and
// firstIncompletePack compare it with levelCountInPack, so both counts must cover the same levels.
int32_t SaveManager::completedLevelsInPack(int32_t packId, bool coop) const {
    int32_t count = 0;
    eachLevelOfPack(lookUpPack(packId, coop), [&](int32_t id) {
        count += isLevelCompleted(id) ? 1 : 0;
        // Returning true keeps the walk going. A visitor that returns false ends it, which the run
        // and first-match questions further down rely on.
        return true;
    });
    return count;
}

// Covers single player only. The stage number goes through remappedStage first, whereas
// isStageCompleted, isStageStarted and completedRunInStage use it as given, so do not assume that
// both groups read the same element.
int32_t SaveManager::completedLevelsInStage(int32_t packId, int32_t stage) const {
    int32_t count = 0;
    eachLevelOfStage(stageAt(lookUpPack(packId, false), remappedStage(packId, stage)), [&](int32_t id) {
        count += isLevelCompleted(id) ? 1 : 0;
        return true;
    });
    return count;
}

int32_t SaveManager::clonesSavedInPack(int32_t packId, bool coop) const {
    int32_t sum = 0;
    eachLevelOfPack(lookUpPack(packId, coop), [&](int32_t id) {
        sum += levelClones(id);
        return true;
    });
    return sum;
}

// Joins one stage of the built-in pack with the whole downloaded pack of the same id. The
// downloaded part ignores the stage, so adding up the results of several stages counts its clones
// once per stage.
int32_t SaveManager::clonesSavedInStage(int32_t packId, int32_t stage, bool coop) const {
    int32_t sum = 0;
    auto add = [&](int32_t id) {
        sum += levelClones(id);
        return true;
    };
    eachLevelOfStage(stageAt(builtInPack(packId, coop), remappedStage(packId, stage)), add);
    eachLevelOfPack(packIn(downloadedList(coop), packId), add);
    return sum;
}

// A level adds from 0 to 3. With missions true, false, true it adds 2. totalEggsCollected sums
// this over the packs of a mode.
int32_t SaveManager::missionsCompletedInPack(int32_t packId, bool coop) const {
    int32_t count = 0;
    eachLevelOfPack(lookUpPack(packId, coop), [&](int32_t id) {
        bool missions[3];
        missionsCompleted(id, missions);
        count += (missions[0] ? 1 : 0) + (missions[1] ? 1 : 0) + (missions[2] ? 1 : 0);
        return true;
    });
    return count;
}

int32_t SaveManager::oneTryLevelsInPack(int32_t packId) const {
    int32_t count = 0;
    auto visit = [&](int32_t id) {
        count += (recordOf(id).flags & levelOneTry) != 0 ? 1 : 0;
        return true;
    };
    // The search does not stop at the first match: packs with this id in either list all add to
    // the count.
    for (const XmlNode* list : {builtInList(false), downloadedList(false)})
        for (const XmlNode* pack = firstChildElement(list); pack; pack = nextSiblingElement(pack))
            if (idOf(pack) == packId)
                eachLevelOfPack(pack, visit);
    return count;
}

// Adds the times of the built-in and the downloaded pack of this id. A level without a time adds
// whatever levelBestTicks returns for it, as nothing here filters noBestTime; hasPackBestTimes
// answers whether the built-in pack has such levels. The sum is 64 bits wide because 32-bit tick
// counts can overflow 32 bits when added.
int64_t SaveManager::bestTicksOfPack(int32_t packId, bool coop) const {
    int64_t sum = 0;
    auto visit = [&](int32_t id) {
        sum += levelBestTicks(id);
        return true;
    };
    eachLevelOfPack(builtInPack(packId, coop), visit);
    eachLevelOfPack(packIn(downloadedList(coop), packId), visit);
    return sum;
}

bool SaveManager::isStageCompleted(int32_t packId, int32_t stage, bool coop) const {
    const XmlNode* element = stageAt(lookUpPack(packId, coop), stage);
    if (!element)
        return false;
    int32_t completed = 0;
    eachLevelOfStage(element, [&](int32_t id) {
        completed += isLevelCompleted(id) ? 1 : 0;
        return true;
    });
    // The test for more than 0 keeps a stage without levels from passing as completed through 0 ==
    // 0. With ten levels in the group, nine completed give false and ten give true.
    return completed > 0 && completed == levelCountInGroup(packId, timeOfDayFrom(stage), coop);
}

// Only the nearest earlier stage that holds levels decides. For stage 3 with stage 2 empty, the
// answer is that of stage 1, and stage 0 is not looked at. Stage 0 has nothing before it and gives
// false.
bool SaveManager::followsCompletedStage(int32_t packId, int32_t stage, bool coop) const {
    for (int32_t before = stage - 1; before >= 0; --before)
        if (levelCountInGroup(packId, timeOfDayFrom(before), coop) > 0)
            return isStageCompleted(packId, before, coop);
    return false;
}

// The visitor stops the walk at the first completed level, so a walk that was cut short means that
// the stage is started. One completed level is enough.
bool SaveManager::isStageStarted(int32_t packId, int32_t stage, bool coop) const {
    return !eachLevelOfStage(stageAt(lookUpPack(packId, coop), stage),
                             [&](int32_t id) { return !isLevelCompleted(id); });
}

// Answers for built-in packs only; an id found only in the downloaded list gives false. Stages
// without levels are passed over, since isStageCompleted would refuse them and the pack could then
// never be completed.
bool SaveManager::isPackCompleted(int32_t packId, bool coop) const {
    const XmlNode* pack = builtInPack(packId, coop);
    if (!pack)
        return false;
    int32_t stage = 0;
    // The number is the element's position in the pack, so it must advance for empty stages too,
    // or later stages would be checked under the wrong time of day.
    for (const XmlNode* element = firstStage(pack); element; element = nextSiblingElement(element), ++stage)
        if (levelCountInGroup(packId, timeOfDayFrom(stage), coop) > 0 &&
            !isStageCompleted(packId, stage, coop))
            return false;
    return true;
}

bool SaveManager::hasPackBestTimes(int32_t packId, bool coop) const {
    const XmlNode* pack = builtInPack(packId, coop);
    if (!pack)
        return false;
    // The first level without a time ends the walk and makes the answer false.
    return eachLevelOfPack(pack, [&](int32_t id) { return levelBestTicks(id) != noBestTime; });
}

// Counts the completed levels from the start of the stage up to the first gap. Completed,
// completed, open, completed gives 2, not 3.
int32_t SaveManager::completedRunInStage(int32_t packId, int32_t stage, bool coop) const {
    int32_t run = 0;
    eachLevelOfStage(stageAt(builtInPack(packId, coop), stage), [&](int32_t id) {
        if (!isLevelCompleted(id))
            return false;
        ++run;
        return true;
    });
    return run;
}

// The run carries on from one stage into the next, so a gap in an early stage hides everything
// completed after it.
int32_t SaveManager::completedRunInPack(int32_t packId, bool coop) const {
    int32_t run = 0;
    eachLevelOfPack(builtInPack(packId, coop), [&](int32_t id) {
        if (!isLevelCompleted(id))
            return false;
        ++run;
        return true;
    });
    return run;
}

// The two kinds of pack are measured differently. For levels completed, open, completed, open, a
// built-in pack gives 1, the unbroken run, while a downloaded pack gives 3, the position of its
// last completed level.
int32_t SaveManager::levelsReachedInPack(int32_t packId, bool coop) const {
    if (builtInPack(packId, coop))
        return completedRunInPack(packId, coop);
    int32_t position = 0;
    int32_t last = 0;
    eachLevelOfPack(packIn(downloadedList(coop), packId), [&](int32_t id) {
        ++position;
        if (isLevelCompleted(id))
            last = position;
        return true;
    });
    return last;
}

// Returns 0 when no level is left or neither list has the pack, so callers must treat 0 as no
// level. A built-in pack settles the answer alone, even when it is fully completed.
int32_t SaveManager::firstIncompleteLevelInPack(int32_t packId) const {
    int32_t found = 0;
    auto visit = [&](int32_t id) {
        if (isLevelCompleted(id))
            return true;
        found = id;
        return false;
    };
    if (const XmlNode* pack = builtInPack(packId, false)) {
        eachLevelOfPack(pack, visit);
        return found;
    }
    // Goes on past a downloaded pack with this id whose levels are all completed, in case a later
    // one with the same id has an open level.
    for (const XmlNode* pack = firstChildElement(downloadedList(false)); pack;
         pack = nextSiblingElement(pack))
        if (idOf(pack) == packId && !eachLevelOfPack(pack, visit))
            return found;
    return 0;
}

bool SaveManager::hasPlayedLevelInPack(int32_t packId, bool coop) const {
    return !eachLevelOfPack(lookUpPack(packId, coop), [&](int32_t id) { return !isLevelPlayed(id); });
}

// Not the opposite of hasPlayedLevelInPack: a pack with some levels played and some not gives true
// for both.
bool SaveManager::hasUnplayedLevelInPack(int32_t packId, bool coop) const {
    return !eachLevelOfPack(lookUpPack(packId, coop), [&](int32_t id) { return isLevelPlayed(id); });
}

// Reads only the first multiplayer pack, the same one in which openMultiplayerStage marks levels
// as new.
int32_t SaveManager::newMultiplayerLevelCount() const {
    const XmlNode* pack = firstChildElement(levelModeList("mp_levels"));
    int32_t count = 0;
    for (const XmlNode* stage = firstChildElement(pack); stage; stage = nextSiblingElement(stage))
        eachLevelOfStage(stage, [&](int32_t id) {
            count += isLevelNew(id) ? 1 : 0;
            return true;
        });
    return count;
}

int32_t SaveManager::totalCompletedLevels(bool coop) const {
    int32_t sum = 0;
    for (int32_t packId : packIdsOfMode(coop))
        sum += completedLevelsInPack(packId, coop);
    return sum;
}

int32_t SaveManager::totalClonesSaved(bool coop) const {
    int32_t sum = 0;
    for (int32_t packId : packIdsOfMode(coop))
        sum += clonesSavedInPack(packId, coop);
    return sum;
}

int32_t SaveManager::totalEggsCollected(bool coop) const {
    int32_t sum = 0;
    for (int32_t packId : packIdsOfMode(coop))
        sum += missionsCompletedInPack(packId, coop);
    return sum;
}

int64_t SaveManager::totalBestTicks(bool coop) const {
    int64_t sum = 0;
    for (int32_t packId : packIdsOfMode(coop))
        sum += bestTicksOfPack(packId, coop);
    return sum;
}

// Compares counts over the whole pack, where isPackCompleted goes stage by stage.
int32_t SaveManager::completedPackCount(bool coop) const {
    int32_t count = 0;
    for (int32_t packId : packIdsOfMode(coop))
        count += completedLevelsInPack(packId, coop) == levelCountInPack(packId, coop) ? 1 : 0;
    return count;
}

int32_t SaveManager::oneTryLevels(bool coop) const {
    int32_t count = 0;
    for (const XmlNode* pack : packsOfMode(coop))
        eachLevelOfPack(pack, [&](int32_t id) {
            count += (recordOf(id).flags & levelOneTry) != 0 ? 1 : 0;
            return true;
        });
    return count;
}

int32_t SaveManager::levelsCompletedWithSkipping(bool coop) const {
    int32_t count = 0;
    for (const XmlNode* pack : packsOfMode(coop))
        eachLevelOfPack(pack, [&](int32_t id) {
            const uint8_t flags = recordOf(id).flags;
            // Also counts levels completed without an attempt by recountProgress, because
            // completeLevel then sets levelCompleted but not levelWithoutSkip. unlockAllLevels
            // adds that flag itself, so its levels are not counted.
            count += (flags & levelCompleted) != 0 && (flags & levelWithoutSkip) == 0 ? 1 : 0;
            return true;
        });
    return count;
}

// Built on isPackCompleted, so a single id without a built-in pack makes the whole answer false.
bool SaveManager::areAllPacksCompleted(bool coop) const {
    for (int32_t packId : packIdsOfMode(coop))
        if (!isPackCompleted(packId, coop))
            return false;
    return true;
}

bool SaveManager::haveAllPacksBestTimes(bool coop) const {
    for (int32_t packId : packIdsOfMode(coop))
        if (!hasPackBestTimes(packId, coop))
            return false;
    return true;
}
