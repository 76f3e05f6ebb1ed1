#pragma once

#include <cstdint>

// Fixed tables of the game.

// The levels that end in the credits.
bool isCreditsLevel(int levelId);

struct BlendFunc {
    uint32_t source;
    uint32_t destination;
};
// The GL blend factors of a blend mode of the data files (0 to 10); any other index blends as
// premultiplied alpha (ONE, ONE_MINUS_SRC_ALPHA).
BlendFunc blendFuncForMode(int index);
// Data files store GL blend factors as their numbers: the value is the factor.
inline uint32_t glBlendFactorFromValue(int value) {
    return static_cast<uint32_t>(value);
}
