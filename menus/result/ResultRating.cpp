/*
 * Maps touches to rating values and values to quarter steps and star indices.
 */
#include "menus/result/ResultRating.h"

#include <algorithm>

float snapRating(float value) {
    for (int32_t k = 1; k <= 5; ++k) {
        // For 0.4, the limits 0.125 and 0.375 fail and 0.625 holds, giving 0.5.
        if (value < 0.25f * static_cast<float>(k) - 0.125f) {
            return static_cast<float>(k - 1) * 0.25f;
        }
    }
    return value;
}

int32_t ratingStarIndex(float value) {
    for (int32_t k = 1; k <= 5; ++k) {
        if (value < 0.25f * static_cast<float>(k)) {
            return k - 1;
        }
    }
    // Reached from 1.25 up.
    return 4;
}

float ratingAtTrack(float touchX, float trackLeft, float trackWidth) {
    if (trackWidth <= 0.0f) {
        return 0.0f;
    }
    return std::clamp((touchX - trackLeft) / trackWidth, 0.0f, 1.0f);
}
