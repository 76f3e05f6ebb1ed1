#pragma once

#include <cstdint>

namespace platform {

enum class EventType {
    Other, // anything the engine does not handle; it still takes its turn in the loop
    Quit,  // the program asked to end (EventSource::postQuit); code is the exit code
    WindowClose,
    WindowMinimized,
    WindowMaximized,
    WindowRestored,
    WindowSizeChanged, // width and height: the new client size in pixels
    WindowFocusGained,
    WindowFocusLost,
    KeyDown, // code: the key's scancode (USB HID usage); repeat; modifiers
    KeyUp,
    TextInput, // text: UTF-8; modifiers held when it arrived
    MouseMotion,
    MouseButtonDown, // code: the button (MouseButton)
    MouseButtonUp,
    MouseWheel, // wheelY: notches, positive away from the user
    FingerDown, // touchId; x and y: 0..1 across the window
    FingerMotion,
    FingerUp,
    ControllerAdded,      // device: the device index of a game controller now present
    ControllerRemoved,    // device: the instance id of the game controller that went
    ControllerButtonDown, // device: the controller's instance id; code: the button
    ControllerButtonUp,
};

// Modifier keys held, as bits.
enum KeyModifier : uint32_t {
    ModShift = 1u << 0,
    ModCtrl = 1u << 1,
    ModLeftAlt = 1u << 2,
    ModRightAlt = 1u << 3,
    ModGui = 1u << 4,
    ModNumLock = 1u << 5,
};

enum MouseButton : int32_t {
    MouseLeft = 1,
    MouseMiddle = 2,
    MouseRight = 3,
    MouseX1 = 4,
    MouseX2 = 5,
};

// The buttons held, as bits: bit (button - 1).
constexpr uint32_t buttonBit(int32_t button) {
    return 1u << (button - 1);
}

// One input or window event, in window pixels with y downward.
struct Event {
    EventType type = EventType::Other;
    int32_t code = 0;
    bool repeat = false;
    uint32_t modifiers = 0;
    int32_t width = 0;
    int32_t height = 0;
    float x = 0.0f;
    float y = 0.0f;
    uint32_t buttons = 0;   // mouse: the buttons held once this event happened
    bool fromTouch = false; // mouse: made up by the system from touch input
    int32_t touchId = 0;    // finger: a small number, unique while the finger is down
    float wheelY = 0.0f;
    int32_t device = 0; // game controller: see the event type
    char text[32] = {};
};

} // namespace platform
