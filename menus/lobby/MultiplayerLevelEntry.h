#pragma once

#include "online/service/OnlineLevel.h"

#include <cstdint>
#include <memory>
#include <vector>

// One card of the multiplayer level selection: a level of the game's own "mp_levels" list (its
// record is official, the game mode 1) or a downloaded multiplayer level, whether its time-of-day
// group is still locked, and whether it is in the playlist.
struct MultiplayerLevelEntry {
    OnlineLevel level;
    TimeOfDay timeOfDay = TimeOfDay::Dawn;
    bool locked = false;
    bool selected = false;

    bool isLocal() const { return level.official; }
};

using MultiplayerLevelEntries = std::vector<std::unique_ptr<MultiplayerLevelEntry>>;

// The stage a pack has reached in the single-player list (or the co-op list): 3 once stage 2 is
// completed and the pack has a fourth group, 2 once stage 1 is and it has a third, 1 once stage 0 is
// and it has a second, else 0.
int32_t reachedMultiplayerStage(int32_t packId, bool coop);

// The entries in grid order: the levels of the first pack of "mp_levels", group by group in document
// order (group i is locked while neither pack 0 nor pack 1 has reached stage i; group 0 never is;
// levels without an id or a name are left out), then the downloaded multiplayer levels of the online
// pack 4, never locked. An entry whose id is in the playlist is selected.
MultiplayerLevelEntries buildMultiplayerLevelEntries(bool coop, const std::vector<int32_t>& playlist);
