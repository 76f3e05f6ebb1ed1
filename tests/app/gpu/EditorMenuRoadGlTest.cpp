// The editor menu in the whole program, on a screen of 640 × 360 without bloom, from a fresh user
// folder: the main menu's editor button, "N" and Enter make a new level; Escape opens the menu; a
// click on the default name and a typed name with Enter rename the level (the typing replaces the
// default, it does not add to it), which the
// index on disk shows once the save card has saved it and the menu has slid back; the exit card
// saves and leaves for the community's page 3, where "L" opens the editor again on the level under
// its new name.
#include "editor/menus/EditorMenuLayer.h"
#include "editor/model/EditorStorage.h"
#include "engine/scene/menus/MenuItem.h"
#include "game/world/core/LevelContainer.h"
#include "tests/app/gpu/EditorRoadFixture.h"
#include "ui/fields/TTFInputLabel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace editor_menu_road {

class EditorMenuRoadGlTest : public EditorRoadFixture {
protected:
    EditorMenuRoadGlTest() : EditorRoadFixture("editor-menu-") {}

    std::string readData(const std::string& name) const {
        std::ifstream in(folder / "Quillow" / "data" / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static const EditorMenuLayer* menu() {
        const EditorScene* scene = editor();
        return scene ? dynamic_cast<const EditorMenuLayer*>(scene->findChildByTag(EditorScene::kMenuTag))
                     : nullptr;
    }
    static bool menuIdleIn() {
        const EditorMenuLayer* shown = menu();
        return shown && shown->menuAnimationDirection() == EditorMenuLayer::kIdle && shown->isTouchEnabled();
    }
    static const engine::Node* cardItem(int32_t tag) {
        const engine::Node* card = menu() ? menu()->card(tag) : nullptr;
        const engine::Node* cardMenu = card ? card->findChildByTag(EditorMenuLayer::kCardMenuTag) : nullptr;
        return cardMenu ? cardMenu->findChildByTag(EditorMenuLayer::kCardItemTag) : nullptr;
    }
    static const engine::Node* nameItem() {
        const engine::Node* area =
            menu() ? menu()->root()->findChildByTag(EditorMenuLayer::kNameAreaTag) : nullptr;
        const engine::Node* button = area ? area->findChildByTag(EditorMenuLayer::kNameButtonTag) : nullptr;
        const engine::Node* buttonMenu = button ? button->findChildByTag(0) : nullptr;
        return buttonMenu ? buttonMenu->findChildByTag(0) : nullptr;
    }
    static std::string levelName() {
        const EditorController* controller = programview::editor();
        return controller && controller->level() ? controller->level()->name() : std::string();
    }
    // Typing into the attached name field as a maker does: the new level's default name is gone from
    // the field as soon as it takes the keys (shown grey, as if selected), so the typed name and
    // Enter replace it.
    static void typeName(std::vector<Step>& steps, const std::string& name) {
        steps.push_back({"typing replaces the default",
                         [] {
                             return menu() && menu()->nameField() && menu()->nameField()->isAttached() &&
                                    menu()->nameField()->getText().empty();
                         },
                         [name] {
                             if (!xkeyboard::type(name.c_str()) || !xkeyboard::tap(kEnter))
                                 ADD_FAILURE() << "the X server took no typing";
                         }});
    }
    // From the menu: a click on the name, the name typed and Enter, until the level has it.
    static void rename(std::vector<Step>& steps, const std::string& name, bool& clicked) {
        steps.push_back(
            {"click on the name", [] { return true; }, [&clicked] { clicked = running::click(nameItem()); }});
        typeName(steps, name);
        steps.push_back({"renamed", [name] { return levelName() == name; }, [] {}});
    }
};

TEST_F(EditorMenuRoadGlTest, TheMenuRenamesSavesAndLeavesAndTheLevelComesBackUnderItsNewName) {
    const std::string name = "RIVER RUN";
    bool clicked = false;
    bool nameClicked = false;
    bool saveClicked = false;
    bool exitClicked = false;
    int32_t slot = -1;
    std::string indexAfterSave;
    std::string reopenedName;
    golden::Image picture;
    std::vector<Step> steps = toPageThree(clicked);
    newLevel(steps);
    steps.push_back(wait("edited", 0.5f));
    tap(steps, "Escape", kEscape);
    steps.push_back({"menu", [] { return menuIdleIn(); }, [] {}});
    steps.push_back({"picture", [] { return true; }, [&] { picture = screenshot("menu"); }});
    steps.push_back(
        {"click on the name", [] { return true; }, [&] { nameClicked = running::click(nameItem()); }});
    typeName(steps, name);
    steps.push_back({"renamed", [&] { return levelName() == name; }, [] {}});
    steps.push_back({"save card shown",
                     [] {
                         return cardItem(EditorMenuLayer::kSlotCardTag) &&
                                menu()->card(EditorMenuLayer::kSlotCardTag)->isVisible();
                     },
                     [&] { saveClicked = running::click(cardItem(EditorMenuLayer::kSlotCardTag)); }});
    steps.push_back({"sliding out", [] { return menu() && !menu()->isTouchEnabled(); }, [] {}});
    steps.push_back({"slid back", [] { return menuIdleIn(); },
                     [&] {
                         slot = programview::editor()->level()->slotNumber;
                         indexAfterSave = readData("editor_levels.xml");
                     }});
    steps.push_back({"exit card", [] { return true; }, [&] { exitClicked = running::click(cardItem(16)); }});
    steps.push_back({"community stand-in", [] { return community() != nullptr; }, [] {}});
    steps.push_back(wait("faded in", 1.0f));
    tap(steps, "L", kKeyL);
    steps.push_back({"editing the level again", [] { return editor() && mode() == 0; },
                     [&] { reopenedName = levelName(); }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(nameClicked);
    EXPECT_TRUE(saveClicked);
    EXPECT_TRUE(exitClicked);
    ASSERT_GE(slot, 1);
    EXPECT_NE(indexAfterSave.find("level_name=\"" + name + "\""), std::string::npos) << indexAfterSave;
    EXPECT_FALSE(readData(editorSlotFileName(slot, EditorSlotFile::level)).empty());
    EXPECT_EQ(reopenedName, name);
    ASSERT_GT(picture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("editor-menu", picture, 8, 0.01));
}

} // namespace editor_menu_road
