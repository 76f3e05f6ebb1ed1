// The online level list's reader on arbitrary bytes (the list comes from the static host): every
// question the game asks of it, with the pack and level ids the bytes name, and the removal of
// outdated copies in a cache folder of its own. Whatever the list says, a record handed out is one
// the game may download, and no question about a story-sized id finds an online level.
#include "online/content/OnlineContent.h"

#include "fuzz/FuzzTempFolder.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/XmlElements.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The ids of the packs and levels the list names, and a few around them.
void collectIds(const XmlNode* node, std::set<int32_t>& ids, int depth) {
    for (const XmlNode* child = firstChildElement(node); child && depth < 5;
         child = nextSiblingElement(child)) {
        const int32_t id = xmlIntAttribute(child, "id", -1);
        ids.insert(id);
        ids.insert(id + 1);
        collectIds(child, ids, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool folder = setenv("XDG_DATA_HOME", FuzzTempFolder::path().c_str(), 1) == 0;
    (void)folder;
    static SaveManager save;
    OnlineContent content;
    content.setSaveManager(&save);
    if (!content.parseOnlineLevels(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    std::set<int32_t> ids = {0, 4, 1000000};
    collectIds(content.onlineLevelsRoot(), ids, 0);
    if (ids.size() > 64)
        ids.erase(std::next(ids.begin(), 64), ids.end());

    content.removeOutdatedOnlineLevelFiles();
    if (content.onlineLevelCount() < 0)
        __builtin_trap();
    for (GameMode mode : {GameMode::SinglePlayer, GameMode::Multiplayer, GameMode::Coop})
        content.hasOnlineLevels(mode);
    for (int32_t id : ids) {
        for (GameMode mode : {GameMode::SinglePlayer, GameMode::Multiplayer, GameMode::Coop}) {
            std::vector<std::unique_ptr<OnlineLevel>> levels;
            content.onlineLevelsOfPack(levels, id, mode);
            for (const std::unique_ptr<OnlineLevel>& level : levels)
                if (!OnlineContent::isUsableOnlineLevel(*level))
                    __builtin_trap();
            if (content.isOnlineLevel(id, mode) && id <= OnlineContent::lastOfflineLevelId)
                __builtin_trap();
            OnlineLevel latest;
            if (content.featuredLevel(latest, mode) && !OnlineContent::isUsableOnlineLevel(latest))
                __builtin_trap();
        }
        OnlineLevel level;
        if (content.fillOnlineMpLevel(level, id) &&
            (level.levelId != id || level.gameMode != GameMode::Multiplayer))
            __builtin_trap();
        for (int32_t pack : ids) {
            for (bool coop : {false, true}) {
                OnlineLevel next;
                if (content.nextUncompletedOnlineLevel(id, next, pack, coop) && next.levelId == id)
                    __builtin_trap();
                if (content.nextOnlineLevel(id, next, pack, coop) && next.levelId <= id)
                    __builtin_trap();
            }
            content.applyOnlineLevelMissions(nullptr, id, pack);
            content.applyOnlineLevelName(nullptr, GameMode::SinglePlayer, id, pack);
        }
    }
    return 0;
}
