// The progress questions of SaveManager over the level lists.
#include "save/progress/SaveManager.h"

#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"
#include "services/util/XmlAttributes.h"

#include <functional>

namespace {

const XmlNode* builtInList(bool coop) {
    return levelModeList(coop ? "coop_levels" : "sp_levels");
}

// The downloaded "sp_levels" (null unless it holds a pack); never for co-op.
const XmlNode* downloadedList(bool coop) {
    return coop ? nullptr : onlineLevelModeList("sp_levels");
}

int32_t idOf(const XmlNode* element) {
    return xmlIntAttribute(element, "id", 0);
}

const XmlNode* packIn(const XmlNode* list, int32_t packId) {
    for (const XmlNode* pack = firstChildElement(list); pack; pack = nextSiblingElement(pack))
        if (idOf(pack) == packId)
            return pack;
    return nullptr;
}

const XmlNode* builtInPack(int32_t packId, bool coop) {
    return packIn(builtInList(coop), packId);
}

// The pack lookup: the level database's, else (single player) the downloaded list's.
const XmlNode* lookUpPack(int32_t packId, bool coop) {
    if (const XmlNode* pack = builtInPack(packId, coop))
        return pack;
    return packIn(downloadedList(coop), packId);
}

const XmlNode* firstStage(const XmlNode* pack) {
    return firstChildElement(pack, "dawn");
}

const XmlNode* stageAt(const XmlNode* pack, int32_t stage) {
    if (stage < 0)
        return nullptr;
    const XmlNode* element = firstStage(pack);
    for (int32_t step = 0; element && step < stage; ++step)
        element = nextSiblingElement(element);
    return element;
}

// Calls visit with each level id of the stage, in order, while it returns true; false when stopped.
bool eachLevelOfStage(const XmlNode* stage, const std::function<bool(int32_t)>& visit) {
    for (const XmlNode* level = firstChildElement(stage); level; level = nextSiblingElement(level))
        if (!visit(idOf(level)))
            return false;
    return true;
}

bool eachLevelOfPack(const XmlNode* pack, const std::function<bool(int32_t)>& visit) {
    for (const XmlNode* stage = firstStage(pack); stage; stage = nextSiblingElement(stage))
        if (!eachLevelOfStage(stage, visit))
            return false;
    return true;
}

// The stage a single-player stage query reads: pack 2 keeps its fourth stage, packs 3 and 4 their
// first.
int32_t remappedStage(int32_t packId, int32_t stage) {
    if (packId == 2)
        return 3;
    if (packId == 3 || packId == 4)
        return 0;
    return stage;
}

// Every pack id of the mode: the level database's packs, then (single player) the downloaded ones.
std::vector<int32_t> packIdsOfMode(bool coop) {
    std::vector<int32_t> ids;
    for (const XmlNode* pack = firstChildElement(builtInList(coop)); pack; pack = nextSiblingElement(pack))
        ids.push_back(idOf(pack));
    for (const XmlNode* pack = firstChildElement(downloadedList(coop)); pack; pack = nextSiblingElement(pack))
        ids.push_back(idOf(pack));
    return ids;
}

// Every pack element of the mode, built-in then downloaded.
std::vector<const XmlNode*> packsOfMode(bool coop) {
    std::vector<const XmlNode*> packs;
    for (const XmlNode* list : {builtInList(coop), downloadedList(coop)})
        for (const XmlNode* pack = firstChildElement(list); pack; pack = nextSiblingElement(pack))
            packs.push_back(pack);
    return packs;
}

} // namespace

int32_t SaveManager::completedLevelsInPack(int32_t packId, bool coop) const {
    int32_t count = 0;
    eachLevelOfPack(lookUpPack(packId, coop), [&](int32_t id) {
        count += isLevelCompleted(id) ? 1 : 0;
        return true;
    });
    return count;
}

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
    for (const XmlNode* list : {builtInList(false), downloadedList(false)})
        for (const XmlNode* pack = firstChildElement(list); pack; pack = nextSiblingElement(pack))
            if (idOf(pack) == packId)
                eachLevelOfPack(pack, visit);
    return count;
}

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
    return completed > 0 && completed == levelCountInGroup(packId, stage, coop);
}

bool SaveManager::isStageStarted(int32_t packId, int32_t stage, bool coop) const {
    return !eachLevelOfStage(stageAt(lookUpPack(packId, coop), stage),
                             [&](int32_t id) { return !isLevelCompleted(id); });
}

bool SaveManager::isPackCompleted(int32_t packId, bool coop) const {
    const XmlNode* pack = builtInPack(packId, coop);
    if (!pack)
        return false;
    int32_t stage = 0;
    for (const XmlNode* element = firstStage(pack); element; element = nextSiblingElement(element), ++stage)
        if (levelCountInGroup(packId, stage, coop) > 0 && !isStageCompleted(packId, stage, coop))
            return false;
    return true;
}

bool SaveManager::hasPackBestTimes(int32_t packId, bool coop) const {
    const XmlNode* pack = builtInPack(packId, coop);
    if (!pack)
        return false;
    return eachLevelOfPack(pack, [&](int32_t id) { return levelBestTicks(id) != noBestTime; });
}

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
    for (const XmlNode* pack = firstChildElement(downloadedList(false)); pack; pack = nextSiblingElement(pack))
        if (idOf(pack) == packId && !eachLevelOfPack(pack, visit))
            return found;
    return 0;
}

bool SaveManager::hasPlayedLevelInPack(int32_t packId, bool coop) const {
    return !eachLevelOfPack(lookUpPack(packId, coop), [&](int32_t id) { return !isLevelPlayed(id); });
}

bool SaveManager::hasUnplayedLevelInPack(int32_t packId, bool coop) const {
    return !eachLevelOfPack(lookUpPack(packId, coop), [&](int32_t id) { return isLevelPlayed(id); });
}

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
            count += (flags & levelCompleted) != 0 && (flags & levelWithoutSkip) == 0 ? 1 : 0;
            return true;
        });
    return count;
}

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
