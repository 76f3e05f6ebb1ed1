#include "tests/editor/core/gpu/EditorSceneFixture.h"

#include "editor/core/EditorStorage.h"
#include "engine/scene/node/Layer.h"
#include "engine/scene/transitions/TransitionScene.h"
#include "play/screens/LoadingScene.h"
#include "play/screens/OnlineLevelFetch.h"
#include "services/levels/EditorLevelIndex.h"
#include "services/util/XmlAttributes.h"
#include "ui/screens/PopupLayer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string kIndexFixtures = std::string(QUILLOW_FIXTURES) + "/editor/index/";

// The editor opened on slot 1 of a user folder: its index from a fixture, the level handed over as
// the loading scene hands it (the level bytes in the online content, the slot's record current).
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
    ASSERT_NE(start(true), nullptr);
    EXPECT_FALSE(world->m_levelInfo->testPlay);
    EXPECT_EQ(world->m_level->slotNumber, 1);
    EXPECT_EQ(world->m_checkpoints.size(), 3u);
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
    ASSERT_NE(start(true), nullptr);
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(has(100));
    EXPECT_EQ(scene->findChildByTag(100)->getZOrder(), 100);
    EXPECT_NE(world->m_checkpoints.size(), 3u) << "the level was read";
    EXPECT_FALSE(world->m_levelInfo->testPlay);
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
    OnlineContent::instance().setLevelData(
        ByteBuffer(reinterpret_cast<const uint8_t*>(truncated.data()), truncated.size()));
    ASSERT_NE(makeScene(false), nullptr);
    world->m_levelInfo->testPlay = true;
    director()->runWithScene(scene);
    controller->loadSlot();
    auto* popup = dynamic_cast<engine::ui::PopupLayer*>(scene->findChildByTag(100));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(world->m_level->slotNumber, -1);
    // A later save makes a slot of its own (the refresh after the failed read may have made one
    // already, for the level that stands in the world).
    controller->setThumbnailImage(nullptr);
    EXPECT_EQ(controller->saveSlot(levelBytes(), false, true), 0);
    EXPECT_GT(world->m_level->slotNumber, 1);
    EXPECT_EQ(TempTree::read(data("editor_save_1.dat")), good);
}

// Reverting opens the editor again on the copy through the loading scene; leaving goes to the
// community page in a short fade.
TEST_F(EditorSlotLoadTest, RevertsReopenTheEditorAndLeavingFades) {
    useSlot("two-slots-continue.xml");
    ASSERT_NE(start(true), nullptr);
    // The restore point: a level of the sample data as level-make writes it.
    const std::string copy = TempTree::read(std::string(QUILLOW_FIXTURES) + "/editor/basic.dat");
    writeData("editor_save_1_rp.dat", copy);
    ASSERT_TRUE(loadRestorePoint());
    EXPECT_TRUE(world->m_levelInfo->testPlay);
    EXPECT_EQ(text(OnlineContent::instance().levelData()), copy);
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
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].levelName, "MY LEVEL");
    EXPECT_EQ(slots[1].levelName, "NONAME") << "a truncated level";
    EXPECT_EQ(defaultNewLevelName(), "MY LEVEL 1");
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
