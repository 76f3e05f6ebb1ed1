#pragma once

#include <cstdint>

// A game controller plugged into the program's process through SDL's virtual joystick device: the
// program finds it through SDL's game-controller layer as it finds a real pad, and reads its buttons
// and sticks as SDL updates them. SDL stays inside the source file.
namespace virtualpad {

// The controller's buttons and axes, numbered as SDL's game-controller layer numbers them.
enum Button : int32_t {
    A = 0,
    B = 1,
    X = 2,
    Y = 3,
    Back = 4,
    Guide = 5,
    Start = 6,
    LeftStickButton = 7,
    RightStickButton = 8,
    LeftShoulder = 9,
    RightShoulder = 10,
    DpadUp = 11,
    DpadDown = 12,
    DpadLeft = 13,
    DpadRight = 14,
};
enum Axis : int32_t { LeftX = 0, LeftY = 1, RightX = 2, RightY = 3, LeftTrigger = 4, RightTrigger = 5 };

// Plugs the controller in: SDL announces it to the program at its next look at its events. False
// when SDL's joystick layer is not running (the program starts it in its first frame) or takes no
// virtual device; true when it is plugged in already.
bool plugIn();

// Holds the button down or lets it go; the program sees the change at SDL's next update, so a press
// and its release belong in different frames. False without a controller plugged in.
bool button(Button which, bool down);

// Holds the axis at the value (-32768..32767; the triggers 0..32767). False without a controller.
bool axis(Axis which, int16_t value);

// Unplugs the controller (the program sees it go); nothing without one.
void unplug();

} // namespace virtualpad
