/*
 * Keeps one SDL virtual joystick for the process in two variables, the device index and the open
 * handle, which plugIn sets and unplug clears together. A non-null handle is the sign that a pad
 * is plugged in, and every other call tests it first.
 */
#include "tests/support/VirtualPad.h"

#include <SDL.h>

namespace virtualpad {

namespace {

int deviceIndex = -1;
SDL_Joystick* handle = nullptr;

} // namespace

bool plugIn() {
    if (handle)
        return true;
    if (!SDL_WasInit(SDL_INIT_JOYSTICK))
        return false;
    SDL_VirtualJoystickDesc description;
    SDL_zero(description);
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    description.naxes = SDL_CONTROLLER_AXIS_MAX;
    description.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    // Every button and axis present: SDL maps joystick button n to controller button n.
    description.button_mask = (1u << description.nbuttons) - 1u;
    // One bit for each button and axis: 15 buttons give 0x7FFF and 6 axes 0x3F.
    description.axis_mask = (1u << description.naxes) - 1u;
    description.name = "Road pad";
    deviceIndex = SDL_JoystickAttachVirtualEx(&description);
    if (deviceIndex < 0)
        return false;
    handle = SDL_JoystickOpen(deviceIndex);
    // Without the detach a later plugIn would attach a second device beside this one.
    if (!handle) {
        SDL_JoystickDetachVirtual(deviceIndex);
        deviceIndex = -1;
        return false;
    }
    return true;
}

bool button(Button which, bool down) {
    return handle && SDL_JoystickSetVirtualButton(handle, which, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool axis(Axis which, int16_t value) {
    return handle && SDL_JoystickSetVirtualAxis(handle, which, value) == 0;
}

void unplug() {
    if (!handle)
        return;
    SDL_JoystickClose(handle);
    handle = nullptr;
    SDL_JoystickDetachVirtual(deviceIndex);
    deviceIndex = -1;
}

} // namespace virtualpad
