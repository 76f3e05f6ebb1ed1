/*
 * Turns an axis value into one press when the stick passes a threshold and one release when it
 * returns to the middle. The latches suppress repeats in between.
 */
#include "engine/core/input/StickToButton.h"

#include <array>

namespace engine {

namespace {

std::array<int32_t, 4> g_latchX{};
std::array<int32_t, 4> g_latchY{};

int32_t* latchOf(std::array<int32_t, 4>& latches, int32_t player) {
    if (player < 0 || player >= static_cast<int32_t>(latches.size()))
        return nullptr;
    return &latches[player];
}

int32_t toButton(int32_t* latch, float value, float pressBelow, float pressAbove, int32_t lowButton,
                 int32_t highButton, int32_t release) {
    if (!latch)
        return kStickNothing;
    if (value < pressBelow || value > pressAbove) {
        if (*latch != 0)
            return kStickNothing;
        *latch = 1;
        return value < pressBelow ? lowButton : highButton;
    }
    if (value > -0.5f && value < 0.5f && *latch == 1) {
        *latch = 0;
        return release;
    }
    return kStickNothing;
}

} // namespace

int32_t stickXToButton(int32_t player, float x) {
    return toButton(latchOf(g_latchX, player), x, -0.75f, 0.75f, 2, 3, kStickReleaseX);
}

int32_t stickYToButton(int32_t player, float y) {
    return toButton(latchOf(g_latchY, player), y, -0.75f, 0.8f, 0, 1, kStickReleaseY);
}

} // namespace engine
