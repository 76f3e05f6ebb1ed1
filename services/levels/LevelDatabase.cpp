/*
 * Answers questions about levels and packs by walking the XML lists afresh on each call, so no
 * result is cached and a changed list shows at once. Lookups by level id run through findIn,
 * lookups by pack id through packWithId and findPack, and the public functions turn the element
 * found into a count, a position or a name. The main list is searched before the online one, and
 * the first match in document order wins. The only state kept here is the installed provider, and
 * until one is set the online list counts as absent.
 */
#include "services/levels/LevelDatabase.h"

#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/localisation/Localisation.h"

#include <optional>
#include <utility>

namespace {

// A function-local static is built on first use, so a provider can be installed even while other
// static objects are still being initialised.
OnlineLevelsProvider& onlineProvider() {
    static OnlineLevelsProvider provider;
    return provider;
}

const XmlNode* mainModeList(const char* name) {
    return firstChildElement(rootElement(&levelsDocument), name);
}

// A mode list of the online list; null unless it exists and holds at least one pack.
const XmlNode* onlineModeList(const char* name) {
    // Calling an empty std::function throws, so the provider is tested first. A null root is
    // passed on as it is, which relies on firstChildElement accepting null, as the walks below do
    // too.
    const XmlNode* root = onlineProvider() ? onlineProvider()() : nullptr;
    const XmlNode* list = firstChildElement(root, name);
    return firstChildElement(list) ? list : nullptr;
}

const char* modeListName(bool coop) {
    return coop ? "coop_levels" : "sp_levels";
}

// A missing "id" reads as 0, so a search for id 0 matches the first element that has none.
int32_t idOf(const XmlNode* element) {
    return xmlIntAttribute(element, "id", 0);
}

XmlNode* firstTimeOfDay(const XmlNode* pack) {
    return firstChildElement(pack, "dawn");
}

int32_t levelCountOfTimeOfDay(const XmlNode* timeOfDay) {
    int32_t count = 0;
    for (XmlNode* level = firstChildElement(timeOfDay); level; level = nextSiblingElement(level))
        ++count;
    return count;
}

int32_t levelCountAcross(const XmlNode* pack) {
    int32_t count = 0;
    for (XmlNode* timeOfDay = firstTimeOfDay(pack); timeOfDay; timeOfDay = nextSiblingElement(timeOfDay))
        count += levelCountOfTimeOfDay(timeOfDay);
    return count;
}

// The level at a position counted across the pack; null when the pack is shorter.
XmlNode* levelAcross(const XmlNode* pack, int32_t position) {
    // A negative position would count down away from 0 and walk the whole pack for nothing.
    if (position < 0)
        return nullptr;
    // The position is used up level by level across the groups. With groups of 3 and 2 levels,
    // position 4 drops to 1 over the first group, to 0 at the next level, and matches the second
    // level of the second group.
    for (XmlNode* timeOfDay = firstTimeOfDay(pack); timeOfDay; timeOfDay = nextSiblingElement(timeOfDay))
        for (XmlNode* level = firstChildElement(timeOfDay); level; level = nextSiblingElement(level))
            if (position-- == 0)
                return level;
    return nullptr;
}

const XmlNode* packWithId(const XmlNode* modeList, int32_t packId) {
    for (XmlNode* pack = firstChildElement(modeList); pack; pack = nextSiblingElement(pack))
        if (idOf(pack) == packId)
            return pack;
    return nullptr;
}

// The pack of the mode list, or else (without coop) the online single-player pack, with the id.
const XmlNode* findPack(int32_t packId, bool coop) {
    // A pack of the main list hides an online pack with the same id, although countLevelPacks
    // counts both.
    if (const XmlNode* pack = packWithId(mainModeList(modeListName(coop)), packId))
        return pack;
    return coop ? nullptr : packWithId(onlineModeList("sp_levels"), packId);
}

// The pointers refer to nodes owned by the XML document, so a result must not be kept beyond a
// reload of the list.
struct FoundLevel {
    const XmlNode* level;
    const XmlNode* pack;
    int32_t timeOfDay;
    int32_t indexInGroup;
    bool online;
};

// The first level with the id in the mode list: packs, times of day and levels in order.
std::optional<FoundLevel> findIn(const XmlNode* modeList, int32_t levelId, bool firstPackOnly, bool online) {
    for (const XmlNode* pack = firstChildElement(modeList); pack; pack = nextSiblingElement(pack)) {
        // Restarts for each pack and advances over empty times of day too, so it is the element's
        // place after "dawn", unlike the group number in levelCardSlot.
        int32_t timeOfDayIndex = 0;
        for (XmlNode* timeOfDay = firstTimeOfDay(pack); timeOfDay;
             timeOfDay = nextSiblingElement(timeOfDay), ++timeOfDayIndex) {
            int32_t index = 0;
            for (XmlNode* level = firstChildElement(timeOfDay); level;
                 level = nextSiblingElement(level), ++index)
                if (idOf(level) == levelId)
                    return FoundLevel{level, pack, timeOfDayIndex, index, online};
        }
        if (firstPackOnly)
            break;
    }
    return std::nullopt;
}

// Searches the main list's three mode lists, then the online "sp_levels" and "mp_levels".
std::optional<FoundLevel> findAnywhere(int32_t levelId) {
    // The main list's "mp_levels" is searched here but not by packIdOfLevel, so a level listed
    // only there has a name and a group index while its pack id is 0.
    for (const char* name : {"sp_levels", "coop_levels", "mp_levels"})
        if (auto found = findIn(mainModeList(name), levelId, false, false))
            return found;
    for (const char* name : {"sp_levels", "mp_levels"})
        if (auto found = findIn(onlineModeList(name), levelId, false, true))
            return found;
    return std::nullopt;
}

int32_t countLevelsOf(const XmlNode* modeList) {
    int32_t count = 0;
    for (XmlNode* pack = firstChildElement(modeList); pack; pack = nextSiblingElement(pack))
        count += levelCountAcross(pack);
    return count;
}

int32_t countPacksOf(const XmlNode* modeList) {
    int32_t count = 0;
    for (XmlNode* pack = firstChildElement(modeList); pack; pack = nextSiblingElement(pack))
        ++count;
    return count;
}

} // namespace

void setOnlineLevelsProvider(OnlineLevelsProvider provider) {
    onlineProvider() = std::move(provider);
}

const XmlNode* levelModeList(const char* name) {
    return mainModeList(name);
}

const XmlNode* onlineLevelModeList(const char* name) {
    return onlineModeList(name);
}

std::vector<int32_t> listedLevelIds(const char* modeListName) {
    std::vector<int32_t> ids;
    for (XmlNode* pack = firstChildElement(mainModeList(modeListName)); pack; pack = nextSiblingElement(pack))
        for (XmlNode* timeOfDay = firstTimeOfDay(pack); timeOfDay; timeOfDay = nextSiblingElement(timeOfDay))
            for (XmlNode* level = firstChildElement(timeOfDay); level; level = nextSiblingElement(level))
                ids.push_back(idOf(level));
    return ids;
}

int32_t countLevels(bool coop) {
    int32_t count = countLevelsOf(mainModeList(modeListName(coop)));
    return coop ? count : count + countLevelsOf(onlineModeList("sp_levels"));
}

int32_t countLevelPacks(bool coop) {
    int32_t count = countPacksOf(mainModeList(modeListName(coop)));
    return coop ? count : count + countPacksOf(onlineModeList("sp_levels"));
}

bool isCoopLevel(int32_t levelId) {
    return findIn(mainModeList("coop_levels"), levelId, false, false).has_value();
}

bool isSinglePlayerLevel(int32_t levelId) {
    return findIn(mainModeList("sp_levels"), levelId, false, false) ||
           findIn(onlineModeList("sp_levels"), levelId, false, true);
}

int32_t levelCountInPack(int32_t packId, bool coop) {
    const XmlNode* pack = findPack(packId, coop);
    return pack ? levelCountAcross(pack) : 0;
}

int32_t levelIndexInPack(int32_t levelId, bool coop) {
    // packIdOfLevel ignores `coop` and tries "sp_levels" first; the id it gives is then looked up
    // in the list `coop` selects. If the level is not in that pack the answer is 0, the same as
    // for the pack's first level.
    const XmlNode* pack = findPack(packIdOfLevel(levelId), coop);
    int32_t position = 0;
    for (XmlNode* timeOfDay = firstTimeOfDay(pack); timeOfDay; timeOfDay = nextSiblingElement(timeOfDay))
        for (XmlNode* level = firstChildElement(timeOfDay); level;
             level = nextSiblingElement(level), ++position)
            if (idOf(level) == levelId)
                return position;
    return 0;
}

int32_t levelCardSlot(int32_t levelId, bool coop) {
    const XmlNode* pack = findPack(packIdOfLevel(levelId), coop);
    int32_t group = 0;
    for (XmlNode* timeOfDay = firstTimeOfDay(pack); timeOfDay; timeOfDay = nextSiblingElement(timeOfDay)) {
        int32_t place = 0;
        // Only children named "level" take a place here, while the other walks count every child
        // element.
        for (XmlNode* level = firstChildElement(timeOfDay, "level"); level;
             level = nextSiblingElement(level, "level"), ++place)
            if (idOf(level) == levelId)
                return place < kLevelCardsPerGroup ? group * kLevelCardsPerGroup + place : -1;
        if (place > 0)
            ++group;
    }
    return -1;
}

TimeOfDay lastTimeOfDayOfPack(int32_t packId, bool coop) {
    // Uses packWithId rather than findPack, so an online pack is never consulted and gives 0.
    const XmlNode* pack = packWithId(mainModeList(modeListName(coop)), packId);
    int32_t count = 0;
    // Stops at the first empty time of day, even if later ones hold levels: groups of 5, 4, 0 and
    // 6 levels count 2 and give index 1.
    for (XmlNode* timeOfDay = firstTimeOfDay(pack); timeOfDay && firstChildElement(timeOfDay);
         timeOfDay = nextSiblingElement(timeOfDay))
        ++count;
    return timeOfDayFrom(count > 1 ? count - 1 : 0);
}

int32_t levelCountInGroup(int32_t packId, TimeOfDay timeOfDay, bool coop) {
    // A negative index would skip the stepping loop below and be answered with the count of
    // "dawn".
    if (numberOf(timeOfDay) < 0)
        return 0;
    XmlNode* group = firstTimeOfDay(findPack(packId, coop));
    for (int32_t step = 0; group && step < numberOf(timeOfDay); ++step)
        group = nextSiblingElement(group);
    return group ? levelCountOfTimeOfDay(group) : 0;
}

int32_t packIdOfLevel(int32_t levelId) {
    std::optional<FoundLevel> found = findIn(mainModeList("sp_levels"), levelId, false, false);
    if (!found)
        found = findIn(mainModeList("coop_levels"), levelId, false, false);
    // Both online searches stop after the first pack, so a level in a later online pack gives 0
    // here although isSinglePlayerLevel and levelName can still find it.
    if (!found)
        found = findIn(onlineModeList("sp_levels"), levelId, true, true);
    if (!found)
        found = findIn(onlineModeList("mp_levels"), levelId, true, true);
    return found ? idOf(found->pack) : 0;
}

int32_t levelIndexInGroup(int32_t levelId) {
    auto found = findAnywhere(levelId);
    return found ? found->indexInGroup : 0;
}

TimeOfDay timeOfDayOfLevel(int32_t levelId) {
    auto found = findAnywhere(levelId);
    return found ? timeOfDayFrom(found->timeOfDay) : TimeOfDay::Dawn;
}

std::string levelName(int32_t levelId) {
    auto found = findAnywhere(levelId);
    if (!found)
        return "Unknown level name";
    if (found->online) {
        const char* name = xmlTextAttribute(found->level, "name");
        return name ? name : "Unknown level name";
    }
    // The id as written in the file: "007" asks for LEVEL_007. A level without "id" matched as 0.
    const char* id = xmlTextAttribute(found->level, "id");
    // When no text is loaded for the key, localizedText returns the key itself, so the name then
    // reads like "LEVEL_007".
    return localizedText("LEVEL_" + (id ? std::string(id) : std::to_string(levelId)));
}

int32_t downloadedLevelIdAt(int32_t packId, int32_t position, bool coop) {
    if (coop)
        return -1;
    const XmlNode* level = levelAcross(packWithId(onlineModeList("sp_levels"), packId), position);
    // The default is -1 rather than the 0 of idOf, so a level without an "id" gives the same
    // answer as no level at all.
    return level ? xmlIntAttribute(level, "id", -1) : -1;
}
