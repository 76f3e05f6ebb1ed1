#pragma once

#include <cstdint>

// The tags the level pack and level selection screens look up in their layouts.

// levelpack.ccbi: the pack's title, and where the page dots stand.
struct LevelPackHeaderTags {
    static constexpr int32_t kTitle = 22;
    static constexpr int32_t kPageDots = 23;
};

// story-extra-separator.ccbi: the captions of the packs after it and before it.
struct StorySeparatorTags {
    static constexpr int32_t kMorePacks = 2;
    static constexpr int32_t kStoryPacks = 3;
};

// sp-level-monitor.ccbi, a level's card on the level selection: the mark of a level finished in one
// try, and the best clone count with its icon.
struct LevelSelectMonitorTags {
    static constexpr int32_t kOneTryMark = 23;
    static constexpr int32_t kClones = 1;
    static constexpr int32_t kClonesIcon = 1;  // in the clones
    static constexpr int32_t kClonesValue = 2; // in the clones
};
