/*
 * Checks how the editor's level slots are named, listed, recognised as the player's own and
 * reopened. The name and ownership tests work on slots built in memory, while the fixture tests
 * write an index and slot files into a temporary data folder and read them back through
 * editorLevelSlots(). The index instance outlives a single test, so its cached content has to be
 * forgotten whenever the folder or the index file changes. Slots from that list then go to
 * findOwnEditorSlot(), which yields both the chosen slot and its file's bytes.
 */
#include "tests/support/TempTree.h"

#include "engine/core/files/FileUtils.h"
#include "menus/result/EditorLevels.h"
#include "online/content/CommunityProgress.h"
#include "online/service/OnlineLevel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Only levelName is set; the other fields keep their defaults, so these slots suit name checks but
// not lookups by short id.
std::vector<EditorLevelSlot> slotsNamed(std::initializer_list<const char*> names) {
    std::vector<EditorLevelSlot> slots;
    for (const char* name : names) {
        EditorLevelSlot slot;
        slot.levelName = name;
        slots.push_back(slot);
    }
    return slots;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which gives one per
// character: C3 A9 counts 1, and so does E2 98 85. The input must be valid UTF-8.
size_t utf8Characters(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text) {
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

struct CopyNameCase {
    const char* name;
    std::vector<EditorLevelSlot> slots;
    const char* expected;
};

// The user data folder in a temporary tree ($XDG_DATA_HOME), its index and slot files written by
// each test.
class EditorSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        // hadValue keeps an unset variable apart from one set to an empty string, so that TearDown
        // can restore either.
        const char* old = std::getenv("XDG_DATA_HOME");
        saved = old ? old : "";
        hadValue = old != nullptr;
        setenv("XDG_DATA_HOME", tree.root.c_str(), 1);
        // Both resets come after the variable has changed, so that nothing held from the previous
        // folder serves this test.
        engine::FileUtils::purgeFileUtils();
        EditorLevelIndex::instance().forget();
    }
    void TearDown() override {
        if (hadValue)
            setenv("XDG_DATA_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        engine::FileUtils::purgeFileUtils();
        EditorLevelIndex::instance().forget();
    }
    // The name is relative to the data folder. A file written after the index has been read shows
    // up in the list only after forget().
    void writeData(const std::string& name, const std::string& bytes) {
        tree.write("Quillow/data/" + name, bytes);
    }

    TempTree tree;
    std::string saved;
    bool hadValue = false;
};

} // namespace

// The copy's name: at most 10 characters of the name, cut on a character boundary, a " n" suffix
// inside those 10 when a slot already has the cut name, then "(COPY)".
TEST(EditorLevelNames, CopyNamesStayWithinSixteenCharactersAndNeverCollide) {
    const CopyNameCase cases[] = {
        {"Abc", {}, "Abc(COPY)"},
        {"Seventeen letters", {}, "Seventeen (COPY)"},
        {"Abc", slotsNamed({"Abc"}), "Abc 2(COPY)"},
        {"Abc", slotsNamed({"Abc", "Abc 2"}), "Abc 3(COPY)"},
        // Cut first: the suffix takes the place of the name's last characters.
        {"Long level name", slotsNamed({"Long level"}), "Long lev 2(COPY)"},
        {"Long level name", slotsNamed({"Long level", "Long lev 2"}), "Long lev 3(COPY)"},
        // Ten two-byte characters and more: cut after the tenth, never inside one.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         {},
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9(COPY)"},
        {"\xE2\x98\x85 Sterne am Himmel", slotsNamed({"\xE2\x98\x85 Sterne a"}),
         "\xE2\x98\x85 Sterne 2(COPY)"},
    };
    // Worked example: the star, a space, "Sterne", a space and "a" make ten characters. That name
    // is taken, so eight characters stay and " 2" fills the ten again.
    for (const CopyNameCase& c : cases) {
        const std::string copy = copyLevelName(c.name, c.slots);
        EXPECT_EQ(copy, c.expected) << c.name;
        // Ten characters plus the six of "(COPY)" make 16. The limit is in characters, not bytes:
        // the accented case is 26 bytes long.
        EXPECT_LE(utf8Characters(copy), 16u) << c.name;
        // Made unique after the cut: the base never names an existing slot.
        const std::string base = copy.substr(0, copy.size() - 6);
        // The 6 taken off above is the length of "(COPY)", leaving the cut name with its number,
        // if it has one.
        for (const EditorLevelSlot& slot : c.slots)
            EXPECT_NE(base, slot.levelName) << c.name;
    }
}

TEST_F(EditorSlotsTest, ReadsEverySlotAndSurvivesADamagedDocument) {
    writeData(
        "editor_levels.xml",
        "<editor_levels>"
        "<level device_level_id=\"3\" short_id=\"abcde\" game_mode=\"1\" level_id=\"7\" time_of_day=\"2\""
        " level_name=\"Mine\" time_stamp=\"2024-05-06 / 07:08\" background_layer_change_count=\"4\""
        " test_level_count=\"5\" create_undo_count=\"6\" auto_thumbnails=\"0\" pub_rc=\"1\" "
        "file=\"slot3.dat\""
        " image=\"slot3.jpg\"/>"
        "<level level_name=\"Bare\"/>"
        "</editor_levels>");
    const auto slots = editorLevelSlots();
    // Fatal on a mismatch, because the lines below index both slots.
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].deviceLevelId, 3);
    EXPECT_EQ(slots[0].shortId, "abcde");
    EXPECT_EQ(slots[0].gameMode, GameMode::Multiplayer);
    EXPECT_EQ(slots[0].levelId, 7);
    EXPECT_EQ(slots[0].timeOfDay, TimeOfDay::Dusk);
    EXPECT_EQ(slots[0].backgroundLayerChangeCount, 4);
    EXPECT_EQ(slots[0].testLevelCount, 5);
    EXPECT_EQ(slots[0].createUndoCount, 6);
    EXPECT_FALSE(slots[0].autoThumbnails);
    EXPECT_EQ(slots[0].publishFlags, 1);
    EXPECT_EQ(slots[0].file, "slot3.dat");
    EXPECT_EQ(slots[0].image, "slot3.jpg");
    // Slots keep the document's order, and an attribute the element lacks leaves its field empty.
    EXPECT_EQ(slots[1].levelName, "Bare");
    EXPECT_TRUE(slots[1].shortId.empty());

    // A damaged index without slot files lists nothing.
    EditorLevelIndex::instance().forget();
    writeData("editor_levels.xml", "<editor_levels><level");
    EXPECT_TRUE(editorLevelSlots().empty());
}

TEST(EditorLevelIndex, OwnLevelNeedsASlotWithItsShortIdPublishedFromHere) {
    // The first slot keeps an empty short id, which matters for the last check.
    std::vector<EditorLevelSlot> slots(2);
    slots[1].shortId = "abcde";
    CommunityProgress progress;
    OnlineLevel record;
    record.shortId = "abcde";
    EXPECT_FALSE(isOwnEditorLevel(record, slots, progress)) << "in a slot, but not published from here";
    // The record carries nothing but its short id, so that alone must link it to the published
    // entry.
    progress.markLevelPublished("1001", "abcde");
    EXPECT_TRUE(isOwnEditorLevel(record, slots, progress));
    record.shortId = "zzzzz";
    progress.markLevelPublished("1002", "zzzzz");
    EXPECT_FALSE(isOwnEditorLevel(record, slots, progress)) << "published, but in no slot";
    // An empty short id equals that of the first slot, yet must not count as a match.
    record.shortId.clear();
    EXPECT_FALSE(isOwnEditorLevel(record, slots, progress));
}

// The own slot reopened: every matching slot is tried, the last one whose file opens is the one
// taken (once), slots with unsafe file names or no device level id are passed over.
TEST_F(EditorSlotsTest, ReopensTheLastMatchingSlotWhoseFileOpens) {
    writeData("editor_levels.xml",
              "<editor_levels>"
              "<level device_level_id=\"1\" short_id=\"abcde\" file=\"first.dat\"/>"
              "<level device_level_id=\"2\" short_id=\"abcde\" file=\"second.dat\" image=\"gone.jpg\"/>"
              "<level device_level_id=\"3\" short_id=\"abcde\" file=\"missing.dat\"/>"
              "<level device_level_id=\"4\" short_id=\"abcde\" file=\"../outside.dat\"/>"
              "<level device_level_id=\"0\" short_id=\"abcde\" file=\"zero.dat\"/>"
              "<level device_level_id=\"5\" short_id=\"other\" file=\"other.dat\"/>"
              "</editor_levels>");
    writeData("first.dat", "first bytes");
    writeData("second.dat", "second bytes");
    // This file exists, so the slot is passed over for its device level id of 0 and not for want
    // of a file.
    writeData("zero.dat", "zero bytes");
    writeData("other.dat", "other bytes");
    // "../outside.dat" leads from the data folder to exactly this file, so it could be opened; the
    // name itself must rule the slot out.
    tree.write("Quillow/outside.dat", "outside bytes");

    // Held in a variable so that the list is still alive when the returned slot is read below.
    const std::vector<EditorLevelSlot> slots = editorLevelSlots();
    ASSERT_EQ(slots.size(), 6u);
    std::string bytes;
    const EditorLevelSlot* slot = findOwnEditorSlot("abcde", slots, bytes);
    ASSERT_NE(slot, nullptr);
    // Slot 1 opens as well but gives way to the later slot 2, whose missing image does not matter.
    // Its bytes replace those of the first file instead of following them.
    EXPECT_EQ(slot->deviceLevelId, 2);
    EXPECT_EQ(bytes, "second bytes");

    // Emptied first, so that the check below shows a search without a match leaves no bytes
    // behind.
    bytes.clear();
    EXPECT_EQ(findOwnEditorSlot("nobody", slots, bytes), nullptr);
    EXPECT_TRUE(bytes.empty());
}

TEST_F(EditorSlotsTest, NoSlotOpensWhenEveryFileIsGoneOrUnsafe) {
    // Three ways to fail: a file that is not there, an absolute path, and no file attribute.
    writeData("editor_levels.xml", "<editor_levels>"
                                   "<level device_level_id=\"1\" short_id=\"abcde\" file=\"gone.dat\"/>"
                                   "<level device_level_id=\"2\" short_id=\"abcde\" file=\"/etc/passwd\"/>"
                                   "<level device_level_id=\"3\" short_id=\"abcde\"/>"
                                   "</editor_levels>");
    std::string bytes;
    EXPECT_EQ(findOwnEditorSlot("abcde", editorLevelSlots(), bytes), nullptr);
}

TEST_F(EditorSlotsTest, AMissingIndexHasNoSlots) {
    // SetUp points at a fresh folder and nothing is written to it, so an absent index gives an
    // empty list, just as a damaged one does.
    EXPECT_TRUE(editorLevelSlots().empty());
}
