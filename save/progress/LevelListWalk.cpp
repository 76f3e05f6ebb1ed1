/*
 * Walks the level lists as a tree of packs, stages and levels, from the built-in list and, for
 * single player, the downloaded one. The lookups return pointers into those lists, and the walks
 * pass a null result on to the next step, where it counts as empty. Callers can therefore chain
 * list, pack, stage and levels without checking each one.
 */
#include "save/progress/LevelListWalk.h"

#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"

namespace levelwalk {

const XmlNode* builtInList(bool coop) {
    return levelModeList(coop ? "coop_levels" : "sp_levels");
}

const XmlNode* downloadedList(bool coop) {
    return coop ? nullptr : onlineLevelModeList("sp_levels");
}

int32_t idOf(const XmlNode* element) {
    return xmlIntAttribute(element, "id", 0);
}

const XmlNode* packIn(const XmlNode* list, int32_t packId) {
    // The first match wins; an element without an id counts as 0, so asking for pack 0 can find
    // one.
    for (const XmlNode* pack = firstChildElement(list); pack; pack = nextSiblingElement(pack))
        if (idOf(pack) == packId)
            return pack;
    return nullptr;
}

const XmlNode* builtInPack(int32_t packId, bool coop) {
    return packIn(builtInList(coop), packId);
}

const XmlNode* lookUpPack(int32_t packId, bool coop) {
    // A built-in pack hides a downloaded one with the same id.
    if (const XmlNode* pack = builtInPack(packId, coop))
        return pack;
    return packIn(downloadedList(coop), packId);
}

const XmlNode* firstStage(const XmlNode* pack) {
    return firstChildElement(pack, "dawn");
}

const XmlNode* stageAt(const XmlNode* pack, int32_t stage) {
    // Without this test a negative stage would take no steps below and return the first stage.
    if (stage < 0)
        return nullptr;
    const XmlNode* element = firstStage(pack);
    // Stage 2 takes two steps from "dawn"; running out of elements ends the loop with null.
    for (int32_t step = 0; element && step < stage; ++step)
        element = nextSiblingElement(element);
    return element;
}

bool eachLevelOfStage(const XmlNode* stage, const std::function<bool(int32_t)>& visit) {
    for (const XmlNode* level = firstChildElement(stage); level; level = nextSiblingElement(level))
        if (!visit(idOf(level)))
            return false;
    return true;
}

bool eachLevelOfPack(const XmlNode* pack, const std::function<bool(int32_t)>& visit) {
    // A visitor's false ends the whole pack, not just the stage it was in.
    for (const XmlNode* stage = firstStage(pack); stage; stage = nextSiblingElement(stage))
        if (!eachLevelOfStage(stage, visit))
            return false;
    return true;
}

std::vector<int32_t> levelsOfStage(const XmlNode* stage) {
    std::vector<int32_t> ids;
    for (const XmlNode* level = firstChildElement(stage); level; level = nextSiblingElement(level))
        ids.push_back(idOf(level));
    return ids;
}

int32_t remappedStage(int32_t packId, int32_t stage) {
    // Stages count from 0, so 3 is the fourth; the requested stage is ignored for these packs.
    if (packId == 2)
        return 3;
    if (packId == 3 || packId == 4)
        return 0;
    return stage;
}

std::vector<int32_t> packIdsOfMode(bool coop) {
    std::vector<int32_t> ids;
    // Ids are not made unique: a pack in both lists appears twice, unlike in lookUpPack.
    for (const XmlNode* list : {builtInList(coop), downloadedList(coop)})
        for (const XmlNode* pack = firstChildElement(list); pack; pack = nextSiblingElement(pack))
            ids.push_back(idOf(pack));
    return ids;
}

std::vector<const XmlNode*> packsOfMode(bool coop) {
    std::vector<const XmlNode*> packs;
    for (const XmlNode* list : {builtInList(coop), downloadedList(coop)})
        for (const XmlNode* pack = firstChildElement(list); pack; pack = nextSiblingElement(pack))
            packs.push_back(pack);
    return packs;
}

} // namespace levelwalk
