#pragma once

#include "engine/core/base/TimeOfDay.h"

#include <cstdint>

// The rules by which the program chooses its window, its asset resolution and its design size at
// start. Plain functions of their inputs.

// The widest window shape the game lays out for: 16:9.
constexpr float kWidestWindowAspect = 1.7777778f;

// A windowed configuration wider than 16:9 is made 16:9 by its height: h = w × 0.5625, truncated.
// Other sizes stay as they are.
void clampWindowedSize(int32_t width, int32_t& height);

// A windowed size larger than the display (given in pixels; 0 when unknown) is scaled down, keeping
// its shape, until it fits; at least 1 × 1. Sizes that fit stay as they are.
void fitWindowedSizeToDisplay(int32_t& width, int32_t& height, int32_t displayWidth, int32_t displayHeight);

// The design size in points for a frame in pixels: 640 points high, or, on a frame narrower than
// 16:9, 1137.7778 points wide with the extra height above 640 reported.
struct DesignResolution {
    float width = 0.0f;
    float height = 0.0f;
    float extraHeight = 0.0f; // points above 640 on frames narrower than 16:9, else 0
    float aspect = 0.0f;      // frame width / frame height
};
DesignResolution designResolutionFor(uint32_t frameWidth, uint32_t frameHeight);

// Asset resolution kinds: 1 "sd" 0.5, 2 "vita" 0.85, 3 "hd" 1.0, 4 "hdready" 1.125, 5 "fullhd"
// 1.6875, 6 "hd2x" 2.0. The desktop uses 6 when its resolution class is 2 and high definition is
// on, else 3.
struct ResolutionKind {
    const char* folder;
    float scale;
};
// The folder and content scale of a kind; an unknown kind gives those of 3.
ResolutionKind resolutionKindInfo(int32_t kind);
int32_t chooseResolutionKind(int32_t platformResolutionClass, bool highDefinition);

// The language index to use for one kept in the save (not 255, which means none chosen): indices of
// 12 and above start in English (0).
int32_t languageFromSavedIndex(int32_t saved);

// The time of day (0 dawn, 1 day, 2 dusk, 3 night) of the menu world that the splash prepares,
// from the player's progress: the last pack 2 gives night and 3 dawn; otherwise dawn while pack 3
// is new; otherwise, when every level of the last pack is completed, the time of day of the last
// level played, else the highest unlocked stage of that pack.
struct SplashProgress {
    int32_t lastPack = 0;
    bool packThreeNew = false;
    int32_t completedInLastPack = 0;
    int32_t levelsInLastPack = 0;
    TimeOfDay lastTimeOfDay = TimeOfDay::Dawn;
    int32_t unlockedStagesInLastPack = 0;
};
TimeOfDay splashTimeOfDay(const SplashProgress& progress);
