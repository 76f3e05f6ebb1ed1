#pragma once

#include <cstdint>

// The tags a level pack's card looks up in menu-levelpack-monitor.ccbi: the marker of the picture's
// place, the three values with their icons and captions. The tags from kLevels to kClonesCaption
// are all the card's content beside its picture.
struct LevelPackMonitorTags {
    static constexpr int32_t kPictureMarker = 0;
    static constexpr int32_t kLevels = 1;
    static constexpr int32_t kMissions = 2;
    static constexpr int32_t kClones = 3;
    static constexpr int32_t kMissionsIcon = 4;
    static constexpr int32_t kClonesIcon = 5;
    static constexpr int32_t kLevelsCaption = 6;
    static constexpr int32_t kMissionsCaption = 7;
    static constexpr int32_t kClonesCaption = 8;
};
