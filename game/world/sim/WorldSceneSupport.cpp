// What the game scene's input layer and HUD ask of the world: players by index, the avatars' ready
// gesture, the per-object values, the join-screen rule and the next story level of the list.
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "services/levels/LevelDatabase.h"
#include "services/util/XmlAttributes.h"

#include <cstring>

namespace {

const char* const kSections[] = {"dawn", "day", "dusk", "night"};

// The pack element with that id in a mode's list, or null.
const XmlNode* packElement(const XmlNode* list, int32_t packId) {
    for (const XmlNode* pack = list ? list->first_node("pack") : nullptr; pack;
         pack = pack->next_sibling("pack")) {
        if (xmlIntAttribute(pack, "id", -1) == packId) {
            return pack;
        }
    }
    return nullptr;
}

// The level ids of one time-of-day section of a pack, in list order.
std::vector<int32_t> sectionLevels(const XmlNode* pack, TimeOfDay timeOfDay) {
    std::vector<int32_t> ids;
    const XmlNode* section = pack ? pack->first_node(kSections[numberOf(timeOfDay)]) : nullptr;
    for (const XmlNode* level = section ? section->first_node("level") : nullptr; level;
         level = level->next_sibling("level")) {
        ids.push_back(xmlIntAttribute(level, "id", 0));
    }
    return ids;
}

} // namespace

int32_t World::objectValue(const q::GameObject* object, int32_t id) const {
    auto values = m_objectValues.find(object);
    if (values == m_objectValues.end()) {
        return 0;
    }
    auto value = values->second.find(id);
    return value == values->second.end() ? 0 : value->second;
}

Player* World::playerByIndex(int32_t index) {
    for (Player& player : m_players) {
        if (player.index == index) {
            return &player;
        }
    }
    return nullptr;
}

void World::resetAvatarMoods() {
    if (!setAvatarMood) {
        return;
    }
    for (Player* player : m_activePlayers) {
        for (q::GameObject* avatar : player->avatars) {
            setAvatarMood(avatar, 0, 0.0f);
        }
    }
}

bool World::keepsJoinScreen() const {
    if (m_play.m_state == PlayState::NextLevel) {
        return false;
    }
    if (m_checkpoints.m_index != 0 && !m_levelEntry) {
        return false;
    }
    if (m_levelInfo && m_levelInfo->mode() == GameMode::Coop && m_checkpoints.m_index == 0) {
        const int32_t level = m_level ? m_level->levelNumber : 0;
        if (m_levelInfo->settingsFlag() && level != 1740 && level != 1756) {
            return false;
        }
        if (!m_levelEntry) {
            return false;
        }
    }
    return true;
}

bool World::findNextStoryLevel(int32_t& levelId, int32_t& levelIndex, TimeOfDay& timeOfDay) const {
    // A community level is in no pack: whatever pack id the world still holds, no story level follows.
    if (!m_levelInfo || m_levelInfo->userLevel()) {
        return false;
    }
    const char* listName = m_levelInfo->mode() == GameMode::Multiplayer
                               ? "mp_levels"
                               : (m_levelInfo->mode() == GameMode::Coop ? "coop_levels" : "sp_levels");
    const XmlNode* pack = packElement(levelModeList(listName), m_levelInfo->packId());
    if (!pack) {
        return false;
    }
    // A time of day outside 0 to 3 reads as night, as the level start does.
    int32_t section =
        isKnown(m_levelInfo->timeOfDay()) ? numberOf(m_levelInfo->timeOfDay()) : numberOf(TimeOfDay::Night);
    std::vector<int32_t> ids = sectionLevels(pack, timeOfDayFrom(section));
    int32_t index = m_levelInfo->levelIndex() + 1;
    if (index >= static_cast<int32_t>(ids.size()) || index >= 10) {
        // The last level of a time of day goes on to the first of the next one that holds levels;
        // after the night's last the pack is over (rather than starting the night again).
        index = 0;
        do {
            if (section >= 3) {
                return false;
            }
            ++section;
            ids = sectionLevels(pack, timeOfDayFrom(section));
        } while (ids.empty());
    }
    if (index < 0 || index >= static_cast<int32_t>(ids.size())) {
        return false;
    }
    levelId = ids[static_cast<size_t>(index)];
    levelIndex = index;
    timeOfDay = timeOfDayFrom(section);
    return true;
}

bool World::goToNextOnlineLevel() {
    if (!m_levelInfo || m_levelInfo->packId() < 4) {
        return false;
    }
    const char* listName = m_levelInfo->mode() == GameMode::Multiplayer
                               ? "mp_levels"
                               : (m_levelInfo->mode() == GameMode::Coop ? "coop_levels" : "sp_levels");
    if (packElement(levelModeList(listName), m_levelInfo->packId())) {
        return false;
    }
    const bool coop = m_levelInfo->mode() == GameMode::Coop;
    const int32_t packId = m_levelInfo->packId();
    if (WorldServices::prepareNextOnlineLevel &&
        WorldServices::prepareNextOnlineLevel(levelId(), packId, coop) && m_hud &&
        m_hud->fetchNextLevelFile()) {
        return true;
    }
    GameSetup setup;
    setup.coop = coop;
    setup.packId = packId;
    setup.levelIndex = levelIndexInPack(levelId(), coop);
    for (const Player* player : m_activePlayers) {
        if (player->index >= 0 && player->index < 4) {
            setup.avatarIds[player->index] = player->avatarId;
            setup.inputDevices[player->index] = player->deviceId;
        }
    }
    if (m_screens) {
        m_screens->goToLevelList(SceneKind::OnlineLevelList, packId, TimeOfDay::Dawn, setup);
    }
    return true;
}
