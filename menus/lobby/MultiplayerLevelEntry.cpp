/*
 * Turns the level lists and the player's progress into the cards of the multiplayer level
 * selection. The stage reached in the first two packs decides which time-of-day groups are open.
 * The game's own levels are then read from the XML list, the downloaded ones are appended, and the
 * playlist is applied last, once every lock is known.
 */
#include "menus/lobby/MultiplayerLevelEntry.h"

#include "online/content/OnlineContent.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"

#include <algorithm>
#include <string>

int32_t reachedMultiplayerStage(int32_t packId, bool coop) {
    const SaveManager& save = SaveManager::instance();
    // Searching from the top lets the highest completed stage win, and a gap below it does not
    // matter: with stages 0 and 2 completed and a fourth group present, the result is 3.
    for (int32_t stage = 2; stage >= 0; --stage) {
        if (save.isStageCompleted(packId, stage, coop) &&
            levelCountInGroup(packId, timeOfDayFrom(stage + 1), coop) > 0) {
            return stage + 1;
        }
    }
    return 0;
}

MultiplayerLevelEntries buildMultiplayerLevelEntries(bool coop, const std::vector<int32_t>& playlist) {
    MultiplayerLevelEntries entries;
    const int32_t reached = std::max(reachedMultiplayerStage(0, coop), reachedMultiplayerStage(1, coop));
    const XmlNode* pack = firstChildElement(levelModeList("mp_levels"));
    const int32_t packId = xmlIntAttribute(pack, "id", 0);
    int32_t group = 0;
    // A time element without levels still counts, so group follows the document: with reached at
    // 1, groups 0 and 1 are open, 2 and 3 locked.
    for (const XmlNode* time = firstChildElement(pack); time; time = nextSiblingElement(time), ++group) {
        for (const XmlNode* level = firstChildElement(time); level; level = nextSiblingElement(level)) {
            auto entry = std::make_unique<MultiplayerLevelEntry>();
            entry->level.levelId = xmlIntAttribute(level, "id", -1);
            entry->level.levelName =
                localizedText(std::string("LEVEL_") + xmlTextAttributeOr(level, "id", ""));
            entry->level.packId = packId;
            entry->level.gameMode = GameMode::Multiplayer;
            entry->level.official = true;
            entry->timeOfDay = timeOfDayFrom(group);
            entry->locked = group > reached;
            if (entry->level.packId >= 0 && entry->level.levelId >= 0 && !entry->level.levelName.empty()) {
                entries.push_back(std::move(entry));
            }
        }
    }
    std::vector<std::unique_ptr<OnlineLevel>> downloaded;
    OnlineContent::instance().onlineLevelsOfPack(downloaded, OnlineContent::firstOnlinePack,
                                                 GameMode::Multiplayer);
    for (auto& level : downloaded) {
        auto entry = std::make_unique<MultiplayerLevelEntry>();
        entry->level = *level;
        entry->level.gameMode = GameMode::Multiplayer;
        entry->level.official = false;
        entries.push_back(std::move(entry));
    }
    for (auto& entry : entries) {
        // The playlist is matched by level id alone, and a locked level stays unselected even when
        // its id is listed.
        entry->selected = !entry->locked &&
                          std::find(playlist.begin(), playlist.end(), entry->level.levelId) != playlist.end();
    }
    return entries;
}
