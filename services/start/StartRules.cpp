/*
 * Turns window sizes, frame sizes, saved settings and progress into start-up choices. The
 * functions share no changing state and do not call one another; an input out of range gives a
 * default or leaves the size as it was.
 */
#include "services/start/StartRules.h"

#include <algorithm>

void clampWindowedSize(int32_t width, int32_t& height) {
    // A height of 0 is left alone, which also avoids the division. 1920 × 800 has the aspect 2.4
    // and becomes 1920 × 1080.
    if (height > 0 && static_cast<double>(width) / height > kWidestWindowAspect)
        height = static_cast<int32_t>(static_cast<double>(width) * 0.5625);
}

void fitWindowedSizeToDisplay(int32_t& width, int32_t& height, int32_t displayWidth, int32_t displayHeight) {
    if (displayWidth <= 0 || displayHeight <= 0 || width <= 0 || height <= 0)
        return;
    if (width <= displayWidth && height <= displayHeight)
        return;
    const int64_t w = width;
    const int64_t h = height;
    // Cross-multiplying compares the shapes without rounding, in 64 bits so that the products do
    // not overflow. 2560 × 1440 on 1920 × 1200 gives 3072000 >= 2764800, so the width becomes 1920
    // and the height 1440 × 1920 / 2560 = 1080.
    if (w * displayHeight >= h * displayWidth) { // the width meets the display's edge first
        width = displayWidth;
        height = static_cast<int32_t>(std::max<int64_t>(1, h * displayWidth / w));
    } else {
        height = displayHeight;
        width = static_cast<int32_t>(std::max<int64_t>(1, w * displayHeight / h));
    }
}

DesignResolution designResolutionFor(uint32_t frameWidth, uint32_t frameHeight) {
    DesignResolution design;
    if (frameWidth == 0 || frameHeight == 0)
        return design;
    design.aspect = static_cast<float>(frameWidth) / static_cast<float>(frameHeight);
    // An exact 16:9 frame falls just below this bound too, and its height comes to about 640. 1024
    // × 768 gives 1137.7778 × 853.33 with 213.33 extra.
    if (design.aspect < 1.7777779f) {
        design.width = 1137.7778f;
        design.height = 1137.7778f / design.aspect;
        design.extraHeight = design.height > 640.0f ? design.height - 640.0f : 0.0f;
    } else {
        design.width = 640.0f * design.aspect;
        design.height = 640.0f;
    }
    return design;
}

ResolutionKind resolutionKindInfo(int32_t kind) {
    static const ResolutionKind kinds[] = {
        {"sd", 0.5f}, {"vita", 0.85f}, {"hd", 1.0f}, {"hdready", 1.125f}, {"fullhd", 1.6875f}, {"hd2x", 2.0f},
    };
    if (kind < 1 || kind > 6)
        kind = 3;
    return kinds[kind - 1];
}

int32_t chooseResolutionKind(int32_t platformResolutionClass, bool highDefinition) {
    return platformResolutionClass == 2 && highDefinition ? 6 : 3;
}

int32_t languageFromSavedIndex(int32_t saved) {
    return saved >= 0 && saved < 12 ? saved : 0;
}

TimeOfDay splashTimeOfDay(const SplashProgress& progress) {
    if (progress.lastPack == 2)
        return TimeOfDay::Night;
    if (progress.lastPack == 3)
        return TimeOfDay::Dawn;
    if (progress.packThreeNew)
        return TimeOfDay::Dawn;
    // Equal counts include 0 of 0, so default progress gives the last time of day.
    if (progress.completedInLastPack == progress.levelsInLastPack)
        return progress.lastTimeOfDay;
    return timeOfDayFrom(progress.unlockedStagesInLastPack);
}
