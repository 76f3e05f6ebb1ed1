#pragma once

#include <cstdint>

namespace engine {

// Keys arrive as scancodes (USB HID usage numbers of the key's position). The game's keyboard codes
// are the same numbers with these differences: both Shift keys give 225, keypad Enter gives 40, the
// keypad without Num Lock gives the codes of the navigation keys printed on it, and keys the game has
// no code for (the non-US keys, the system keys, keypad "=" and keypad 5 without Num Lock, ...) give
// 255.
int32_t keyCodeForScancode(int32_t scancode, bool numLock);

// The Windows virtual-key number of the key (what the view's key hook receives), 0 for none.
uint32_t virtualKeyForScancode(int32_t scancode, bool numLock);

// The window's own keys, which the game never sees: Alt+Enter (either Enter) and Alt+F4.
bool isWindowKey(int32_t scancode, bool altHeld);

// Scancodes the window handles by name.
namespace scancode {
constexpr int32_t kEnter = 40;
constexpr int32_t kBackspace = 42;
constexpr int32_t kF4 = 61;
constexpr int32_t kKeypadEnter = 88;
constexpr int32_t kLeftCtrl = 224;
constexpr int32_t kLeftShift = 225;
constexpr int32_t kLeftAlt = 226;
constexpr int32_t kRightCtrl = 228;
constexpr int32_t kRightShift = 229;
constexpr int32_t kRightAlt = 230;
} // namespace scancode

} // namespace engine
