#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// What the player did with one community level (a level of another player downloaded from the level
// service, or one of the player's own published levels). Kept by CommunityProgress under the hash
// of the level's id. A fresh record is the one a level without a record reads as.
struct CommunityLevelRecord {
    // The record layout this program writes; a record read in an older layout takes it in memory.
    static constexpr uint8_t currentVersion = 7;

    // Flag bits.
    static constexpr uint8_t completedFlag = 0x01;
    static constexpr uint8_t ratedFlag = 0x02;
    static constexpr uint8_t publishedFlag = 0x04; // the short id is the published level's
    static constexpr uint8_t playedFlag = 0x08;    // short id, timestamp, mode and last played are set
    static constexpr uint8_t oneTryFlag = 0x10;    // completed on the first try without checkpoint skipping

    static constexpr size_t shortIdLength = 5;
    static constexpr size_t timestampLength = 19;

    uint8_t version = currentVersion;
    uint16_t clones = 0; // the best number of clones saved
    uint8_t flags = 0;
    std::array<char, shortIdLength> shortId{};     // not terminated
    std::array<char, timestampLength> timestamp{}; // of the level version played last, not terminated
    float funRating = -1.0f;                       // -1 when never rated
    float difficultyRating = -1.0f;
    int8_t gameMode = -1;   // 0 single player, 1 multiplayer, 2 co-op; -1 none
    int64_t lastPlayed = 0; // seconds since 1970 at the last start, 0 when never played

    bool has(uint8_t flag) const { return (flags & flag) != 0; }
};
