#pragma once

#include <array>
#include <cstdint>

// One entry of a recent-levels list: when a community level was last started, and its short id.
struct RecentLevelEntry {
    int64_t lastPlayed = 0;
    std::array<char, 5> shortId{};

    // Newer first: the high halves of the times, then the low halves, compared as unsigned numbers.
    static bool newerFirst(const RecentLevelEntry& a, const RecentLevelEntry& b) {
        return static_cast<uint64_t>(a.lastPlayed) > static_cast<uint64_t>(b.lastPlayed);
    }
};
