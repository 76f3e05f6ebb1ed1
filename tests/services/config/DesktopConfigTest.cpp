/*
 * Checks how the desktop settings travel between config.ini, a DesktopConfig object and the
 * engine's key bindings. A load parses the file, puts defaults where a section cannot be used,
 * copies a damaged file aside and saves the result, while a missing file gives the defaults and
 * writes nothing. Actions are numbered from 1 and hold key names, which become scancode bindings
 * when they are bound. The tests work on real files in a temporary tree and share the binding
 * table and the firstRun flag, so both are reset around them.
 */
#include "services/config/DesktopConfig.h"

#include "engine/core/input/InputEvent.h"
#include "engine/core/input/InputKeyBindings.h"
#include "services/user/ReplaceUserFile.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

using engine::InputEvent;

// firstRun is static and the bindings belong to the engine, so both outlive a config object. They
// are reset on both sides of a test, to start from a known state and to leave none behind for
// other tests in the process.
class DesktopConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        DesktopConfig::firstRun = false;
        unbindAll();
    }
    void TearDown() override {
        DesktopConfig::firstRun = false;
        unbindAll();
    }
    static void unbindAll() {
        for (int32_t key = 0; key < 256; ++key)
            engine::unbindInputKey(key);
    }

    // Identifies the file itself rather than its text: a file renamed over the path brings another
    // inode, an untouched one keeps it. 0 stands for a file that cannot be examined.
    static ino_t fileInode(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }
    std::string configPath() const { return tree.path("xdg/Quillow/data/config.ini"); }
    void writeConfig(const std::string& text) const { tree.write("xdg/Quillow/data/config.ini", text); }

    // The (group, kind, code) a scancode is bound to, as text; "-" when unbound.
    static std::string binding(int32_t scancode) {
        const engine::InputKeyBinding& bound = engine::inputKeyBindings()[scancode];
        if (bound.kind == InputEvent::kUnbound)
            return "-";
        // For example "0/1/2" is group 0, kind 1, code 2. Groups 0 to 3 are the players and 4 is
        // the menu.
        return std::to_string(bound.player) + "/" + std::to_string(bound.kind) + "/" +
               std::to_string(bound.code);
    }

    // The order of these three matters: the tree must exist before its path goes into the
    // environment, and the variable must be set before config is built. It is what keeps the tests
    // off the user's own configuration.
    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    DesktopConfig config;
};

// A section that is not valid is handled in two ways. Graphics fall back as a whole: without a
// mode line, width 800 and bloom = false are dropped too, giving 0 x 0 and true. Keyboard names
// stay as written in lower case, and the result merely reports them as not valid.
TEST_F(DesktopConfigTest, ReadsTheFileAsAPlayerWroteIt) {
    struct Case {
        const char* name;
        const char* text;
        int32_t mode, width, height;
        bool bloom, vsync, hd;
        bool keyboardValid, graphicsValid;
        // One key to look at after the load: action and expected name.
        int32_t action;
        const char* key;
    };
    // Numbers follow C notation: 0x500 is 1280 and 0600 is octal, 6 * 64 = 384. A word that is no
    // boolean, such as "maybe", leaves the default true. Valid windowed sizes below the smallest
    // are raised, so 0 x 0 becomes 640 x 360.
    const Case cases[] = {
        {"windowed 0 x 0 gets the smallest window", "[graphics]\nmode = 1\nwidth = 0\nheight = 0\n", 1, 640,
         360, true, true, true, true, true, 5, "space"},
        {"no mode line", "[graphics]\nwidth = 800\nheight = 600\nbloom = false\n", 0, 0, 0, true, true, true,
         true, false, 1, "up"},
        {"boolean words in any case",
         "[graphics]\nmode=0\nwidth=1920\nheight=1080\nbloom = NO\nvsync = maybe\nhd = Off\n", 0, 1920, 1080,
         false, true, false, true, true, 1, "up"},
        {"upper-case section, key and value names",
         "[GRAPHICS]\nMODE = 2\nWidth = 1024\nHEIGHT=768\n[Keyboard]\nPLAYER1_UP = W\n", 2, 1024, 768, true,
         true, true, true, true, 5, "w"},
        {"missing keyboard section keeps the default keys",
         "[graphics]\nmode = 1\nwidth = 1280\nheight = 720\n", 1, 1280, 720, true, true, true, true, true, 7,
         "a"},
        {"hexadecimal and octal numbers", "[graphics]\nmode = 0x1\nwidth = 0x500\nheight = 0600\n", 1, 1280,
         384, true, true, true, true, true, 21, "r"},
        {"mode out of range", "[graphics]\nmode = 3\nwidth = 800\nheight = 600\n", 0, 0, 0, true, true, true,
         true, false, 1, "up"},
        {"negative height", "[graphics]\nmode = 1\nwidth = 800\nheight = -1\nbloom = off\n", 0, 0, 0, true,
         true, true, true, false, 1, "up"},
        {"width beyond 32 bits", "[graphics]\nmode = 1\nwidth = 99999999999\nheight = 600\n", 0, 0, 0, true,
         true, true, true, false, 1, "up"},
        {"unknown key name is kept", "[keyboard]\nplayer2_jump = Backspace\n", 0, 0, 0, true, true, true,
         false, false, 6, "backspace"},
        {"keypad multiply and subtract in both spellings",
         "[keyboard]\nplayer1_jump = np_multiply\nplayer1_up = NP_SUBTRACT\nplayer2_up = "
         "np_multi\nplayer2_jump = np_subst\n",
         0, 0, 0, true, true, true, true, false, 1, "np_multiply"},
        {"a hand-written back key is read and checked", "[keyboard]\nback = F12\n", 0, 0, 0, true, true, true,
         false, false, 21, "r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig(c.text);
        // A new object for each row, so that a value expected as a default cannot come from the
        // row before.
        DesktopConfig loaded;
        DesktopConfigLoadResult result = loaded.load();
        EXPECT_TRUE(result.fileRead);
        EXPECT_FALSE(DesktopConfig::firstRun);
        EXPECT_EQ(result.keyboardValid, c.keyboardValid);
        EXPECT_EQ(result.graphicsValid, c.graphicsValid);
        EXPECT_EQ(loaded.mode, c.mode);
        EXPECT_EQ(loaded.width, c.width);
        EXPECT_EQ(loaded.height, c.height);
        EXPECT_EQ(loaded.bloom, c.bloom);
        EXPECT_EQ(loaded.vsync, c.vsync);
        EXPECT_EQ(loaded.hd, c.hd);
        EXPECT_EQ(loaded.keyNameForAction(c.action), c.key);
        // The file was rewritten from what was read.
        EXPECT_EQ(TempTree::read(configPath()), loaded.fileText());
    }
}

// A save replaces the file (a new file renamed over it) only when its text changes: a file that holds
// the configuration already stays the same file; a changed setting, or a file whose lines are out of
// date, is written.
TEST_F(DesktopConfigTest, ASaveOfTheTextTheFileHoldsWritesNothing) {
    // Gives 0 while there is no file, which the assertion after the first save uses to tell that
    // one was made.
    auto inode = [this] { return std::filesystem::exists(configPath()) ? fileInode(configPath()) : 0; };
    config.width = 1024;
    ASSERT_TRUE(config.save());
    const auto written = inode();
    ASSERT_NE(written, 0u);
    EXPECT_TRUE(config.save());
    EXPECT_EQ(inode(), written) << "saved again unchanged";

    DesktopConfig loaded;
    loaded.load();
    // Counts the save that load() asks for, even though it found the text unchanged and wrote
    // nothing. The inode check below is what shows that the file was left alone.
    EXPECT_EQ(loaded.saveCount(), 1u);
    EXPECT_EQ(inode(), written) << "read and rewritten unchanged";
    loaded.width = 1280;
    EXPECT_TRUE(loaded.save());
    const auto changed = inode();
    EXPECT_NE(changed, written) << "a setting changed";
    EXPECT_EQ(TempTree::read(configPath()), loaded.fileText());

    // Out of date lines (an older file without the keyboard section) are written anew on load.
    writeConfig("[graphics]\nmode = 1\nwidth = 800\nheight = 600\n");
    // Taken after writeConfig, which may itself change the inode; the comparison below is then
    // about the load alone.
    const auto old = inode();
    DesktopConfig again;
    again.load();
    EXPECT_NE(inode(), old);
    EXPECT_EQ(TempTree::read(configPath()), again.fileText());
}

// Both spellings of a keypad key must lead to one scancode: np_multiply and np_multi to 85,
// np_subtract and np_subst to 86. Actions 1 and 5 are player 1's jump and up, 6 and 10 the same
// for player 2.
TEST_F(DesktopConfigTest, KeypadNamesOfTheFilesCommentAreTheKeypadKeys) {
    writeConfig("[keyboard]\nplayer1_jump = np_multiply\nplayer1_up = np_subtract\nplayer2_jump = np_multi\n"
                "player2_up = np_subst\n");
    ASSERT_TRUE(config.load().keyboardValid);
    int32_t scancodes[4] = {};
    ASSERT_TRUE(config.keyCodeForAction(1, scancodes[0]));
    ASSERT_TRUE(config.keyCodeForAction(5, scancodes[1]));
    ASSERT_TRUE(config.keyCodeForAction(6, scancodes[2]));
    ASSERT_TRUE(config.keyCodeForAction(10, scancodes[3]));
    EXPECT_EQ(scancodes[0], 85);
    EXPECT_EQ(scancodes[1], 86);
    EXPECT_EQ(scancodes[2], 85);
    EXPECT_EQ(scancodes[3], 86);
}

// The object is changed before the load, so the checks show that the defaults are put back and not
// just left in place. Nothing may be saved either: the data folder must still be absent
// afterwards.
TEST_F(DesktopConfigTest, FileThatCannotBeReadGivesTheFirstRunDefaultsAndIsNotWritten) {
    struct Case {
        const char* name;
        const char* text; // null: no file
    };
    const Case cases[] = {{"missing file", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(tree.path("xdg"));
        if (c.text)
            writeConfig(c.text);
        // load() sets this flag when it finds no file, so it is cleared here to make the check
        // below speak for this row.
        DesktopConfig::firstRun = false;
        DesktopConfig loaded;
        loaded.mode = DesktopConfig::Windowed;
        // Within a player the slots are up, down, left, right, jump, which is not the order of the
        // action numbers. Slot 0 is up, action 5, whose default "space" is expected below.
        loaded.playerKeys[0][0] = "q";
        DesktopConfigLoadResult result = loaded.load();
        EXPECT_FALSE(result.fileRead);
        EXPECT_TRUE(result.keyboardValid);
        EXPECT_TRUE(result.graphicsValid);
        EXPECT_TRUE(DesktopConfig::firstRun);
        EXPECT_EQ(loaded.mode, DesktopConfig::Fullscreen);
        EXPECT_EQ(loaded.width, 0);
        EXPECT_EQ(loaded.height, 0);
        EXPECT_TRUE(loaded.bloom && loaded.vsync && loaded.hd);
        EXPECT_EQ(loaded.keyNameForAction(5), "space");
        EXPECT_EQ(loaded.saveCount(), 0u);
        if (c.text)
            EXPECT_EQ(TempTree::read(configPath()), c.text);
        else
            EXPECT_FALSE(std::filesystem::exists(tree.path("xdg/Quillow/data")));
    }
}

// Damage costs just the lines it touches. With the [graphics header broken, mode = 1 belongs to no
// section and the mode stays Fullscreen, while the intact [keyboard] section still gives jump its
// "w". An overlong comment is damage as well, though the settings after it are read.
TEST_F(DesktopConfigTest, LinesThatCannotBeReadAreLeftOutAndTheFileIsKeptAsACopy) {
    struct Case {
        const char* name;
        std::string text;
        int32_t mode; // of the lines that were read
        const char* jump;
    };
    const Case cases[] = {
        // The lines after a broken section header belong to no section the game reads.
        {"broken section header", "[graphics\nmode = 1\nwidth = 800\n[keyboard]\nplayer1_jump = w\n",
         DesktopConfig::Fullscreen, "w"},
        {"line without \"=\"",
         "[graphics]\nmode = 1\nwidth = 800\nheight = 600\nwords\n[keyboard]\nplayer1_jump = w\n",
         DesktopConfig::Windowed, "w"},
        {"comment longer than a line",
         "[graphics]\n;" + std::string(400, '-') + "\nmode = 1\nwidth = 800\nheight = 600\n",
         DesktopConfig::Windowed, "up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the copies of the row before, so that this row's copy gets number 1 again.
        std::filesystem::remove_all(tree.path("xdg"));
        writeConfig(c.text);
        DesktopConfig loaded;
        DesktopConfigLoadResult result = loaded.load();
        EXPECT_TRUE(result.fileRead);
        EXPECT_FALSE(DesktopConfig::firstRun);
        EXPECT_EQ(loaded.mode, c.mode);
        EXPECT_EQ(loaded.playerKeys[0][4], c.jump);
        EXPECT_EQ(loaded.saveCount(), 1u);
        EXPECT_EQ(TempTree::read(configPath()), loaded.fileText());
        // The copy holds the player's text unchanged, including the lines that the rewritten file
        // no longer has.
        EXPECT_EQ(TempTree::read(configPath() + ".damaged-1"), c.text);
    }
}

// The copy takes the next free number instead of replacing an earlier one, so the text of the
// first damage survives the second.
TEST_F(DesktopConfigTest, ASecondDamageKeepsTheCopyOfTheFirst) {
    const std::string first = "[graphics]\nmode = 1\nwidth = 800\nheight = 600\nfirst words\n";
    const std::string second = "[graphics\nmode = 0\nsecond words\n";
    writeConfig(first);
    DesktopConfig().load();
    writeConfig(second);
    DesktopConfig again;
    again.load();
    EXPECT_EQ(TempTree::read(configPath() + ".damaged-1"), first);
    EXPECT_EQ(TempTree::read(configPath() + ".damaged-2"), second);
    EXPECT_EQ(TempTree::read(configPath()), again.fileText());
}

TEST_F(DesktopConfigTest, RewrittenFileMatchesTheGoldenFile) {
    // Upper-case names, an unknown key, the keypad names of the comment, a shared key, a hand-written
    // back key and a key outside the file's layout.
    writeConfig("; my settings\r\n[Graphics]\r\nmode = 1\r\nwidth = 1600\r\nheight = 900\r\nbloom = NO\r\n"
                "vsync = 1\r\nhd = off\r\n\r\n[keyboard]\r\nplayer1_up = SPACE\r\nplayer1_jump = Up\r\n"
                "player2_up = np_multiply\r\nplayer2_down = hash\r\nplayer3_left = x\r\nplayer3_right = x\r\n"
                "back = backspace\r\nunknown_action = q\r\nrestart = F5\r\n");
    config.load();
    // The golden text must not be empty, or an empty rewritten file would pass the comparison.
    std::string expected = TempTree::read(std::string(QUILLOW_GOLDEN) + "/config/rewritten.ini");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(TempTree::read(configPath()), expected);
}

TEST_F(DesktopConfigTest, SavingMakesTheDataFolderAndFailsWhereNothingCanBeWritten) {
    EXPECT_FALSE(std::filesystem::exists(tree.path("xdg/Quillow/data")));
    EXPECT_TRUE(config.save());
    EXPECT_EQ(TempTree::read(configPath()), config.fileText());

    // "data" is a file: the configuration cannot be written there.
    std::filesystem::remove_all(tree.path("xdg/Quillow/data"));
    // A plain file in the folder's place makes the write fail whatever rights the test runs with,
    // where a read-only folder would not stop a privileged user.
    tree.write("xdg/Quillow/data", "a file");
    EXPECT_FALSE(config.save());
    // A failed save is counted too: one that worked and one that did not make 2.
    EXPECT_EQ(config.saveCount(), 2u);
}

TEST_F(DesktopConfigTest, AWriteThatFailsPartWayLeavesTheSettingsAsTheyWere) {
    writeConfig("[graphics]\nmode = 1\nwidth = 1600\nheight = 900\n");
    // Takes ten bytes while more than ten are asked for and then fails. A writer that comes back
    // with the rest of 25 bytes gets 10, 10 and then an error for the last 5, so part of the new
    // file exists when the save gives up.
    setReplaceUserFileWrite([](int, const void*, size_t count) -> ssize_t {
        return count > 10 ? 10 : -1; // ten bytes, then a full disk
    });
    config.mode = 0;
    EXPECT_FALSE(config.save());
    // The replacement is not tied to this fixture and would break later saves in the process. The
    // check above is an EXPECT, which carries on after a failure, so this line is reached.
    setReplaceUserFileWrite(nullptr);
    // The new text goes to the .tmp file and takes the real name only once complete, so a failure
    // halfway leaves the old text whole and must also remove the partial file.
    EXPECT_EQ(TempTree::read(configPath()), "[graphics]\nmode = 1\nwidth = 1600\nheight = 900\n");
    EXPECT_FALSE(std::filesystem::exists(configPath() + ".tmp"));
}

TEST_F(DesktopConfigTest, ActionNumbersOutsideTheTableHaveNoKey) {
    using engine::PadButton;
    // Values that no row below expects for a group or that differ from its buttons: a refused
    // action has to leave both outputs as they were.
    int32_t group = -1;
    PadButton button = PadButton::Back;
    for (int32_t action : {0, 22, -1}) {
        EXPECT_EQ(config.keyNameForAction(action), "unmapped") << action;
        EXPECT_FALSE(config.setKeyForAction(action, "q", group, button)) << action;
    }
    EXPECT_EQ(group, -1);
    EXPECT_EQ(button, PadButton::Back);
    struct Case {
        int32_t action;
        int32_t group;
        PadButton button;
    };
    // Jump, left, right, down, up of players 1 and 4, and restart.
    const Case cases[] = {{1, 0, PadButton::A},    {2, 0, PadButton::Left}, {3, 0, PadButton::Right},
                          {4, 0, PadButton::Down}, {5, 0, PadButton::Up},   {16, 3, PadButton::A},
                          {20, 3, PadButton::Up},  {21, 0, PadButton::X}};
    for (const Case& c : cases) {
        ASSERT_TRUE(config.setKeyForAction(c.action, "q", group, button)) << c.action;
        EXPECT_EQ(group, c.group) << c.action;
        EXPECT_EQ(button, c.button) << c.action;
        EXPECT_EQ(config.keyNameForAction(c.action), "q");
    }
}

// A scancode holds one binding, so when two actions share a key the one bound later replaces the
// other. Right is bound before left, so x ends as player 1's left; player 2 is bound after player
// 1, so a ends as player 2's left.
TEST_F(DesktopConfigTest, LaterActionOwnsASharedKey) {
    config.playerKeys[0][2] = "x"; // player 1 left (action 2)
    config.playerKeys[0][3] = "x"; // player 1 right (action 3): bound first
    config.playerKeys[0][4] = "a"; // player 1 jump (action 1), shared with player 2 left (action 7)
    // A name that is not in the key table and the name for no key are both skipped, leaving the
    // default keys of these two actions unbound.
    config.playerKeys[3][0] = "nokey";
    config.playerKeys[3][1] = unmappedKeyName;
    config.bindPlayerKeys();
    const int32_t x = 27, a = 4;
    // The last number is the code: 0 up, 1 down, 2 left, 3 right, 4 jump.
    EXPECT_EQ(binding(x), "0/1/2");
    EXPECT_EQ(binding(a), "1/1/2");
    EXPECT_EQ(binding(82), "-"); // player 1's old jump key
    EXPECT_EQ(binding(44), "0/1/0");
    EXPECT_EQ(binding(26), "1/1/4"); // w: player 2 jump
    EXPECT_EQ(binding(12), "3/1/4"); // i: player 4 jump
    EXPECT_EQ(binding(14), "-");     // k: player 4 down is unmapped
    EXPECT_EQ(binding(37), "-");     // 8: player 4 up is no key name
    EXPECT_EQ(binding(21), "-");     // r: restart is bound by the game scene
    config.unbindAllActions();
    // Goes through the whole table rather than the default keys, so that a binding left on x or
    // another changed key is found.
    for (int32_t key = 0; key < 256; ++key)
        EXPECT_EQ(binding(key), "-") << key;
}

// The menu has group 4, apart from players 0 to 3, and its keys do not depend on the
// configuration. Scancodes 40 and 44 both give code 4. 44 is also a default player key, so menu
// and player bindings cannot both hold it at once.
TEST_F(DesktopConfigTest, MenuKeysAreFixed) {
    DesktopConfig::bindMenuKeys();
    EXPECT_EQ(binding(40), "4/1/4");
    EXPECT_EQ(binding(44), "4/1/4");
    EXPECT_EQ(binding(82), "4/1/0");
    EXPECT_EQ(binding(81), "4/1/1");
    EXPECT_EQ(binding(80), "4/1/2");
    EXPECT_EQ(binding(79), "4/1/3");
    EXPECT_EQ(binding(41), "4/1/5");
    DesktopConfig::unbindMenuKeys();
    for (int32_t key : {40, 44, 82, 81, 80, 79, 41})
        EXPECT_EQ(binding(key), "-") << key;
}

TEST_F(DesktopConfigTest, RebindingMovesTheActionsBindingToAKnownKey) {
    config.bindPlayerKeys();
    // F10 and backspace have no key name: nothing changes.
    for (int32_t scancode : {67, 42, 0, 255}) {
        EXPECT_FALSE(config.rebindAction(1, scancode)) << scancode;
        EXPECT_EQ(config.keyNameForAction(1), "up");
        EXPECT_EQ(binding(82), "0/1/4");
        EXPECT_EQ(binding(scancode), "-");
    }
    // Scancode 20 is a known key, as the next step shows, so it is the action number 22 that
    // causes the refusal.
    EXPECT_FALSE(config.rebindAction(22, 20));
    EXPECT_EQ(binding(20), "-");

    ASSERT_TRUE(config.rebindAction(1, 20)); // q
    EXPECT_EQ(config.keyNameForAction(1), "q");
    // The old key is released as the new one is bound; otherwise both would make player 1 jump.
    EXPECT_EQ(binding(82), "-");
    EXPECT_EQ(binding(20), "0/1/4");

    // A key another action uses: that action keeps its name, the binding goes to the rebound one.
    ASSERT_TRUE(config.rebindAction(1, 4)); // a, player 2 left
    // Names and bindings now disagree on purpose: action 7 still says "a", but pressing it makes
    // player 1 jump. By the rule for shared keys, a later bindPlayerKeys() would give the key back
    // to action 7.
    EXPECT_EQ(config.keyNameForAction(7), "a");
    EXPECT_EQ(binding(4), "0/1/4");
    EXPECT_EQ(binding(20), "-");

    // The keypad keys are stored under the names the key table gives them.
    ASSERT_TRUE(config.rebindAction(21, 85));
    // Scancode 85 has two accepted spellings in the file, and this is the one used when the name
    // is looked up from the key.
    EXPECT_EQ(config.keyNameForAction(21), "np_multi");
    // bindPlayerKeys() leaves restart unbound, but rebinding it does bind the new key, with code 6
    // in group 0.
    EXPECT_EQ(binding(85), "0/1/6");
}

} // namespace
