#pragma once

#include <cstdint>

namespace engine {

// The left stick seen as direction buttons, with one latch per axis and player
// (players 0..3; other players get nothing). A latch is set by a deflection beyond
// the press threshold and cleared inside the band -0.5..0.5; between the two it
// keeps its state.
constexpr int32_t kStickNothing = -1;
constexpr int32_t kStickReleaseX = 0x10003; // releases buttons 2 and 3
constexpr int32_t kStickReleaseY = 0x10001; // releases buttons 0 and 1

// 2 (left) below -0.75, 3 (right) above 0.75, kStickReleaseX or kStickNothing.
int32_t stickXToButton(int32_t player, float x);
// 0 (up) below -0.75, 1 (down) above 0.8, kStickReleaseY or kStickNothing.
int32_t stickYToButton(int32_t player, float y);

} // namespace engine
