#include "editor/model/EditorStorage.h"
#include "editor/model/EditorController.h"
#include "engine/core/files/FileUtils.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "online/content/OnlineContent.h"
#include "play/screens/SceneRouter.h"
#include "services/bytes/ByteBuffer.h"
#include "services/levels/EditorLevelIndex.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"
#include "services/util/TextFormat.h"
#include "tests/support/NestedText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"
#include "tests/support/WithoutOverrides.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kFixtures = std::string(QUILLOW_FIXTURES) + "/editor/";

// A user folder of its own ($XDG_DATA_HOME) and a world whose level container holds the current
// slot; the index is read again from the folder at the first access.
class EditorStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::purgeFileUtils();
        EditorLevelIndex::instance().forget();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->makeCurrent();
    }
    void TearDown() override {
        setReplaceUserFileWrite(nullptr);
        world.reset();
        EditorLevelIndex::instance().forget();
        engine::FileUtils::purgeFileUtils();
    }
    std::string data(const std::string& name) const { return tree.path("xdg/Quillow/data/" + name); }
    void writeData(const std::string& name, const std::string& bytes) {
        tree.write("xdg/Quillow/data/" + name, bytes);
    }
    void useIndex(const std::string& fixture) {
        writeData("editor_levels.xml", TempTree::read(kFixtures + "index/" + fixture));
        EditorLevelIndex::instance().forget();
    }
    std::string indexText() const { return TempTree::read(data("editor_levels.xml")); }
    bool exists(const std::string& path) const { return std::filesystem::exists(path); }
    static std::string level() { return TempTree::read(kFixtures + "basic.dat"); }

    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
};

// Fails every write of a temporary file after its first few bytes.
ssize_t writeHalf(int descriptor, const void* bytes, size_t count) {
    const ssize_t written = ::write(descriptor, bytes, count < 8 ? count : 8);
    if (written >= 0 && static_cast<size_t>(written) < count) {
        errno = ENOSPC;
        return -1;
    }
    return written;
}

// Counts the changes of screen to the editor; makes no scene.
class EditorCountingRouter : public StillSceneRouter {
public:
    engine::Scene* goToEditor(World*, std::optional<EditorOpening>, bool) override {
        ++editorOpenings;
        return nullptr;
    }
    int editorOpenings = 0;
};

} // namespace

TEST_F(EditorStorageTest, FirstUseCreatesAnEmptyIndex) {
    ASSERT_NE(editorLevelsDocument().levels(), nullptr);
    EXPECT_EQ(indexText().rfind("<editor_levels/>", 0), 0u) << indexText();
}

// Searches and names over the fixture indexes: the continue element counts for names, never for slots.
TEST_F(EditorStorageTest, FreeSlotsAndNamesLookAtEveryElement) {
    useIndex("two-slots-continue.xml");
    EditorLevelIndex& index = editorLevelsDocument();
    EXPECT_EQ(index.freeSlotNumber(), 2);
    EXPECT_EQ(defaultNewLevelName(), "MY LEVEL 2");
    EXPECT_EQ(uniqueLevelName("Hill"), "Hill");
    EXPECT_TRUE(hasSavedEditorLevels());
    EXPECT_EQ(EditorLevelIndex::slotNumber(index.continueElement()), 0);
    EXPECT_STREQ(index.continueElement()->first_attribute("mapped_device_level_id")->value(), "3");

    useIndex("with-user-groups.xml");
    EXPECT_EQ(editorLevelsDocument().freeSlotNumber(), 2);
    EXPECT_EQ(editorLevelsDocument().continueElement(), nullptr);
    markSlotLoadFinished(1);
    EditorLevelIndex::instance().forget();
    XmlNode* groups = editorLevelsDocument().topElement("user_groups");
    ASSERT_NE(groups, nullptr) << indexText();
    EXPECT_NE(groups->first_node("group"), nullptr);
}

// Values typed or downloaded are attribute text, whatever they hold.
TEST_F(EditorStorageTest, AHostileLevelNameRoundTripsAsText) {
    const std::string name = "\" file=\"../x";
    EditorLevelIndex& index = editorLevelsDocument();
    XmlNode* element = index.makeLevelElement();
    index.setAttribute(element, "device_level_id", "5");
    index.setAttribute(element, "level_name", name);
    index.levels()->append_node(element);
    ASSERT_TRUE(index.write());
    EditorLevelIndex::instance().forget();
    const std::vector<EditorLevelSlot> slots = editorLevelSlots();
    ASSERT_EQ(slots.size(), 1u) << indexText();
    EXPECT_EQ(slots[0].levelName, name);
    EXPECT_EQ(slots[0].file, "");
}

// A write cut short leaves the index as it was on disk; the in-memory change reaches the disk with
// the next write that succeeds.
TEST_F(EditorStorageTest, AFailedWriteLeavesTheOldIndexReadable) {
    useIndex("two-slots-continue.xml");
    const std::string before = indexText();
    setReplaceUserFileWrite(writeHalf);
    markSlotLoadStarted(1);
    EXPECT_EQ(indexText(), before);
    setReplaceUserFileWrite(nullptr);
    EditorLevelIndex::instance().forget();
    EXPECT_EQ(editorLevelSlots().size(), 3u);
    EXPECT_TRUE(slotLastLoadSucceeded(1));
}

// A damaged index that cannot be kept aside yet is never written over: the rebuilt index lives in
// memory, and the first write once the copy can be made stores it, whichever write comes first.
TEST_F(EditorStorageTest, ADamagedIndexThatCannotBeKeptIsNotWrittenOver) {
    struct Case {
        const char* name;
        void (*firstWrite)();
        bool loadStarted;
    };
    const Case cases[] = {
        {"a load flag", [] { markSlotLoadStarted(2); }, true},
        {"an autosave's index", [] { EXPECT_TRUE(editorLevelsDocument().writeFlushingLater()); }, false},
    };
    writeData("editor_save_2.dat", level());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(data("editor_levels.xml.damaged-1"));
        writeData("editor_levels.xml", "<broken");
        EditorLevelIndex::instance().forget();
        std::filesystem::permissions(data(""),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        {
            WithoutOverrides asAPlayer;
            ASSERT_EQ(editorLevelSlots().size(), 2u);
            EXPECT_FALSE(editorLevelsDocument().write());
        }
        std::filesystem::permissions(data(""), std::filesystem::perms::owner_all);
        EXPECT_EQ(indexText(), "<broken");
        c.firstWrite();
        EXPECT_EQ(TempTree::read(data("editor_levels.xml.damaged-1")), "<broken");
        EditorLevelIndex::instance().forget();
        EXPECT_EQ(editorLevelSlots().size(), 2u);
        EXPECT_EQ(slotLastLoadSucceeded(2), !c.loadStarted);
    }
}

// An index larger than any user file the game reads is not read: it is set aside as it is (moved,
// not copied) and the slots are listed again from the slot files.
TEST_F(EditorStorageTest, AnIndexTooLargeToBeOursIsSetAsideWhole) {
    writeData("editor_levels.xml", "<editor_levels>");
    std::filesystem::resize_file(data("editor_levels.xml"), uint64_t{userFileSizeLimit} + 1);
    writeData("editor_save_3.dat", level());
    // The slot's element, and the continue element that names it as the level saved last.
    std::vector<int32_t> listed;
    for (const EditorLevelSlot& slot : editorLevelSlots())
        listed.push_back(slot.deviceLevelId);
    EXPECT_EQ(listed, (std::vector<int32_t>{3, 0})) << indexText();
    ASSERT_TRUE(exists(data("editor_levels.xml.damaged-1")));
    EXPECT_EQ(std::filesystem::file_size(data("editor_levels.xml.damaged-1")),
              uint64_t{userFileSizeLimit} + 1);
    EXPECT_LT(std::filesystem::file_size(data("editor_levels.xml")), 4096u);
}

// Deleting derives the file names from the slot number: a stored "file" naming another place
// deletes nothing there.
TEST_F(EditorStorageTest, DeletingNeverFollowsStoredNames) {
    useIndex("hostile.xml");
    const std::string outside = tree.write("xdg/Quillow/x", "keep");
    tree.write("xdg/y.jpg", "keep");
    writeData("editor_save_4.dat", level());
    EXPECT_EQ(deleteEditorLevelSlot(4), 0);
    EXPECT_TRUE(exists(outside));
    EXPECT_TRUE(exists(tree.path("xdg/y.jpg")));
    EXPECT_FALSE(exists(data("editor_save_4.dat")));
}

TEST_F(EditorStorageTest, DeleteResultsAndTheContinueElement) {
    EXPECT_EQ(deleteEditorLevelSlot(0), 1);
    EXPECT_EQ(deleteEditorLevelSlot(1), 1001);
    useIndex("two-slots-continue.xml");
    const std::string before = indexText();
    EXPECT_EQ(deleteEditorLevelSlot(2), 6000);
    EXPECT_EQ(indexText(), before);
    EXPECT_EQ(deleteEditorLevelSlot(3), 0);
    XmlNode* continued = editorLevelsDocument().continueElement();
    ASSERT_NE(continued, nullptr);
    EXPECT_STREQ(continued->first_attribute("mapped_device_level_id")->value(), "1");
    EXPECT_EQ(deleteEditorLevelSlot(1), 0);
    EXPECT_EQ(editorLevelsDocument().continueElement(), nullptr);
}

TEST_F(EditorStorageTest, LoadFlagsAndRestorePoints) {
    useIndex("unfinished-load.xml");
    EXPECT_FALSE(slotLastLoadSucceeded(1));
    EXPECT_TRUE(slotLastLoadSucceeded(2)) << "no element";
    world->m_level->slotNumber = 1;
    EXPECT_TRUE(restorePointExists()) << "the stamp counts without the file";
    const int32_t age = restorePointAgeHours();
    EXPECT_GT(age, 24);

    useIndex("rp-ts-without-file.xml");
    world->m_level->slotNumber = 2;
    EXPECT_TRUE(restorePointExists());
    EXPECT_EQ(restorePointAgeHours(), -1) << "an empty stamp";
    world->m_level->slotNumber = 0;
    EXPECT_FALSE(restorePointExists());
    EXPECT_EQ(restorePointAgeHours(), 0);
}

TEST_F(EditorStorageTest, RestorePointAgeInWholeHours) {
    const std::time_t now = std::time(nullptr);
    struct Case {
        int64_t secondsAgo;
        int32_t hours;
    };
    for (const Case c : {Case{30 * 60, 0}, Case{61 * 60, 1}, Case{25 * 3600 + 60, 25}}) {
        const std::string stamp = formatDateTime(static_cast<int64_t>(now) - c.secondsAgo);
        writeData("editor_levels.xml", "<editor_levels><level device_level_id=\"1\" restore_point_ts=\"" +
                                           stamp + "\" file=\"editor_save_1.dat\"/></editor_levels>");
        EditorLevelIndex::instance().forget();
        world->m_level->slotNumber = 1;
        EXPECT_EQ(restorePointAgeHours(), c.hours) << stamp;
    }
}

// A copy that does not read whole is refused, and the slot can no longer be written over.
TEST_F(EditorStorageTest, AFailedBackupOrRestorePointCheckGivesFalseAndNoSlot) {
    useIndex("unfinished-load.xml");
    writeData("editor_save_1_rp.dat", TempTree::read(kFixtures + "truncated.dat"));
    writeData("editor_save_1_backup.dat", "garbage");
    EditorCountingRouter router;
    SceneRouter::install(&router);
    for (bool (*revert)() : {&loadRestorePoint, &loadSlotBackup}) {
        world->m_level->slotNumber = 1;
        EXPECT_FALSE(revert());
        EXPECT_EQ(world->m_level->slotNumber, -1);
        EXPECT_EQ(router.editorOpenings, 0);
    }
    SceneRouter::install(nullptr);
    world->m_level->slotNumber = 3;
    EXPECT_FALSE(loadSlotBackup()) << "no file";
}

// A crash between the two flag writes leaves "0" on disk for the next run.
TEST_F(EditorStorageTest, ACrashDuringALoadLeavesTheFlagDown) {
    useIndex("two-slots-continue.xml");
    ASSERT_TRUE(slotLastLoadSucceeded(3));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        markSlotLoadStarted(3);
        _exit(0); // the crash: nothing after the flag runs
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EditorLevelIndex::instance().forget();
    EXPECT_FALSE(slotLastLoadSucceeded(3));
    EXPECT_TRUE(slotLastLoadSucceeded(1));
}

TEST_F(EditorStorageTest, ImportTakesANewSlotOnlyForANewShortId) {
    useIndex("two-slots-continue.xml");
    const std::string bytes = level();
    OnlineLevel record;
    record.shortId = "Qw3rt";
    record.levelName = "Downloaded";
    importDownloadedLevel(record, ByteBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(editorLevelSlots().size(), 3u);
    record.shortId = "Zz9yx";
    importDownloadedLevel(record, ByteBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EditorLevelIndex::instance().forget();
    const std::vector<EditorLevelSlot> slots = editorLevelSlots();
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(slots[3].deviceLevelId, 2);
    EXPECT_EQ(slots[3].file, "editor_save_2.dat");
    EXPECT_EQ(TempTree::read(data("editor_save_2.dat")), bytes);
}

// Saving through a controller on the test's world (no scene: nothing is drawn or shown).
TEST_F(EditorStorageTest, SavesWriteTheSlotAndTheContinueElement) {
    const std::string bytes = level();
    ByteBuffer buffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EditorController controller(nullptr, world.get());
    world->m_level->slotNumber = 0;
    EXPECT_EQ(controller.saveSlot(buffer, false, true), SlotWriteResult::notInSlot);
    EXPECT_FALSE(exists(data("editor_levels.xml")));

    // A level without a slot gets its data file even when the caller asks for neither file.
    world->m_level->slotNumber = -1;
    EXPECT_EQ(controller.saveSlot(buffer, false, false), SlotWriteResult::saved);
    EXPECT_EQ(world->m_level->slotNumber, 1);
    EXPECT_EQ(TempTree::read(data("editor_save_1.dat")), bytes);
    std::vector<EditorLevelSlot> slots = editorLevelSlots();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].deviceLevelId, 1);
    EXPECT_EQ(slots[0].mappedDeviceLevelId, -1) << "until the second save";
    EXPECT_EQ(slots[1].deviceLevelId, 0);
    EXPECT_EQ(slots[1].mappedDeviceLevelId, 1);

    EXPECT_EQ(controller.saveSlot(buffer, true, true), SlotWriteResult::saved);
    EXPECT_TRUE(exists(data("editor_save_1_rp.dat")));
    EditorLevelIndex::instance().forget();
    slots = editorLevelSlots();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].mappedDeviceLevelId, 1);
    EXPECT_TRUE(restorePointExists());
    EXPECT_EQ(restorePointAgeHours(), 0);
}

namespace {

std::vector<std::string> attributeNames(const XmlNode* element) {
    std::vector<std::string> names;
    for (auto* attribute = element ? element->first_attribute() : nullptr; attribute;
         attribute = attribute->next_attribute()) {
        names.emplace_back(attribute->name());
    }
    return names;
}

} // namespace

// The attribute order of a first save, kept by later saves; the load flag is appended at the end;
// a save without a thumbnail drops "image" but leaves the old picture on disk; a save with neither
// flag of a level that has a slot writes the index only.
TEST_F(EditorStorageTest, ElementsKeepTheirAttributeOrder) {
    const std::string bytes = level();
    ByteBuffer buffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EditorController controller(nullptr, world.get());
    world->m_level->slotNumber = -1;
    ASSERT_EQ(controller.saveSlot(buffer, true, true), SlotWriteResult::saved);
    const std::vector<std::string> slotOrder = {"level_id",         "mapped_device_level_id",
                                                "device_level_id",  "time_of_day",
                                                "game_mode",        "level_name",
                                                "time_stamp",       "create_undo_count",
                                                "test_level_count", "background_layer_change_count",
                                                "auto_thumbnails",  "pub_rc",
                                                "restore_point_ts", "file",
                                                "short_id"};
    EXPECT_EQ(attributeNames(editorLevelsDocument().findSlot(1)), slotOrder);
    std::vector<std::string> continueOrder = slotOrder;
    continueOrder.erase(continueOrder.begin() + 12);
    EXPECT_EQ(attributeNames(editorLevelsDocument().continueElement()), continueOrder);

    markSlotLoadStarted(1);
    EditorLevelIndex& index = editorLevelsDocument();
    index.setAttribute(index.findSlot(1), "image", "editor_save_img_1.jpg");
    writeData("editor_save_img_1.jpg", "old picture");
    writeData("editor_save_1.dat", "kept");
    ASSERT_EQ(controller.saveSlot(buffer, false, false), SlotWriteResult::saved);
    EXPECT_EQ(TempTree::read(data("editor_save_1.dat")), "kept");
    EXPECT_TRUE(exists(data("editor_save_img_1.jpg")));
    EditorLevelIndex::instance().forget();
    std::vector<std::string> flagged = slotOrder;
    flagged.push_back("last_load_success");
    EXPECT_EQ(attributeNames(editorLevelsDocument().findSlot(1)), flagged);
}

// The process killed right after an edit (its autosave returned, the slot file's flush left to the
// writer thread) loses at most that edit: the slot file is the level before it or the edited one,
// whole. The levels are large, so that the kill tends to land while the last flush still runs.
TEST_F(EditorStorageTest, AKillRightAfterAnEditLeavesThePreviousOrTheEditedLevelWhole) {
    const auto levelAfter = [](int edits) {
        return std::string(size_t{4} << 20, static_cast<char>('a' + edits));
    };
    const auto save = [](EditorController& controller, const std::string& bytes) {
        ByteBuffer buffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return controller.saveSlot(buffer, false, true);
    };
    for (const int edits : {1, 2, 5}) {
        SCOPED_TRACE(edits);
        EditorController controller(nullptr, world.get());
        world->m_level->slotNumber = -1;
        ASSERT_EQ(save(controller, levelAfter(0)), SlotWriteResult::saved);
        const int32_t slot = world->m_level->slotNumber;
        int made[2];
        ASSERT_EQ(pipe(made), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(made[0]);
            setUserFileFlushesDeferred(true);
            for (int edit = 1; edit <= edits; ++edit) {
                const char done = save(controller, levelAfter(edit)) == SlotWriteResult::saved ? 1 : 0;
                if (::write(made[1], &done, 1) != 1) {
                    _exit(1);
                }
            }
            ::pause(); // the next edit never comes
            _exit(0);
        }
        ::close(made[1]);
        int reported = 0;
        char done = 0;
        while (reported < edits && ::read(made[0], &done, 1) == 1 && done == 1) {
            ++reported;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ::close(made[0]);
        ASSERT_EQ(reported, edits) << "an autosave failed";
        const std::string onDisk = TempTree::read(data("editor_save_" + std::to_string(slot) + ".dat"));
        EXPECT_TRUE(onDisk == levelAfter(edits) || onDisk == levelAfter(edits - 1))
            << onDisk.size() << " bytes, starting with " << onDisk.substr(0, 1);
        world->m_level->slotNumber = -1;
    }
}
