// The editor's level loader over a running editor: back resumes the editor menu or brings the help
// menu back, and choosing a level while the edited level is a changed copy asks whether to keep the
// copy (yes deletes its slot, no keeps it; both open the chosen level).
#include "tests/editor/model/gpu/EditorSceneFixture.h"

#include "community/hub/CommunityEditorLevelList.h"
#include "community/hub/CommunityEditorLoadLayer.h"
#include "editor/menus/EditorHelpMenuLayer.h"
#include "editor/menus/EditorMenuLayer.h"
#include "editor/model/EditorStorage.h"
#include "game/world/core/LevelContainer.h"
#include "online/content/OnlineContent.h"
#include "services/levels/EditorLevelIndex.h"
#include "services/user/UserFolder.h"
#include "tests/support/TempTree.h"
#include "ui/screens/PopupLayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

void writeLoaderFile(const std::string& name, const std::string& bytes) {
    const std::string path = userFilePath(name, userFileInData);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A handler of the list called as the popup's button calls it, from a plain function (the sanitizer
// build miscompiles member-pointer calls on fixture members).
void answerKeepCopy(CommunityEditorLevelListLayer* list, int32_t button) {
    engine::Node* item = engine::Node::create();
    item->setTag(button);
    list->onKeepCopyAnswered(item, engine::ui::PopupLayer::kCallbackEvent);
}

class EditorLoaderGlTest : public EditorSceneFixture {
public:
    EditorLoaderGlTest() : EditorSceneFixture(640, 360) {}

    void SetUp() override {
        EditorSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        EditorMenuLayer::makeLevelList = [](int32_t kind, int32_t returnTag) -> engine::Node* {
            return CommunityEditorLoadLayer::create(kind, returnTag);
        };
        EditorHandOver::makeScene = [this](const EditorOpening& opening) -> engine::Scene* {
            handed = opening;
            return nullptr;
        };
        ASSERT_NE(start(true), nullptr);
        run(2);
    }
    void TearDown() override {
        EditorMenuLayer::makeLevelList = nullptr;
        EditorHandOver::makeScene = nullptr;
        EditorSceneFixture::TearDown();
    }
    // The level last handed to the editor.
    std::optional<EditorOpening> handed;
    EditorMenuLayer* openMenu() {
        controller->setMode(EditorMode::MenuOpen);
        menu = EditorMenuLayer::create(controller);
        EXPECT_NE(menu, nullptr);
        if (menu)
            scene->addChildWithZAndTag(menu, 3, EditorScene::kMenuTag);
        run(20);
        return menu;
    }
    // A fresh editor scene on the fixture's level, after a row that asked for the editor's loading
    // scene.
    void restart() {
        director()->replaceScene(engine::Scene::create());
        frame();
        frame();
        scene->release();
        scene = nullptr;
        ASSERT_NE(makeScene(true), nullptr);
        director()->replaceScene(scene);
        frame();
        run(2);
    }
    CommunityEditorLoadLayer* loaderOf(engine::Node* parent) const {
        return dynamic_cast<CommunityEditorLoadLayer*>(
            parent ? parent->findChildByTag(EditorMenuLayer::kLevelListTag) : nullptr);
    }

    EditorMenuLayer* menu = nullptr;
};

TEST_F(EditorLoaderGlTest, BackResumesTheEditorMenuOrBringsTheHelpMenuBack) {
    struct Row {
        int32_t returnTag;
        bool helpMenu;
    };
    const Row rows[] = {{-1, false}, {CommunityEditorLoadLayer::kHelpMenuReturnTag, true}};
    ASSERT_NE(openMenu(), nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.returnTag);
        menu->removeChildByTagWithCleanup(CommunityEditorLoadLayer::kHelpMenuReturnTag, true);
        menu->myLevelsPressed(nullptr);
        run(60);
        CommunityEditorLoadLayer* loader = loaderOf(menu);
        ASSERT_NE(loader, nullptr);
        ASSERT_NE(loader->list(), nullptr);
        EXPECT_EQ(loader->getZOrder(), 5);
        EXPECT_EQ(loader->returnTag(), -1);
        EXPECT_EQ(menu->pendingAction(), EditorMenuLayer::kLevelList);
        if (row.helpMenu) {
            // The help menu's list: the same loader with its return tag.
            loader->removeFromParentWithCleanup(true);
            loader = CommunityEditorLoadLayer::create(3, row.returnTag);
            ASSERT_NE(loader, nullptr);
            menu->addChildWithZAndTag(loader, 5, EditorMenuLayer::kLevelListTag);
            run(30);
        }
        // The back key reaches the loader through its list.
        loader->list()->onSystemKey(1);
        run(40);
        EXPECT_EQ(loaderOf(menu), nullptr);
        EXPECT_EQ(dynamic_cast<EditorHelpMenuLayer*>(menu->findChildByTag(41)) != nullptr, row.helpMenu);
        // Resumed: the menu has no pending action and slides in again.
        EXPECT_EQ(menu->pendingAction() == EditorMenuLayer::kLevelList, row.helpMenu);
        run(20);
    }
}

TEST_F(EditorLoaderGlTest, AChangedCopyAsksWhetherToKeepItAndEitherAnswerOpensTheChosenLevel) {
    struct Row {
        const char* what;
        int32_t button;
        bool copyKept;
    };
    const Row rows[] = {{"yes", 2, false}, {"no", 0, true}};
    const ByteBuffer chosen = levelBytes();
    // (The level's writer was a world of its own: the editor's is the current one again.)
    world->makeCurrent();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        writeLoaderFile("editor_levels.xml",
                        "<editor_levels><level device_level_id=\"1\" game_mode=\"0\" level_name=\"CHOSEN\" "
                        "time_stamp=\"2024-01-01 / 00:00\"/><level device_level_id=\"5\" game_mode=\"2\" "
                        "level_name=\"THE COPY\" time_stamp=\"2024-01-02 / 00:00\"/></editor_levels>");
        writeLoaderFile("editor_save_1.dat",
                        std::string(reinterpret_cast<const char*>(chosen.data()), chosen.size()));
        writeLoaderFile("editor_save_5.dat", "copy");
        EditorLevelIndex::instance().forget();
        reopenWithRecord([](OnlineLevel& record) { record.temporaryCopy = true; });
        handed.reset();
        world->m_level->slotNumber = 5;
        controller->pushUndoSnapshot();
        controller->pushUndoSnapshot();
        ASSERT_GE(controller->undoSnapshotsPushed(), 2);

        CommunityEditorLoadLayer* loader = CommunityEditorLoadLayer::create(1, -1);
        ASSERT_NE(loader, nullptr);
        scene->addChildWithZAndTag(loader, 5, EditorMenuLayer::kLevelListTag);
        run(30);
        CommunityEditorLevelListLayer* list = loader->list();
        ASSERT_NE(list, nullptr);
        int32_t chosenIndex = -1;
        for (size_t i = 0; i < list->levels().size(); ++i)
            if (list->levels()[i]->record.levelName == "CHOSEN")
                chosenIndex = static_cast<int32_t>(i);
        ASSERT_GE(chosenIndex, 0);
        list->selectLevel(chosenIndex);
        EXPECT_NE(dynamic_cast<engine::ui::PopupLayer*>(
                      list->findChildByTag(CommunityEditorLevelListLayer::kPopupTag)),
                  nullptr);
        EXPECT_FALSE(handed.has_value()) << "nothing opens before the answer";
        answerKeepCopy(list, row.button);
        const bool copyThere = std::filesystem::exists(userFilePath("editor_save_5.dat", userFileInData));
        EXPECT_EQ(copyThere, row.copyKept);
        EXPECT_EQ(EditorLevelIndex::instance().findSlot(5) != nullptr, row.copyKept);
        ASSERT_TRUE(handed.has_value());
        ASSERT_TRUE(handed->bytes.has_value());
        EXPECT_EQ(handed->bytes->size(), chosen.size());
        EXPECT_EQ(handed->record.levelName, "CHOSEN");
        EXPECT_EQ(OnlineContent::instance().currentLevel().levelName, "CHOSEN");
        EXPECT_EQ(OnlineContent::instance().currentLevel().levelId, -1);
        restart();
    }
}

} // namespace
