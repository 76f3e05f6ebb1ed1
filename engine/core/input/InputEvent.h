#pragma once

#include <cstdint>

namespace engine {

// One device-neutral input: a key, a controller button or axis, the wheel or a
// system key, as the keypad delegates receive it.
struct InputEvent {
    // Kinds of input.
    static constexpr int32_t kSystem = 0;
    static constexpr int32_t kController = 1;
    static constexpr int32_t kKeyboard = 2;
    static constexpr int32_t kScroll = 3;
    static constexpr int32_t kControllerKindFour = 4; // delivered as kController
    static constexpr int32_t kUnbound = 5;            // only in the key-binding table

    // Actions (for kScroll the action carries the scroll source).
    static constexpr int32_t kPress = 0;
    static constexpr int32_t kRelease = 1;
    static constexpr int32_t kAxis = 2;

    // Controller codes with a meaning of their own.
    static constexpr int32_t kButtonUp = 0;
    static constexpr int32_t kButtonDown = 1;
    static constexpr int32_t kButtonLeft = 2;
    static constexpr int32_t kButtonRight = 3;
    static constexpr int32_t kLeftStick = 10;

    // System code of the back event.
    static constexpr int32_t kBack = 1;

    int32_t player = 0; // 0..3; -1 for the back event; keyboard events are player 0 before translation
    int32_t kind = 0;
    int32_t action = 0;
    int32_t code = 0;
    float x = 0.0f;
    float y = 0.0f;
    // The modifier keys held when a key went down or up (platform::KeyModifier bits), and whether a
    // controller event stands for a key bound to it (or repeats such a key's button).
    uint32_t modifiers = 0;
    bool fromKey = false;

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

} // namespace engine
