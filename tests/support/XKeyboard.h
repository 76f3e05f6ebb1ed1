#pragma once

#include <cstdint>

// A keyboard on the X server that DISPLAY names, driven through its test extension (XTest): a press or
// a release reaches every client as a real key's would, through the server, SDL and the window. Keys
// are named by their USB HID usage codes, the engine's key codes. Xlib stays inside the source file.
namespace xkeyboard {

// Presses (down) or releases the key and waits until the server has taken the event. False when there
// is no display, the code names no key or the server's keymap has none for it. The first call turns
// the server's auto-repeat off: a key held across frames must not repeat by the wall clock (the
// held keys' own roads turn it on again).
bool key(int32_t usage, bool down);

// A press and a release of the key, sent together.
bool tap(int32_t usage);

// Types the text on the keyboard, a key tap per character (Shift held for capitals and the shifted
// characters of a US keyboard). False at the first character the keyboard cannot type.
bool type(const char* text);

// Turns the server's auto-repeat on (at the server's own delay and rate: a held key repeats by the
// wall clock, as a player's does) or off again. False without a display.
bool autoRepeat(bool on);

// The X keysym of the key, 0 for a code that names none (for the table's test).
unsigned long keysymOf(int32_t usage);

} // namespace xkeyboard

namespace xkeyboard {

// Takes the keyboard's focus from the window that has it (as a player switching to another program
// does) and remembers that window; false without a display or a focused window.
bool focusAway();

// Gives the focus back to the window focusAway took it from.
bool focusBack();

} // namespace xkeyboard
