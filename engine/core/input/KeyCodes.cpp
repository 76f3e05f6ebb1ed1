/*
 * Translates key positions into the game's keyboard codes in two steps: scancode to Windows
 * virtual key, then virtual key to code. Both tables are built at compile time and indexed
 * directly, so a scancode is range-checked before the first lookup. Going through the virtual key
 * merges keys that share one, such as the two Enter keys, and lets Num Lock change what a keypad
 * key means. The Ctrl and Shift keys skip the tables in keyCodeForScancode.
 */
#include "engine/core/input/KeyCodes.h"

#include <array>
#include <cstddef>

namespace engine {

namespace {

// Also the fill value of the first table, so a virtual key without an entry gives this code.
constexpr int32_t kNoKey = 255;

// Virtual key → keyboard code.
constexpr std::array<uint8_t, 256> makeVirtualKeyTable() {
    std::array<uint8_t, 256> table{};
    for (auto& code : table)
        code = kNoKey;
    // Letters are consecutive in both numberings: C is 0x43 and gets code 6.
    for (int i = 0; i < 26; ++i)
        table[0x41 + i] = static_cast<uint8_t>(4 + i); // A-Z
    for (int i = 0; i < 9; ++i)
        table[0x31 + i] = static_cast<uint8_t>(30 + i); // 1-9
    // Zero stands outside the loop because its virtual key comes before that of 1, while its code
    // comes after that of 9.
    table[0x30] = 39;
    table[0x0D] = 40; // Enter
    table[0x1B] = 41; // Escape
    table[0x08] = 42; // Backspace
    table[0x09] = 43; // Tab
    table[0x20] = 44; // Space
    // The two arrays are paired by index and must keep the same order and length; code 50 is
    // skipped.
    const uint8_t punctuation[] = {0xBD, 0xBB, 0xDB, 0xDD, 0xDC, 0xBA, 0xDE, 0xC0, 0xBC, 0xBE, 0xBF};
    const uint8_t punctuationCodes[] = {45, 46, 47, 48, 49, 51, 52, 53, 54, 55, 56};
    for (int i = 0; i < 11; ++i)
        table[punctuation[i]] = punctuationCodes[i];
    table[0x14] = 57; // Caps Lock
    for (int i = 0; i < 12; ++i)
        table[0x70 + i] = static_cast<uint8_t>(58 + i); // F1-F12
    table[0x2C] = 70;                                   // Print Screen
    table[0x91] = 71;                                   // Scroll Lock
    table[0x13] = 72;                                   // Pause
    table[0x2D] = 73;                                   // Insert
    table[0x24] = 74;                                   // Home
    table[0x21] = 75;                                   // Page Up
    table[0x2E] = 76;                                   // Delete
    table[0x23] = 77;                                   // End
    table[0x22] = 78;                                   // Page Down
    table[0x27] = 79;                                   // Right
    table[0x25] = 80;                                   // Left
    table[0x28] = 81;                                   // Down
    table[0x26] = 82;                                   // Up
    table[0x90] = 83;                                   // Num Lock
    table[0x6F] = 84;                                   // keypad divide, multiply, subtract, add
    table[0x6A] = 85;
    table[0x6D] = 86;
    table[0x6B] = 87;
    for (int i = 0; i < 9; ++i)
        table[0x61 + i] = static_cast<uint8_t>(89 + i); // keypad 1-9
    table[0x60] = 98;                                   // keypad 0
    table[0x6E] = 99;                                   // keypad decimal
    for (int i = 0; i < 12; ++i)
        table[0x7C + i] = static_cast<uint8_t>(104 + i); // F13-F24
    table[0x10] = 225;                                   // Shift
    table[0x11] = 224;                                   // Ctrl
    table[0x12] = 226;                                   // Alt
    return table;
}

constexpr std::array<uint8_t, 256> kVirtualKeyToCode = makeVirtualKeyTable();

// Scancode → virtual key, with Num Lock on.
constexpr std::array<uint8_t, 256> makeScancodeTable() {
    // Entries left at 0 mean that the scancode has no virtual key.
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 26; ++i)
        table[4 + i] = static_cast<uint8_t>(0x41 + i);
    for (int i = 0; i < 9; ++i)
        table[30 + i] = static_cast<uint8_t>(0x31 + i);
    table[39] = 0x30;
    table[40] = 0x0D;
    table[41] = 0x1B;
    table[42] = 0x08;
    table[43] = 0x09;
    table[44] = 0x20;
    const uint8_t punctuationKeys[] = {0xBD, 0xBB, 0xDB, 0xDD, 0xDC};
    for (int i = 0; i < 5; ++i)
        table[45 + i] = punctuationKeys[i]; // 50, the non-US '#', has none
    const uint8_t morePunctuationKeys[] = {0xBA, 0xDE, 0xC0, 0xBC, 0xBE, 0xBF};
    for (int i = 0; i < 6; ++i)
        table[51 + i] = morePunctuationKeys[i];
    table[57] = 0x14;
    for (int i = 0; i < 12; ++i)
        table[58 + i] = static_cast<uint8_t>(0x70 + i);
    // In scancode order from 70 to 82, the reverse of the single assignments in
    // makeVirtualKeyTable; moving one element would remap the keys after it.
    const uint8_t navigation[] = {0x2C, 0x91, 0x13, 0x2D, 0x24, 0x21, 0x2E,
                                  0x23, 0x22, 0x27, 0x25, 0x28, 0x26};
    for (int i = 0; i < 13; ++i)
        table[70 + i] = navigation[i];
    table[83] = 0x90;
    table[84] = 0x6F;
    table[85] = 0x6A;
    table[86] = 0x6D;
    table[87] = 0x6B;
    // Shares 0x0D with the main Enter, so keyCodeForScancode gives 40 for both.
    table[88] = 0x0D; // keypad Enter
    for (int i = 0; i < 9; ++i)
        table[89 + i] = static_cast<uint8_t>(0x61 + i);
    table[98] = 0x60;
    table[99] = 0x6E;
    table[100] = 0xE2; // non-US backslash
    table[101] = 0x5D; // Application
    for (int i = 0; i < 12; ++i)
        table[104 + i] = static_cast<uint8_t>(0x7C + i);
    table[224] = 0x11;
    table[225] = 0x10;
    table[226] = 0x12;
    table[227] = 0x5B;
    // The right-hand modifiers get the same virtual keys as the left-hand ones, so the side is
    // lost from here on.
    table[228] = 0x11;
    table[229] = 0x10;
    table[230] = 0x12;
    table[231] = 0x5C;
    return table;
}

constexpr std::array<uint8_t, 256> kScancodeToVirtualKey = makeScancodeTable();

// The keypad's keys 1-9, 0 and decimal without Num Lock: End, Down, Page Down, Left, Clear, Right,
// Home, Up, Page Up, Insert, Delete.
constexpr uint8_t kKeypadNavigation[] = {0x23, 0x28, 0x22, 0x25, 0x0C, 0x27, 0x24, 0x26, 0x21, 0x2D, 0x2E};

} // namespace

uint32_t virtualKeyForScancode(int32_t scancode, bool numLock) {
    if (scancode < 0 || scancode > 255)
        return 0;
    // Scancode 89 (keypad 1) without Num Lock takes entry 0, End, and keyCodeForScancode then
    // gives 77 instead of 89. The range 89 to 99 matches the 11 entries of kKeypadNavigation.
    if (!numLock && scancode >= 89 && scancode <= 99)
        return kKeypadNavigation[scancode - 89];
    return kScancodeToVirtualKey[static_cast<std::size_t>(scancode)];
}

int32_t keyCodeForScancode(int32_t scancode, bool numLock) {
    // Right Ctrl has to be caught before the lookup: through the tables it would become 0x11 and
    // come out as 224, the left-hand code.
    switch (scancode) {
    case scancode::kLeftCtrl:
        return 224;
    case scancode::kRightCtrl: // an extended key: the right-hand code
        return 228;
    case scancode::kLeftShift:
    case scancode::kRightShift: // not an extended key: both give the left-hand code
        return 225;
    default:
        break;
    }
    uint32_t virtualKey = virtualKeyForScancode(scancode, numLock);
    // A virtual key can exist without a game code: keypad 5 without Num Lock becomes 0x0C, which
    // has no entry and gives 255.
    return virtualKey ? kVirtualKeyToCode[virtualKey] : kNoKey;
}

bool isWindowKey(int32_t scancode, bool altHeld) {
    // Without Alt these keys are ordinary input, so the result is false.
    return altHeld &&
           (scancode == scancode::kEnter || scancode == scancode::kKeypadEnter || scancode == scancode::kF4);
}

} // namespace engine
