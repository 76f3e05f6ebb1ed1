#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "services/util/XmlAttributes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Stateless questions about levels and level packs, answered by walking the level list
// "levels_consoles.xml" (levelsDocument) and, after it, the downloaded list of online levels.
//
// A list's root holds the mode lists "sp_levels", "coop_levels" and "mp_levels"; a mode list holds
// packs ("id"); a pack holds its times of day, which start at its first element named "dawn" and
// go on through every element after it, whatever their names (index 0 is "dawn"); a time of day
// holds levels ("id"; online levels also carry their display "name"). A pack without "dawn" has no
// times of day. Positions count from 0; counting across a pack goes through its times of day in
// order and their levels in order. A lookup that finds nothing gives its neutral answer (0, false,
// -1, "Unknown level name"). `coop` selects "coop_levels" in place of "sp_levels".

// The root element of the online levels list, or null while there is none. The online content
// lives above this library and installs its provider at start-up; without one there is no online
// list.
using OnlineLevelsProvider = std::function<const XmlNode*()>;
void setOnlineLevelsProvider(OnlineLevelsProvider provider);

// A mode list ("sp_levels", "coop_levels", "mp_levels") of the level list; null when absent.
const XmlNode* levelModeList(const char* name);
// A mode list of the online list; null unless it exists and holds at least one pack.
const XmlNode* onlineLevelModeList(const char* name);

// The "id" of every level of every pack of a mode list of the level list (also "menu_levels"), in
// list order; empty when the list is absent.
std::vector<int32_t> listedLevelIds(const char* modeListName);
// Levels of every pack of the mode list; without coop, plus those of the online "sp_levels".
int32_t countLevels(bool coop);
// Packs of the mode list; without coop, plus those of the online "sp_levels".
int32_t countLevelPacks(bool coop);
bool isCoopLevel(int32_t levelId);
// In "sp_levels", or else in the online "sp_levels".
bool isSinglePlayerLevel(int32_t levelId);
// Levels counted across the pack; 0 when no pack has the id.
int32_t levelCountInPack(int32_t packId, bool coop);
// The level's position counted across the pack packIdOfLevel names; 0 when it is not there.
int32_t levelIndexInPack(int32_t levelId, bool coop);
// The level selection's cards: a page of up to ten per time of day that holds levels.
constexpr int32_t kLevelCardsPerGroup = 10;
// The slot of the level's card in the level selection of the pack packIdOfLevel names: group × 10 +
// place, the group counting only the pack's times of day that hold levels; -1 when the level is not
// in the pack or has no card (past a group's tenth).
int32_t levelCardSlot(int32_t levelId, bool coop);
// The index of the last time of day in the pack's leading run of times of day that hold levels; 0
// when there is none (main list only).
TimeOfDay lastTimeOfDayOfPack(int32_t packId, bool coop);
// Levels of that time of day of that pack; 0 when either does not exist.
int32_t levelCountInGroup(int32_t packId, TimeOfDay timeOfDay, bool coop);
// The "id" of the pack holding the level: "sp_levels", "coop_levels", then the first pack only of
// the online "sp_levels" and of the online "mp_levels".
int32_t packIdOfLevel(int32_t levelId);
// The level's position in its time of day, and that time of day's index: "sp_levels",
// "coop_levels", "mp_levels", then the online "sp_levels" and "mp_levels".
int32_t levelIndexInGroup(int32_t levelId);
TimeOfDay timeOfDayOfLevel(int32_t levelId);
// The display name, searched as levelIndexInGroup searches: for a level of the main list the
// localised text of "LEVEL_" followed by its "id" exactly as written (LEVEL_007), for an online
// level its "name".
std::string levelName(int32_t levelId);
// The "id" of the level at that position counted across the online pack; -1 when there is none,
// and always with coop.
int32_t downloadedLevelIdAt(int32_t packId, int32_t position, bool coop);

// The number of the thumbnail image of a level: several levels share one; a level without a
// shared image has its own id.
int32_t thumbnailForLevel(int32_t levelId);
