#pragma once

#include "services/store/StorePlatform.h"

#include <cstdint>
#include <string>

// The store platform's leaderboards by slot. The store code, the leaderboard screens, the save code
// and the local score cache name a leaderboard by its slot and read its number, name, platform
// identifier and sort from here.
struct LeaderboardSlot {
    int32_t number = 0;
    std::string name;               // at most 64 bytes
    std::string platformIdentifier; // at most 64 bytes; the store's own name, empty until configured
    // The best-time boards rank the smallest time first; the others the largest count.
    StorePlatform::BoardSort sort = StorePlatform::BoardSort::LargestFirst;
};

inline constexpr int leaderboardSlotCount = 34;

// Every slot cleared (number 0, empty texts) until buildLeaderboardTable() fills it.
const LeaderboardSlot& leaderboardTable(int slot);
// Fills the slots; called once by the launch. Slot 27 stays empty; from slot 28 on, a slot's
// number is one less than the slot. The best-time boards (slots 22 to 26 and 28 to 32) sort smallest
// first.
void buildLeaderboardTable();
