#include "tests/editor/model/gpu/EditorSceneFixture.h"

#include "editor/model/EditorStorage.h"
#include "engine/scene/node/Layer.h"
#include "engine/scene/transitions/TransitionScene.h"
#include "play/router/LoadingScene.h"
#include "play/screens/OnlineLevelFetch.h"
#include "services/levels/EditorLevelIndex.h"
#include "services/util/XmlAttributes.h"
#include "tests/support/MenuItemSearch.h"
#include "tests/support/NestedText.h"
#include "tests/support/WithoutOverrides.h"
#include "ui/screens/PopupLayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace {

const std::string kIndexFixtures = std::string(QUILLOW_FIXTURES) + "/editor/index/";

// The editor opened on slot 1 of a user folder: its index from a fixture, the slot handed over as the
// loading scene hands it (the slot's record current and in the opening, the editor reading the file).
class EditorSlotLoadTest : public EditorSceneFixture {
protected:
    void SetUp() override {
        EditorSceneFixture::SetUp();
        EditorLevelIndex::instance().forget();
    }
    void TearDown() override {
        editorRecoverPopupMaker = nullptr;
        EditorSceneFixture::TearDown();
        EditorLevelIndex::instance().forget();
    }
    std::string data(const std::string& name) const { return userTree.path("xdg/Quillow/data/" + name); }
    bool exists(const std::string& path) const { return std::filesystem::exists(path); }
    std::string indexText() const { return TempTree::read(data("editor_levels.xml")); }
    void writeData(const std::string& name, const std::string& bytes) {
        userTree.write("xdg/Quillow/data/" + name, bytes);
    }
    static std::string text(const ByteBuffer& bytes) {
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    void useSlot(const std::string& fixture) {
        writeData("editor_levels.xml", TempTree::read(kIndexFixtures + fixture));
        writeData("editor_save_1.dat", text(levelBytes()));
        OnlineLevel& record = OnlineContent::instance().currentLevel();
        record = OnlineLevel();
        record.mappedDeviceLevelId = 1;
        record.levelId = -1;
        record.levelName = "MY LEVEL";
    }
    static EditorOpening slotOpening() {
        return EditorOpening{OnlineContent::instance().currentLevel(), std::nullopt};
    }
    EditorScene* startOnSlot() { return startOn(slotOpening()); }
    // The level that the change of screen under way hands the editor (null when none is under way).
    const EditorOpening* openingUnderWay() {
        auto* fade = dynamic_cast<engine::TransitionScene*>(director()->getNextScene());
        auto* loading = fade ? dynamic_cast<LoadingScene*>(fade->getInScene()) : nullptr;
        return loading && loading->editorOpening() ? &*loading->editorOpening() : nullptr;
    }
    // The flag of slot 1 as the file on disk has it (null when absent).
    std::string diskFlag() {
        EditorLevelIndex::instance().forget();
        const char* flag = xmlTextAttribute(EditorLevelIndex::instance().findSlot(1), "last_load_success");
        return flag ? flag : "absent";
    }
};

} // namespace

// A clean load: the flag goes down and up again, the backup holds the level as loaded.
TEST_F(EditorSlotLoadTest, ALoadedSlotIsBackedUpAndMarkedFinished) {
    useSlot("two-slots-continue.xml");
    ASSERT_NE(startOnSlot(), nullptr);
    EXPECT_FALSE(controller->openingPending());
    EXPECT_EQ(world->m_level->slotNumber, 1);
    EXPECT_EQ(world->checkpoints().list().size(), 3u);
    EXPECT_FALSE(has(100));
    EXPECT_EQ(diskFlag(), "1");
    ASSERT_TRUE(std::filesystem::exists(data("editor_save_1_backup.dat")));
    const std::string backup = TempTree::read(data("editor_save_1_backup.dat"));
    EXPECT_NE(backup, text(levelBytes())) << "written anew, compressed";
    EXPECT_TRUE(OnlineLevelFetch::isValidLevel(reinterpret_cast<const unsigned char*>(backup.data()),
                                               static_cast<uint32_t>(backup.size())));
}

// The last load of the slot never finished: the popup, and the slot's bytes never reach the world.
TEST_F(EditorSlotLoadTest, AnUnfinishedLoadShowsTheRecoveryPopupInstead) {
    useSlot("unfinished-load.xml");
    int made = 0;
    editorRecoverPopupMaker = [&made]() -> engine::Node* {
        ++made;
        return engine::Layer::create();
    };
    ASSERT_NE(startOnSlot(), nullptr);
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(has(100));
    EXPECT_EQ(scene->findChildByTag(100)->getZOrder(), 100);
    EXPECT_NE(world->checkpoints().list().size(), 3u) << "the level was read";
    EXPECT_FALSE(controller->openingPending());
    EXPECT_EQ(diskFlag(), "0");
    EXPECT_FALSE(std::filesystem::exists(data("editor_save_1_backup.dat")));
}

// A level that does not read: the failure popup offers the restore point, and nothing can autosave
// the partly read world over the slot.
TEST_F(EditorSlotLoadTest, ALevelThatDoesNotReadLeavesNoSlotToWriteOver) {
    useSlot("unfinished-load.xml");
    writeData("editor_levels.xml", "<editor_levels><level device_level_id=\"1\" restore_point_ts=\"\""
                                   " file=\"editor_save_1.dat\"/></editor_levels>");
    const std::string good = text(levelBytes());
    const std::string truncated = TempTree::read(std::string(QUILLOW_FIXTURES) + "/editor/truncated.dat");
    ASSERT_NE(makeScene(false), nullptr);
    controller->setOpening(
        EditorOpening{OnlineContent::instance().currentLevel(),
                      ByteBuffer(reinterpret_cast<const uint8_t*>(truncated.data()), truncated.size())});
    director()->runWithScene(scene);
    controller->loadSlot();
    auto* popup = dynamic_cast<engine::ui::PopupLayer*>(scene->findChildByTag(100));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(world->m_level->slotNumber, -1);
    // A later save makes a slot of its own (the refresh after the failed read may have made one
    // already, for the level that stands in the world).
    controller->setThumbnailImage(nullptr);
    EXPECT_EQ(controller->saveSlot(levelBytes(), false, true), SlotWriteResult::saved);
    EXPECT_GT(world->m_level->slotNumber, 1);
    EXPECT_EQ(TempTree::read(data("editor_save_1.dat")), good);
}

// The editor writes every slot file whole, ENDX last: one cut between two chunks (as autosaves,
// uncompressed and without a checksum, can be) is damaged wherever the cut falls. The load fails
// without writing anything, the popup offers the slot's restore point and backup, the backup stays
// byte for byte, and the backup it offers opens.
TEST_F(EditorSlotLoadTest, ASlotFileCutAtAnyChunkBoundaryIsDamagedAndItsBackupStaysAndOpens) {
    useSlot("two-slots-continue.xml");
    // (Written by a world of its own, before the editor's.)
    const std::string whole = text(levelBytes());
    ASSERT_NE(startOnSlot(), nullptr);
    // Nothing at all, then every chunk boundary; the editor reads the slot's file itself.
    std::vector<size_t> cuts{0};
    for (size_t at = 27; at + 10 <= whole.size();) {
        cuts.push_back(at);
        int32_t length = 0;
        std::memcpy(&length, whole.data() + at + 6, sizeof length);
        at += 10 + static_cast<size_t>(length);
    }
    ASSERT_GE(cuts.size(), 9u) << "nothing, HEAD, then SETT to ENDX";
    EXPECT_EQ(whole.substr(cuts.back(), 4), "XDNE");
    const std::string backup = TempTree::read(std::string(QUILLOW_FIXTURES) + "/editor/linked.dat");
    writeData("editor_save_1_backup.dat", backup);
    writeData("editor_save_1_rp.dat", backup);
    for (size_t cut : cuts) {
        SCOPED_TRACE(whole.substr(cut, 4));
        const std::string damaged = whole.substr(0, cut);
        writeData("editor_save_1.dat", damaged);
        markSlotLoadFinished(1);
        scene->removeChildByTagWithCleanup(100, true);
        controller->setOpening(slotOpening());
        controller->loadSlot();
        auto* popup = dynamic_cast<engine::ui::PopupLayer*>(scene->findChildByTag(100));
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(world->m_level->slotNumber, -1) << "nothing may save over the slot";
        EXPECT_NE(findMenuItem(popup, 1), nullptr) << "the backup";
        EXPECT_NE(findMenuItem(popup, 2), nullptr) << "the restore point";
        EXPECT_EQ(TempTree::read(data("editor_save_1_backup.dat")), backup);
        EXPECT_EQ(TempTree::read(data("editor_save_1.dat")), damaged);
    }
    findMenuItem(scene->findChildByTag(100), 1)->activate();
    const EditorOpening* reopened = openingUnderWay();
    ASSERT_NE(reopened, nullptr) << "the editor opens again";
    ASSERT_TRUE(reopened->bytes.has_value());
    EXPECT_EQ(text(*reopened->bytes), backup);
    EXPECT_EQ(reopened->record.mappedDeviceLevelId, 1);
    EXPECT_EQ(world->m_level->slotNumber, 1) << "on the same slot";
}

// Every kind of save keeps one element per slot, and one continue element (slot number 0) that
// names the slot saved last; the index on disk says so after each.
TEST_F(EditorSlotLoadTest, EveryKindOfSaveKeepsOneElementPerSlot) {
    useSlot("two-slots-continue.xml");
    // The bytes the publish flow saves (written by a world of their own before the editor's).
    const ByteBuffer published = levelBytes();
    ASSERT_NE(start(true), nullptr);
    controller->setThumbnailImage(nullptr);
    struct Save {
        const char* name;
        std::function<SlotWriteResult()> run;
    };
    const Save saves[] = {
        {"a new level",
         [&] {
             world->m_level->slotNumber = -1;
             return controller->saveCurrentLevel(false, true);
         }},
        {"a rename",
         [&] {
             world->m_level->setName("RENAMED");
             return controller->saveCurrentLevel(false, true);
         }},
        {"the menu's save", [&] { return controller->saveCurrentLevel(false, true); }},
        {"an autosave",
         [&] {
             controller->pushUndoSnapshot();
             return controller->levelUnsaved() ? SlotWriteResult::indexFailed : SlotWriteResult::saved;
         }},
        {"a restore point", [&] { return controller->saveCurrentLevel(true, true); }},
        {"the publish flow's save", [&] { return controller->saveSlot(published, false, false); }},
        {"a second new level",
         [&] {
             world->m_level->slotNumber = -1;
             return controller->saveCurrentLevel(false, true);
         }},
        {"the first level again",
         [&] {
             world->m_level->slotNumber = 1;
             return controller->saveCurrentLevel(false, true);
         }},
    };
    for (const Save& save : saves) {
        SCOPED_TRACE(save.name);
        ASSERT_EQ(save.run(), SlotWriteResult::saved);
        EditorLevelIndex::instance().forget();
        std::map<int32_t, int> elements;
        XmlNode* levels = EditorLevelIndex::instance().levels();
        ASSERT_NE(levels, nullptr);
        for (XmlNode* child = levels->first_node(); child; child = child->next_sibling())
            ++elements[EditorLevelIndex::slotNumber(child)];
        for (const auto& [slot, count] : elements)
            EXPECT_EQ(count, 1) << "slot " << slot << "\n" << indexText();
        ASSERT_EQ(elements.count(0), 1u) << indexText();
        EXPECT_EQ(
            xmlIntAttribute(EditorLevelIndex::instance().continueElement(), "mapped_device_level_id", -1),
            world->m_level->slotNumber);
    }
    EditorLevelIndex::instance().forget();
    EXPECT_EQ(editorLevelSlots().size(), 5u) << "slots 1 to 4 and the continue element\n" << indexText();
}

// Reverting opens the editor again on the copy through the loading scene; leaving goes to the
// community page in a short fade.
TEST_F(EditorSlotLoadTest, RevertsReopenTheEditorAndLeavingFades) {
    useSlot("two-slots-continue.xml");
    ASSERT_NE(startOnSlot(), nullptr);
    // The restore point: a level of the sample data as level-make writes it.
    const std::string copy = TempTree::read(std::string(QUILLOW_FIXTURES) + "/editor/basic.dat");
    writeData("editor_save_1_rp.dat", copy);
    ASSERT_TRUE(loadRestorePoint());
    const EditorOpening* reopened = openingUnderWay();
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(reopened->bytes.has_value());
    EXPECT_EQ(text(*reopened->bytes), copy);
    auto* fade = dynamic_cast<engine::TransitionScene*>(director()->getNextScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 1.0f);
    EXPECT_NE(dynamic_cast<LoadingScene*>(fade->getInScene()), nullptr);

    leaveEditor();
    fade = dynamic_cast<engine::TransitionScene*>(director()->getNextScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 0.2f);
}

// A damaged index met by the running game: its slots are listed again under their levels' names.
TEST_F(EditorSlotLoadTest, ARebuiltIndexNamesItsSlotsFromTheirLevels) {
    installEditorScreens();
    writeData("editor_levels.xml", TempTree::read(kIndexFixtures + "malformed.xml"));
    writeData("editor_save_1.dat", text(levelBytes()));
    writeData("editor_save_2.dat", text(levelBytes()).substr(0, 40));
    const std::vector<EditorLevelSlot> slots = editorLevelSlots();
    ASSERT_EQ(slots.size(), 3u) << "two slots and the level to continue";
    EXPECT_EQ(slots[0].levelName, "MY LEVEL");
    EXPECT_EQ(slots[1].levelName, "NONAME") << "a truncated level";
    EXPECT_EQ(defaultNewLevelName(), "MY LEVEL 1");

    // Saving goes on into the rebuilt index: a new level takes the next slot.
    const ByteBuffer bytes = levelBytes();
    ASSERT_NE(start(false), nullptr);
    world->m_level->slotNumber = -1;
    controller->setThumbnailImage(nullptr);
    EXPECT_EQ(controller->saveSlot(bytes, false, true), SlotWriteResult::saved);
    const int32_t slot = world->m_level->slotNumber;
    EXPECT_GE(slot, 3);
    EditorLevelIndex::instance().forget();
    EXPECT_NE(EditorLevelIndex::instance().findSlot(slot), nullptr);
    EXPECT_FALSE(controller->levelUnsaved());
}

// The index as the editor writes it: slot 1 published and counted, slot 3 and the continue element.
const std::string kWholeIndex =
    "<editor_levels>\n"
    "\t<level level_id=\"17\" mapped_device_level_id=\"1\" device_level_id=\"1\" time_of_day=\"1\" "
    "game_mode=\"1\" "
    "level_name=\"HILL &amp; DALE\" time_stamp=\"2024-01-02 / 03:04\" create_undo_count=\"9\" "
    "test_level_count=\"4\" "
    "background_layer_change_count=\"2\" auto_thumbnails=\"0\" pub_rc=\"1\" restore_point_ts=\"2024-01-01 / "
    "00:00\" "
    "file=\"editor_save_1.dat\" short_id=\"AB12\"/>\n"
    "\t<level level_id=\"-1\" mapped_device_level_id=\"3\" device_level_id=\"3\" time_of_day=\"0\" "
    "game_mode=\"0\" "
    "level_name=\"NIGHT\" file=\"editor_save_3.dat\" short_id=\"\"/>\n"
    "\t<level device_level_id=\"0\" mapped_device_level_id=\"1\" file=\"editor_save_1.dat\"/>\n"
    "</editor_levels>\n"
    "<user_groups>\n"
    "\t<group id=\"2\" file=\"saved_group_2.dat\" image=\"saved_group_2.png\" tod_req=\"3\" "
    "layer_mask=\"5\"/>\n"
    "</user_groups>\n";

// Whatever is wrong with the index, it is kept as a numbered copy and rebuilt from the files beside
// it: every slot with what its level file and the damaged text still tell, every user group, the
// level to continue; the rebuilt index is written, and writing goes on.
TEST_F(EditorSlotLoadTest, ADamagedIndexIsKeptAndRebuiltFromTheFilesBesideIt) {
    installEditorScreens();
    struct Case {
        const char* name;
        std::string text;
        // What the damaged text still shows of slot 1 and of group 2.
        bool slotLegible;
        bool groupLegible;
        bool unreadable;
        bool tooLarge = false;
    };
    const size_t cut = kWholeIndex.find("<level level_id=\"-1\"") + 30;
    const Case cases[] = {
        {"empty", "", false, false, false},
        {"a comment only", "<!-- editor levels -->", false, false, false},
        {"another root", "<levels/>", false, false, false},
        {"user groups only", kWholeIndex.substr(kWholeIndex.find("<user_groups>")), false, true, false},
        {"cut in the second slot", kWholeIndex.substr(0, cut), true, false, false},
        {"nested past the limit", "<!X[>" + nestedText("<a>", "</a>", 100000), false, false, false},
        {"unreadable", kWholeIndex, false, false, true},
        {"too large (sparse: it takes no disk space)", kWholeIndex, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data(""));
        writeData("editor_save_1.dat", TempTree::read(std::string(QUILLOW_FIXTURES) + "/editor/basic.dat"));
        writeData("editor_save_1_rp.dat", "restore point");
        writeData("editor_save_3.dat", TempTree::read(std::string(QUILLOW_FIXTURES) + "/editor/night.dat"));
        writeData("editor_save_img_3.jpg", "picture");
        writeData("saved_group_2.dat", "group");
        writeData("saved_group_2.png", "icon");
        writeData("saved_group_25.dat", "no group id");
        writeData("editor_levels.xml", c.text);
        if (c.tooLarge)
            std::filesystem::resize_file(data("editor_levels.xml"), EditorLevelIndex::kFileSizeLimit + 1);
        const auto now = std::filesystem::last_write_time(data("editor_save_3.dat"));
        std::filesystem::last_write_time(data("editor_save_1.dat"), now - std::chrono::hours(1));
        EditorLevelIndex::instance().forget();
        std::vector<EditorLevelSlot> slots;
        {
            std::unique_ptr<WithoutOverrides> asAPlayer;
            if (c.unreadable) {
                std::filesystem::permissions(data("editor_levels.xml"), std::filesystem::perms::none);
                asAPlayer = std::make_unique<WithoutOverrides>();
            }
            slots = editorLevelSlots();
        }
        const std::string kept = data("editor_levels.xml.damaged-1");
        ASSERT_TRUE(exists(kept));
        std::filesystem::permissions(kept, std::filesystem::perms::owner_read);
        if (c.tooLarge)
            EXPECT_EQ(std::filesystem::file_size(kept), EditorLevelIndex::kFileSizeLimit + 1)
                << "moved aside whole";
        else
            EXPECT_EQ(TempTree::read(kept), c.text) << "kept as it was";

        ASSERT_EQ(slots.size(), 3u) << indexText();
        const EditorLevelSlot& hill = slots[0];
        EXPECT_EQ(hill.deviceLevelId, 1);
        EXPECT_EQ(hill.file, "editor_save_1.dat");
        EXPECT_EQ(hill.levelName, "BASIC") << "the level's own name";
        EXPECT_EQ(hill.gameMode, GameMode::SinglePlayer) << "the level's own settings";
        EXPECT_EQ(hill.image, "");
        EXPECT_EQ(hill.shortId, c.slotLegible ? "AB12" : "");
        EXPECT_EQ(hill.levelId, c.slotLegible ? 17 : -1);
        EXPECT_EQ(hill.createUndoCount, c.slotLegible ? 9 : 0);
        EXPECT_EQ(hill.publishFlags, c.slotLegible ? 1 : 0);
        EXPECT_EQ(hill.autoThumbnails, !c.slotLegible);
        EXPECT_EQ(hill.timeStamp.empty(), false);
        const char* stamp = xmlTextAttribute(EditorLevelIndex::instance().findSlot(1), "restore_point_ts");
        EXPECT_EQ(stamp != nullptr, c.slotLegible) << "the restore point's stamp when it was legible";
        const EditorLevelSlot& night = slots[1];
        EXPECT_EQ(night.deviceLevelId, 3);
        EXPECT_EQ(night.timeOfDay, TimeOfDay::Night) << "the level's own settings";
        EXPECT_EQ(night.image, "editor_save_img_3.jpg");
        EXPECT_EQ(slots[2].deviceLevelId, 0) << "the level to continue";
        EXPECT_EQ(slots[2].mappedDeviceLevelId, 3) << "the level saved last";

        XmlNode* groups = EditorLevelIndex::instance().topElement("user_groups");
        ASSERT_NE(groups, nullptr);
        XmlNode* group = groups->first_node("group");
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->next_sibling(), nullptr);
        EXPECT_STREQ(xmlTextAttribute(group, "id"), "2");
        EXPECT_STREQ(xmlTextAttribute(group, "file"), "saved_group_2.dat");
        EXPECT_STREQ(xmlTextAttribute(group, "image"), "saved_group_2.png");
        EXPECT_STREQ(xmlTextAttribute(group, "tod_req"), c.groupLegible ? "3" : "-1");

        // On disk, and writable: the flag of a load reaches the file.
        markSlotLoadStarted(3);
        EditorLevelIndex::instance().forget();
        EXPECT_EQ(editorLevelSlots().size(), 3u) << indexText();
        EXPECT_FALSE(slotLastLoadSucceeded(3));
        EXPECT_FALSE(exists(data("editor_levels.xml.damaged-2")));
    }
}

// Without a kept thumbnail the editor shows the picture the level record names, read from the data
// folder; a name that is not a plain file name of that folder is never read.
TEST_F(EditorSlotLoadTest, TheThumbnailComesFromTheRecordsPlainPictureName) {
    useSlot("two-slots-continue.xml");
    const std::string picture = TempTree::read(std::string(QUILLOW_FIXTURES) + "/images/colour.jpg");
    ASSERT_FALSE(picture.empty());
    writeData("editor_save_img_1.jpg", picture);
    userTree.write("xdg/Quillow/outside.jpg", picture);
    ASSERT_NE(start(true), nullptr);
    struct Row {
        const char* name;
        bool read;
    };
    for (const Row row : {Row{"editor_save_img_1.jpg", true}, Row{"../outside.jpg", false},
                          Row{"missing.jpg", false}, Row{"", false}}) {
        SCOPED_TRACE(row.name);
        controller->setThumbnailImage(nullptr);
        OnlineContent::instance().currentLevel().localThumbnailFile = row.name;
        engine::Image* image = controller->thumbnailImage();
        EXPECT_EQ(image != nullptr, row.read);
        if (image) {
            EXPECT_GT(image->getWidth(), 0);
            EXPECT_EQ(controller->thumbnailImage(), image) << "read once and kept";
        }
    }
}
