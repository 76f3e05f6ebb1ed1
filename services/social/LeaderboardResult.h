#pragma once

#include <array>
#include <cstdint>
#include <memory>

// One downloaded leaderboard row.
struct LeaderboardRow {
    int32_t rank = 0; // global rank
    int32_t score = 0;
    std::array<char, 257> name{}; // the player's display name: at most 256 characters, terminated
    uint64_t userId = 0;          // the store's id of the player; 0 when unknown
    uint8_t own = 0;              // 1 for the local player's row
};

// The rows of one leaderboard download, which the store platform fills and a leaderboard screen
// reads.
class LeaderboardResult {
public:
    uint32_t count = 0;
    int32_t total = 0; // the number of entries on the board, as the store reports it
    std::unique_ptr<LeaderboardRow[]> rows;

    // Replaces the rows by n empty ones (the count is left to the caller).
    void resize(uint32_t n) { rows = n ? std::make_unique<LeaderboardRow[]>(n) : nullptr; }
};
