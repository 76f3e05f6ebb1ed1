#pragma once

#include <cstdint>

namespace engine {

// The codes of controller-kind input events, shared by the game controllers and the keyboard keys
// bound to them: the buttons, and the sticks and triggers whose events carry axis values.
enum class PadButton : int32_t {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    A = 4, // jump, activate
    B = 5, // back
    X = 6,
    Y = 7,
    RightTrigger = 8, // axis value in x
    LeftTrigger = 9,  // axis value in x
    LeftStick = 10,   // axis values in x and y
    RightStick = 11,  // axis values in x and y
    Start = 12,       // the start and the guide button
    LeftShoulder = 13,
    RightShoulder = 14,
    Back = 15,
};

// A controller event's code as the button it names, and back.
constexpr PadButton padButton(int32_t code) {
    return static_cast<PadButton>(code);
}
constexpr int32_t padCode(PadButton button) {
    return static_cast<int32_t>(button);
}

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

    // System code of the back event.
    static constexpr int32_t kBack = 1;

    int32_t player = 0; // 0..3; -1 for the back event; keyboard events are player 0 before translation
    int32_t kind = 0;
    int32_t action = 0;
    int32_t code = 0; // for kController a PadButton's code
    float x = 0.0f;
    float y = 0.0f;
    // The modifier keys held when a key went down or up (platform::KeyModifier bits), and whether a
    // controller event stands for a key bound to it (or repeats such a key's button).
    uint32_t modifiers = 0;
    bool fromKey = false;

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

} // namespace engine
