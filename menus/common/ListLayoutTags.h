#pragma once

#include <cstdint>

// The tags looked up in the layouts that the level lists share.

// total-clones-monitor.ccbi: the count of clones saved, and the leaderboards button with its
// controller button image.
struct TotalClonesMonitorTags {
    static constexpr int32_t kCount = 0;
    static constexpr int32_t kLeaderboardsButton = 1;
    static constexpr int32_t kControllerIcon = 1; // in the button
};

// levellist-title.ccbi
struct LevelListTitleTags {
    static constexpr int32_t kTitle = 22;
};
