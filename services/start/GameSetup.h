#pragma once

#include <cstdint>
#include <vector>

// How a game is to start when a screen hands over to the loading scene: the player slots with
// their avatar and input device, co-operative play, and where in the level structure the start
// happens. A plain value: every hand-over copies it, and a copy shares nothing with its source.
struct GameSetup {
    bool coop = false;
    int32_t avatarIds[4] = {-1, -1, -1, -1};    // -1 leaves the slot empty
    int32_t inputDevices[4] = {-1, -1, -1, -1}; // -1 = none
    int32_t secondDeviceValues[4] = {-1, -1, -1, -1};
    int32_t playerCount = 1;
    int32_t packId = -1;
    int32_t extraValue = -1;
    int32_t levelIndex = -1; // the level selection's card to focus (levelCardSlot), -1 for none
    std::vector<int32_t> values;

    void copyFrom(const GameSetup& source) { *this = source; }
};
