#pragma once

#include "engine/core/input/InputEvent.h"
#include "engine/core/runtime/DisplaySettings.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

class INIReader;

// What DesktopConfig::load found, in this order: whether the file could be read and parsed, whether
// every key name of the keyboard section is known, whether the graphics section is usable.
struct DesktopConfigLoadResult {
    bool fileRead = true;
    bool keyboardValid = true;
    bool graphicsValid = true;
};

// The desktop configuration: the graphics settings and the keyboard bindings kept in "config.ini" in
// the "data/" folder of the user data folder. The window reads and writes the display fields (mode,
// width, height, vsync) and saves after every change it makes; program entry loads the file once.
//
// Keys are kept by name, in lower case; keyNameTable translates a name into its SDL scancode (the
// USB HID usage number), which is what the engine's key-binding table is indexed by. Up to four
// players share the keyboard with five keys each (up, down, left, right, jump) and one restart key;
// every configurable key has an action number:
//   5p+1 jump, 5p+2 left, 5p+3 right, 5p+4 down, 5p+5 up of player p+1 (p = 0..3), 21 restart.
// A bound key produces a controller event of its player group with the pad's button code (PadButton).
class DesktopConfig : public engine::DisplaySettings {
public:
    // The one configuration, made with its defaults on first use.
    static DesktopConfig* instance();

    // Reads "config.ini". When the file is missing or unreadable, everything goes to its defaults
    // (full screen, 0 x 0, the default keys), firstRun is set and nothing is written. Otherwise the
    // graphics and keyboard sections are read from every line that holds a setting and the file is
    // rewritten at once; when some line could not be read, the file as it was is first kept beside it
    // as every damaged user file is ("config.ini.damaged-<n>", keepDamagedUserFile), and not
    // rewritten when it cannot be kept.
    DesktopConfigLoadResult load();
    // Reads the two sections from a parsed file (load without the file and the rewrite).
    DesktopConfigLoadResult readSections(const INIReader& reader);

    // Writes the whole configuration, creating "data/" when missing; false when the file cannot be
    // opened for writing. Nothing is written when the file holds the text already.
    bool save() override;
    // The text save writes, "\n" ending every line.
    std::string fileText() const;
    // The calls of save, whether or not they could write.
    uint32_t saveCount() const { return m_saveCount; }

    // The back, restart and all player keys back to the built-in defaults.
    void resetKeys();
    // True when every player key, the back key and the restart key is a known key name. Two actions
    // may share a key.
    bool keysAreKnown() const;

    // The key name of an action; "unmapped" for a number outside 1..21.
    std::string keyNameForAction(int32_t action) const;
    // The scancode of the action's key; false when the key is "unmapped" or not a known name.
    bool keyCodeForAction(int32_t action, int32_t& scancode) const;
    // Stores the name as the action's key and reports the action's player group and the pad button the
    // key stands for; false, with nothing stored, for a number outside 1..21.
    bool setKeyForAction(int32_t action, const std::string& name, int32_t& group, engine::PadButton& button);
    // Gives the action the key with this scancode and moves the action's binding to it; false, with
    // nothing changed, when no key name has the scancode (backspace, F10 to F12, ...) or the action is
    // not 1..21. Other actions on the same key keep it, and nothing is written.
    bool rebindAction(int32_t action, int32_t scancode);

    // Enters the bindings of the twenty player keys, in an order that lets the later of two actions
    // sharing a key own it. The restart key is bound by the game scene itself.
    void bindPlayerKeys() const;
    // Removes the bindings of the keys of actions 1 to 21 (unknown and unmapped keys are skipped).
    void unbindAllActions() const;
    // The fixed menu keys (group 4): enter and space activate, the arrows move, escape goes back.
    static void bindMenuKeys();
    static void unbindMenuKeys();

    // Set when "config.ini" could not be read or parsed; the first-run check clears it.
    static inline bool firstRun = false;

    bool bloom = true;
    bool hd = true;
    std::string backKey;
    std::string restartKey;
    // Per player 1..4: up, down, left, right, jump.
    std::array<std::array<std::string, 5>, 4> playerKeys;

    DesktopConfig() { resetKeys(); }

private:
    // The key field of an action 1..21, null for any other number.
    std::string* keyField(int32_t action);
    const std::string* keyField(int32_t action) const;

    uint32_t m_saveCount = 0;
};

// The name that marks a binding without a key; not a key name.
extern const char* const unmappedKeyName;

// Every configurable key name and its scancode.
const std::map<std::string, int32_t>& keyNameTable();

// The scancode of a key name: a name of keyNameTable, or "np_multiply" and "np_subtract", the
// spellings the file's own comment shows for the numeric pad's multiply and subtract keys. -1 for any
// other name.
int32_t scancodeForKeyName(const std::string& name);
