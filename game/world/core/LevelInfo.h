#pragma once

#include <array>
#include <cstdint>

// The record of the running level, one per World, given to its constructor.
struct LevelInfo {
    explicit LevelInfo(int32_t timeOfDay = 0) : timeOfDay(timeOfDay) {}

    int32_t mode = 0;      // 0 single player, 1 multiplayer, 2 co-op
    int32_t timeOfDay = 0; // 0 dawn, 1 day, 2 dusk, 3 night
    int32_t levelIndex = 100;
    int32_t packId = 0;
    // The level's three missions: entries 0 to 2 are mission types, 3 to 5 their values.
    std::array<int32_t, 6> settings = {1, 1, 0, 3, 2, 1};
    bool briefFlag = false;
    bool startFlag = false;
    bool briefDismissed = false;
    int32_t avatarLook = 0;
    bool settingsFlag = false;
    int32_t tipId = 1;
    // The attempt replays a completed level; rerunOff turns that off; a community level.
    bool rerun = false;
    bool userLevel = false;
    bool rerunOff = false;
    // A co-op or multiplayer community level goes through the lobby: the level the online content
    // holds (or the one still to download) is the one to play, not one of the packs, and the lobby's
    // back leads to the community. Set by the community's feed page and by the loading scene that
    // sends a community level to the lobby; cleared by the main menu.
    bool keepLoadedLevel = false;

    bool isRerun() const { return rerun && !rerunOff; }
};
