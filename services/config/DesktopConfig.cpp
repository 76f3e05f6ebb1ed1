/*
 * Reads the desktop settings from config.ini, checks them, writes them back and turns key names
 * into input bindings. load parses the file, readSections fills the fields with its values or with
 * defaults, and save writes the settled text. Keys are held as names: actions 1 to 21 reach them
 * through keyField, and the scancode is looked up when a key is bound, unbound or asked for.
 * Rebinding changes the fields and the engine's bindings but does not save.
 */
#include "services/config/DesktopConfig.h"

#include "engine/core/input/InputEvent.h"
#include "engine/core/input/InputKeyBindings.h"
#include "services/user/KeepDamagedUserFile.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFolder.h"

#include "engine/core/base/EngineLog.h"

#include <INIReader.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

// Stands for an action without a key. It is not in the key table, so keysAreKnown answers false
// while a field holds it.
const char* const unmappedKeyName = "unmapped";

namespace {

constexpr const char* kFileName = "config.ini";
// A damaged config.ini up to this size is copied aside; a larger one is moved aside whole.
constexpr uint64_t kDamagedCopyLimit = 1u << 20;
constexpr const char* kGraphics = "graphics";
constexpr const char* kKeyboard = "keyboard";

// Per player 1..4: up, down, left, right, jump. (Player 1's up key is the space bar and its jump key
// the up arrow.)
const std::array<std::array<const char*, 5>, 4> defaultPlayerKeys = {{
    {"space", "down", "left", "right", "up"},
    {"lctrl", "s", "a", "d", "w"},
    {"5", "g", "f", "h", "t"},
    {"8", "k", "j", "l", "i"},
}};
constexpr const char* kDefaultBackKey = "escape";
constexpr const char* kDefaultRestartKey = "r";

// The position of a name here is the index into a player's keys, so the order must match
// defaultPlayerKeys and the values of kFieldOfAction.
const std::array<const char*, 5> kDirectionNames = {"up", "down", "left", "right", "jump"};

using engine::PadButton;

// Actions 5p+1..5p+5 in key order jump, left, right, down, up: the key field (0 up .. 4 jump) and the
// pad button each one produces.
constexpr std::array<int32_t, 5> kFieldOfAction = {4, 2, 3, 1, 0};
constexpr std::array<PadButton, 5> kButtonOfAction = {PadButton::A, PadButton::Left, PadButton::Right,
                                                      PadButton::Down, PadButton::Up};
// The first number after the 4 * 5 = 20 player actions.
constexpr int32_t kRestartAction = 21;
constexpr PadButton kRestartButton = PadButton::X;

// When two actions share a key the later one here owns it.
constexpr std::array<int32_t, 20> kBindingOrder = {3,  2,  5,  4,  1,  6,  7,  8,  10, 9,
                                                   11, 12, 13, 15, 14, 16, 17, 18, 20, 19};

// Groups 0 to 3 belong to the four players, so the menus take the next one.
constexpr int32_t kMenuGroup = 4;
struct MenuKey {
    int32_t scancode;
    PadButton button;
};
// Enter and space, the arrows, and escape.
constexpr std::array<MenuKey, 7> kMenuKeys = {{{40, PadButton::A},
                                               {44, PadButton::A},
                                               {80, PadButton::Left},
                                               {79, PadButton::Right},
                                               {82, PadButton::Up},
                                               {81, PadButton::Down},
                                               {41, PadButton::B}}};

// Runs of neighbouring scancodes are filled by loops, so the order inside each list decides the
// codes: "comma" stands at index 3 and gets 51 + 3 = 54. Each scancode has one name here, which
// rebindAction relies on when it searches from code to name.
std::map<std::string, int32_t> buildKeyNameTable() {
    std::map<std::string, int32_t> table;
    for (int32_t i = 0; i < 26; ++i)
        table[std::string(1, static_cast<char>('a' + i))] = 4 + i;
    // "1" gets 30 and "9" gets 38; zero follows nine in the codes, so it is set apart from the
    // loop.
    for (int32_t i = 1; i <= 9; ++i)
        table[std::to_string(i)] = 29 + i;
    table["0"] = 39;
    table["enter"] = 40;
    table["escape"] = 41;
    table["tab"] = 43;
    table["space"] = 44;
    const char* const punctuation[] = {"minus", "equals", "l_bracket", "r_bracket", "backslash"};
    for (int32_t i = 0; i < 5; ++i)
        table[punctuation[i]] = 45 + i;
    const char* const punctuation2[] = {"semicolon", "quote", "grave", "comma", "period", "slash"};
    for (int32_t i = 0; i < 6; ++i)
        table[punctuation2[i]] = 51 + i;
    table["capslock"] = 57;
    for (int32_t i = 1; i <= 9; ++i)
        table["f" + std::to_string(i)] = 57 + i;
    table["prntscrn"] = 70;
    table["scrllck"] = 71;
    table["pause"] = 72;
    const char* const navigation[] = {"insert", "home", "pageup", "deletefwd", "end", "pagedown"};
    for (int32_t i = 0; i < 6; ++i)
        table[navigation[i]] = 73 + i;
    table["right"] = 79;
    table["left"] = 80;
    table["down"] = 81;
    table["up"] = 82;
    const char* const keypad[] = {"np_numlock", "np_divide", "np_multi", "np_subst", "np_add", "np_enter"};
    for (int32_t i = 0; i < 6; ++i)
        table[keypad[i]] = 83 + i;
    // The keypad runs the same way: "np_1" is 89, "np_9" is 97 and zero comes after them.
    for (int32_t i = 1; i <= 9; ++i)
        table["np_" + std::to_string(i)] = 88 + i;
    table["np_0"] = 98;
    table["np_point"] = 99;
    table["pipe"] = 100;
    table["np_equals"] = 103;
    table["lctrl"] = 224;
    table["lshift"] = 225;
    table["lalt"] = 226;
    table["rctrl"] = 228;
    table["rshift"] = 229;
    table["ralt"] = 230;
    return table;
}

void toLower(std::string& text) {
    // tolower is undefined for negative values, which a plain char can hold for bytes outside
    // ASCII, hence the cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// An integer of the file that fits the field; anything else reads as the default -1.
int32_t readInt(const INIReader& reader, const char* name) {
    long value = reader.GetInteger(kGraphics, name, -1);
    // Where long has 64 bits, a value such as 5000000000 would otherwise be cut to a different
    // number. As -1 it makes readSections reject the graphics section.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return -1;
    return static_cast<int32_t>(value);
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

} // namespace

const std::map<std::string, int32_t>& keyNameTable() {
    // Built on the first call and shared by all lookups after it.
    static const std::map<std::string, int32_t> table = buildKeyNameTable();
    return table;
}

int32_t scancodeForKeyName(const std::string& name) {
    const auto& table = keyNameTable();
    // The match is exact and the table is in lower case, so names have to be lowered first, as
    // readSections does.
    auto found = table.find(name);
    if (found != table.end())
        return found->second;
    // The spellings of the file's own comment for the keypad's multiply and subtract keys.
    if (name == "np_multiply")
        return table.at("np_multi");
    if (name == "np_subtract")
        return table.at("np_subst");
    return -1;
}

DesktopConfig* DesktopConfig::instance() {
    static DesktopConfig config;
    return &config;
}

DesktopConfigLoadResult DesktopConfig::load() {
    // The folder is not made here: a missing file is only the first run.
    std::string path = userDataFolder() + "data/" + kFileName;
    INIReader reader(path);
    // A line the reader cannot take (no "=", a line longer than the reader's buffer, a broken
    // section header) is reported as the number of the first such line; every other line has been
    // read all the same. Those are kept and the rest defaulted, and the file as the user left it
    // is kept beside the rewritten one, as every damaged user file is: a later damage never
    // writes over the copy of an earlier one. A file that cannot be kept is not written over.
    bool mayRewrite = true;
    if (reader.ParseError() > 0) {
        const std::string reason = "line " + std::to_string(reader.ParseError()) +
                                   " and any other line without a setting were left out";
        std::string copy;
        mayRewrite = keepDamagedUserFile(kFileName, userFileInData, kDamagedCopyLimit, reason, &copy);
        if (!copy.empty())
            engine::engineLog("config.ini: %s; the file as it was is kept as %s.", reason.c_str(),
                              copy.c_str());
    }
    // A negative result means that the file could not be opened. Only the fields are set on this
    // path; save is not called, so no file appears until someone else saves.
    if (reader.ParseError() < 0) {
        DesktopConfigLoadResult result;
        result.fileRead = false;
        firstRun = true;
        mode = Fullscreen;
        width = 0;
        height = 0;
        bloom = vsync = hd = true;
        resetKeys();
        return result;
    }
    DesktopConfigLoadResult result = readSections(reader);
    // Writing back at once puts the settled values in the file: a valid section with width = 320
    // is rewritten with 640, and player keys that were absent appear with their defaults.
    if (mayRewrite)
        save();
    return result;
}

DesktopConfigLoadResult DesktopConfig::readSections(const INIReader& reader) {
    DesktopConfigLoadResult result;

    int32_t fileMode = readInt(reader, "mode");
    int32_t fileWidth = readInt(reader, "width");
    int32_t fileHeight = readInt(reader, "height");
    bool fileBloom = reader.GetBoolean(kGraphics, "bloom", true);
    bool fileVsync = reader.GetBoolean(kGraphics, "vsync", true);
    bool fileHd = reader.GetBoolean(kGraphics, "hd", true);
    // The three numbers stand or fall together. One that is absent, negative or too large for its
    // field sends the whole section to its defaults, the three switches included.
    result.graphicsValid =
        fileMode >= Fullscreen && fileMode <= CustomResolution && fileWidth >= 0 && fileHeight >= 0;
    if (result.graphicsValid) {
        mode = fileMode;
        // Each side is raised on its own: 1024 by 200 becomes 1024 by 360.
        width = std::max(fileWidth, 640);
        height = std::max(fileHeight, 360);
        bloom = fileBloom;
        vsync = fileVsync;
        hd = fileHd;
    } else {
        mode = Fullscreen;
        width = 0;
        height = 0;
        bloom = vsync = hd = true;
    }

    for (size_t player = 0; player < playerKeys.size(); ++player) {
        for (size_t key = 0; key < kDirectionNames.size(); ++key) {
            // Players count from 1 in the file and from 0 in the array, so player 0 with key 4 is
            // "player1_jump".
            std::string name = "player" + std::to_string(player + 1) + "_" + kDirectionNames[key];
            // Only an absent name takes the default. A word that is no key is kept as written and
            // shows up in keyboardValid.
            playerKeys[player][key] = reader.Get(kKeyboard, name, defaultPlayerKeys[player][key]);
            toLower(playerKeys[player][key]);
        }
    }
    backKey = reader.Get(kKeyboard, "back", kDefaultBackKey);
    toLower(backKey);
    restartKey = reader.Get(kKeyboard, "restart", kDefaultRestartKey);
    toLower(restartKey);
    // Unlike the graphics section, unknown keys do not reset anything here: the flag tells the
    // caller, and resetKeys restores the defaults.
    result.keyboardValid = keysAreKnown();
    return result;
}

bool DesktopConfig::save() {
    // Counts calls, including those that find the file up to date and those whose write fails.
    ++m_saveCount;
    // The file is replaced as a whole: a failed write leaves the player's settings as they were.
    const std::string text = fileText();
    // A file that holds the text already is left as it is: the start saves the configuration more
    // than once, and every write waits for the disk.
    std::ifstream current(userFilePath(kFileName, userFileInData), std::ios::binary);
    if (current) {
        const std::string held{std::istreambuf_iterator<char>(current), std::istreambuf_iterator<char>()};
        // After a read error the held text may be incomplete, so the file is written again instead
        // of being taken as equal.
        if (!current.bad() && held == text)
            return true;
    }
    return replaceUserFile(kFileName, userFileInData,
                           std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

std::string DesktopConfig::fileText() const {
    // The text depends on the fields alone, with no date or counter in it; otherwise save could
    // not compare it with the file byte for byte.
    std::string text;
    auto line = [&text](const std::string& content) { text += content + "\n"; };
    line("; QUILLOW desktop version configuration file ");
    line("");
    line("[graphics]");
    line("; 0 = fullscreen, 1 = windowed");
    line("mode = " + std::to_string(mode));
    line("width = " + std::to_string(width));
    line("height = " + std::to_string(height));
    line(std::string("bloom = ") + boolText(bloom));
    line(std::string("vsync = ") + boolText(vsync));
    line(std::string("hd = ") + boolText(hd));
    line("");
    line("[keyboard]");
    // These lines tell the user which words scancodeForKeyName accepts, so a key added to the
    // table belongs here too.
    line("; possible keys: a-z, 0-9, tab, lshift, lctrl, lalt, space, rshift, ralt, rctrl, enter, up, down, "
         "left, right");
    line(
        "; np_numlock, np_divide, np_multiply, np_subtract, np_add, np_enter, np_point, np_equals, np_[0-9]");
    line("; minus, equals, l_bracket, r_bracket, backslash, semicolon, quote, grave, comma, period, slash, "
         "capslock, f[1-9], prntscrn");
    line("; scrllck, pause, insert, home, pageup, end, pagedown, pipe, deletefwd");
    line("; NOTE: escape key is always bind to back");
    for (size_t player = 0; player < playerKeys.size(); ++player) {
        for (size_t key = 0; key < kDirectionNames.size(); ++key)
            line("player" + std::to_string(player + 1) + "_" + kDirectionNames[key] + " = " +
                 playerKeys[player][key]);
    }
    line("restart = " + restartKey);
    return text;
}

void DesktopConfig::resetKeys() {
    backKey = kDefaultBackKey;
    restartKey = kDefaultRestartKey;
    for (size_t player = 0; player < playerKeys.size(); ++player)
        for (size_t key = 0; key < playerKeys[player].size(); ++key)
            playerKeys[player][key] = defaultPlayerKeys[player][key];
}

bool DesktopConfig::keysAreKnown() const {
    // One unknown name is enough for false. Two actions that share a key are not looked for here;
    // kBindingOrder settles that case.
    for (const auto& keys : playerKeys)
        for (const std::string& name : keys)
            if (scancodeForKeyName(name) < 0)
                return false;
    return scancodeForKeyName(backKey) >= 0 && scancodeForKeyName(restartKey) >= 0;
}

std::string* DesktopConfig::keyField(int32_t action) {
    // The cast lets both overloads share one lookup. It is sound because this object is not const
    // here and the pointer leads to one of its own fields, or is null.
    return const_cast<std::string*>(static_cast<const DesktopConfig*>(this)->keyField(action));
}

const std::string* DesktopConfig::keyField(int32_t action) const {
    if (action == kRestartAction)
        return &restartKey;
    if (action < 1 || action > 20)
        return nullptr;
    // Action 8 gives player (8 - 1) / 5 = 1, the second one, and (8 - 1) % 5 = 2, which
    // kFieldOfAction maps to field 3, the right key.
    int32_t player = (action - 1) / 5;
    return &playerKeys[player][kFieldOfAction[(action - 1) % 5]];
}

std::string DesktopConfig::keyNameForAction(int32_t action) const {
    const std::string* field = keyField(action);
    // An action outside 1 to 21 reads as unmapped instead of failing.
    return field ? *field : unmappedKeyName;
}

bool DesktopConfig::keyCodeForAction(int32_t action, int32_t& scancode) const {
    const std::string* field = keyField(action);
    // On every false answer the scancode is left untouched, so callers must test the result before
    // using it.
    if (!field || *field == unmappedKeyName)
        return false;
    int32_t found = scancodeForKeyName(*field);
    if (found < 0)
        return false;
    scancode = found;
    return true;
}

bool DesktopConfig::setKeyForAction(int32_t action, const std::string& name, int32_t& group,
                                    PadButton& button) {
    // The name is stored without a check that it is a known key; rebindAction only passes names
    // taken from the table. For an action out of range nothing is written, neither the field nor
    // group and button.
    std::string* field = keyField(action);
    if (!field)
        return false;
    *field = name;
    if (action == kRestartAction) {
        // Restart has no player of its own and shares group 0 with the first player.
        group = 0;
        button = kRestartButton;
    } else {
        group = (action - 1) / 5;
        button = kButtonOfAction[(action - 1) % 5];
    }
    return true;
}

bool DesktopConfig::rebindAction(int32_t action, int32_t scancode) {
    std::string name;
    // The table maps names to scancodes, so the reverse lookup has to walk it.
    for (const auto& [keyName, keyScancode] : keyNameTable()) {
        if (keyScancode == scancode) {
            name = keyName;
            break;
        }
    }
    // A key without a name could not be written to the file, so it is refused before anything has
    // changed.
    if (name.empty())
        return false;
    int32_t oldScancode = 0;
    // The old scancode must be fetched first, since it is derived from the name that
    // setKeyForAction overwrites.
    bool hadKey = keyCodeForAction(action, oldScancode);
    int32_t group = 0;
    PadButton button = PadButton::Up;
    if (!setKeyForAction(action, name, group, button))
        return false;
    // Unbinding comes before binding: if the new key is the same as the old one, the opposite
    // order would remove the binding just made.
    if (hadKey)
        engine::unbindInputKey(oldScancode);
    engine::bindInputKey(scancode, group, engine::InputEvent::kController, engine::padCode(button));
    return true;
}

void DesktopConfig::bindPlayerKeys() const {
    // Covers actions 1 to 20. Restart is not in kBindingOrder, and actions with an unmapped or
    // unknown key are passed over.
    for (int32_t action : kBindingOrder) {
        int32_t scancode = 0;
        if (!keyCodeForAction(action, scancode))
            continue;
        int32_t player = (action - 1) / 5;
        engine::bindInputKey(scancode, player, engine::InputEvent::kController,
                             engine::padCode(kButtonOfAction[(action - 1) % 5]));
    }
}

void DesktopConfig::unbindAllActions() const {
    // Goes by the names held now, so it has to run before the fields are changed or reset;
    // afterwards the former keys could no longer be found. Restart is included.
    for (int32_t action = 1; action <= kRestartAction; ++action) {
        int32_t scancode = 0;
        if (keyCodeForAction(action, scancode))
            engine::unbindInputKey(scancode);
    }
}

void DesktopConfig::bindMenuKeys() {
    // These keys come from a fixed table, so the key names in config.ini have no influence on
    // which ones are bound.
    for (const MenuKey& key : kMenuKeys)
        engine::bindInputKey(key.scancode, kMenuGroup, engine::InputEvent::kController,
                             engine::padCode(key.button));
}

void DesktopConfig::unbindMenuKeys() {
    // Walks the same table as bindMenuKeys, so a key added there is released here as well.
    for (const MenuKey& key : kMenuKeys)
        engine::unbindInputKey(key.scancode);
}
