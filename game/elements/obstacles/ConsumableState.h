#pragma once

#include <array>
#include <cstdint>

class World;

namespace q {

// The world's record of the consumables used in an attempt: one slot per consumable kind.
struct ConsumableState {
    struct Slot {
        float value = 0.0f;
        float factor = 1.0f;
        bool used = false;
    };
    static constexpr int32_t kKinds = 10;

    // Kind 1 eases the time scale three steps back towards normal speed; the other kinds only
    // keep their slot here.
    void apply(World& world, int32_t kind);

    std::array<Slot, kKinds> slots{};
};

// Three steps of the time-scale ramp on the world's power-up effects: each step takes one off the
// time stack and recomputes the time factor on the fast-forward curve (the slow-motion curve
// below zero); the kill line's speed and the world's target time scale follow.
void rampTimeScale(World& world);

} // namespace q
