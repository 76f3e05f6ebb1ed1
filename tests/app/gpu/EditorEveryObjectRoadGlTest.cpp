// The properties every level object has, in the whole program from a clean start: the level with one
// object of every class is editor slot 1 and the level to continue. From the main menu the editor
// button opens the hub, whose continue card opens the level in the editor; a click selects the
// laser post (an obstacle that stands still), "N" shows the panel with its rows (a picture of the
// panel), and a click on the dynamic switch makes it dynamic: in test play its body falls. Back in
// the editor, the menu's exit card saves the level and leaves for the hub; its continue card opens
// the level again, where the obstacle's switch is still on.
#include "editor/menus/EditorMenuLayer.h"
#include "editor/properties/ObjectPropertyCategoryMenu.h"
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/menus/Menu.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/world/core/World.h"
#include "tests/app/gpu/EditorRoadFixture.h"
#include "tests/support/GoldenImage.h"
#include "ui/controls/ControlCheckButton.h"

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace editor_every_object_road {

class EditorEveryObjectRoadGlTest : public EditorRoadFixture {
protected:
    EditorEveryObjectRoadGlTest() : EditorRoadFixture("editor-every-object-") {}

    static const engine::ui::ControlCheckButton* dynamicSwitch() {
        if (!panelOpen())
            return nullptr;
        for (const ObjectPropertyCategoryMenu* menu : panel()->categoryMenus())
            if (auto* found = dynamic_cast<const engine::ui::ControlCheckButton*>(menu->controlOf(0)))
                return found;
        return nullptr;
    }
    // The level's laser post: an obstacle that stands still until it is made dynamic.
    static const q::Obstacle* theObstacle() {
        const World* world = programview::world();
        if (!world)
            return nullptr;
        for (const q::GameObject* object : world->m_levelObjects)
            if (auto* found = dynamic_cast<const q::Obstacle*>(object);
                found && found->definitionId() == q::ObstacleId::LaserHolder)
                return found;
        return nullptr;
    }
    // Where the obstacle shows right of the panel.
    static engine::Point wantedPlace() { return engine::Point(400.0f, 200.0f); }
    // The tool panel's tab (the top right corner) and the camera-move button inside the panel, whose
    // "off" look is shown while the camera keeps its height.
    static const engine::Node* toolPanelTab() {
        const engine::Node* panel = screen() ? screen()->toolPanel() : nullptr;
        const engine::Node* menu = panel ? panel->findChildByTag(EditorScreenLayer::kTabMenuTag) : nullptr;
        return menu && menu->getChildren() && menu->getChildren()->count() > 0
                   ? static_cast<const engine::Node*>(menu->getChildren()->objectAtIndex(0))
                   : nullptr;
    }
    static bool toolPanelAtRest() {
        const EditorScreenLayer* shown = screen();
        return shown && shown->toolPanel() &&
               std::fabs(shown->toolPanel()->getPositionX() - shown->toolPanelTargetX()) < 0.5f;
    }
    static bool toolPanelOpen() {
        const EditorScreenLayer* shown = screen();
        return shown && shown->toolPanelTargetX() < shown->getContentSize().width;
    }
    // A click on the tool panel's tab opens the panel, a click on its camera-move button lets the
    // camera move up and down too, and a click on the tab closes the panel again. Then the level is panned by
    // drags until the obstacle shows where it is wanted (the camera's target moves as far as the obstacle's
    // place on screen is off).
    void showTheObstacle(std::vector<Step>& steps) {
        steps.push_back({"a click on the tool panel's tab",
                         [] { return mode() == 0 && !editorMenu() && toolPanelAtRest() && toolPanelTab(); },
                         [] {
                             if (!toolPanelOpen())
                                 running::click(toolPanelTab());
                         }});
        steps.push_back({"the tool panel open", [] { return toolPanelOpen() && toolPanelAtRest(); }, [] {}});
        steps.push_back({"a click on the camera-move button", [] { return true; },
                         [] {
                             if (!controller().freeVertical())
                                 running::click(screen()->cameraOffBar()->findChildByTag(0));
                         }});
        steps.push_back({"the camera free to move up and down",
                         [] { return controller().freeVertical() != 0; },
                         [] { running::click(toolPanelTab()); }});
        steps.push_back(
            {"the tool panel closed", [] { return !toolPanelOpen() && toolPanelAtRest(); }, [] {}});
        panLevel(steps, "the camera over the obstacle", [] {
            const engine::Point target = controller().camera().target;
            const engine::Point at = onScreen(theObstacle()->position());
            const engine::Point wanted = wantedPlace();
            return engine::Point(target.x + at.x - wanted.x, target.y + at.y - wanted.y);
        });
    }
    static bool obstacleSelected() {
        const std::vector<q::GameObject*>& members = controller().selection().members();
        return members.size() == 1 && members.front() == theObstacle();
    }
    // After the hub's continue card: editing the level, the obstacle selected.
    void selectTheObstacle(std::vector<Step>& steps) {
        steps.push_back(
            {"editing the level", [] { return editor() && mode() == 0 && theObstacle(); }, [] {}});
        steps.push_back(wait("faded in", 1.0f));
        showTheObstacle(steps);
        steps.push_back({"a click on the obstacle", [] { return theObstacle() != nullptr; },
                         [] { clickAt(onScreen(theObstacle()->position())); }});
        steps.push_back({"the obstacle selected", [] { return obstacleSelected(); }, [] {}});
    }
    // "N" opens the panel (unless it is open), and the panel lists the dynamic switch.
    void openSwitchPanel(std::vector<Step>& steps) {
        steps.push_back({"N unless open", [] { return true; },
                         [] {
                             if (!panelOpen())
                                 key(kKeyN, true);
                         }});
        steps.push_back({"release", [] { return true; }, [] { key(kKeyN, false); }});
        steps.push_back({"the panel with the switch", [] { return dynamicSwitch() != nullptr; }, [] {}});
        steps.push_back(wait("slid in", 1.0f));
    }
};

// Left of the panel's right edge: the panel alone, without the level's moving pictures.
golden::Image panelPart(const golden::Image& whole, int width) {
    golden::Image part;
    if (whole.width < width)
        return part;
    part.width = width;
    part.height = whole.height;
    for (int y = 0; y < whole.height; ++y) {
        const auto row = whole.rgb.begin() + static_cast<std::ptrdiff_t>(y) * whole.width * 3;
        part.rgb.insert(part.rgb.end(), row, row + width * 3);
    }
    return part;
}

TEST_F(EditorEveryObjectRoadGlTest, TheDynamicSwitchMakesTheObstacleFallAndIsKeptBySavingTheLevel) {
    // Slot 1 holds the level of every class and is the level to continue.
    writeSlots({{"properties/every-class.dat", "EVERY CLASS"}});
    bool clicked = false;
    bool continued = false;
    bool continuedAgain = false;
    bool wasDynamic = true;
    bool switchOffFirst = false;
    bool switchClicked = false;
    bool dynamicAfterClick = false;
    int bodyTypeInPlay = -1;
    float heightAtStart = 0.0f;
    float heightLater = 0.0f;
    bool exitClicked = false;
    bool dynamicReopened = false;
    bool switchOnReopened = false;
    golden::Image picture;
    std::vector<Step> steps = toContinuedLevel(clicked, continued);
    selectTheObstacle(steps);
    openSwitchPanel(steps);
    steps.push_back({"picture", [] { return true; },
                     [&] {
                         picture = screenshot("panel");
                         wasDynamic = theObstacle()->isDynamic();
                         switchOffFirst = !dynamicSwitch()->isChecked();
                         switchClicked = clickAt(middleOf(dynamicSwitch()));
                     }});
    steps.push_back({"the obstacle dynamic", [] { return theObstacle() && theObstacle()->isDynamic(); },
                     [&] { dynamicAfterClick = true; }});
    steps.push_back(wait("edit committed", 0.5f));
    tap(steps, "T", kKeyT);
    steps.push_back({"test play", [] { return mode() == 2 && theObstacle() && theObstacle()->body(); },
                     [&] { heightAtStart = theObstacle()->body()->GetPosition().y; }});
    // The play starts with the player's first jump.
    steps.push_back({"jump", [] { return true; }, [] { key(jumpKey(), true); }});
    steps.push_back(wait("held", 0.1f));
    steps.push_back({"jump released", [] { return true; }, [] { key(jumpKey(), false); }});
    steps.push_back({"ticking", [] { return programview::world()->m_tick > 30; },
                     [&] {
                         const q::Obstacle* obstacle = theObstacle();
                         heightLater =
                             obstacle && obstacle->body() ? obstacle->body()->GetPosition().y : 0.0f;
                         bodyTypeInPlay = obstacle && obstacle->body()
                                              ? static_cast<int>(obstacle->body()->GetType())
                                              : -1;
                     }});
    tap(steps, "T", kKeyT);
    steps.push_back({"editing", [] { return mode() == 0 && theObstacle(); }, [] {}});
    steps.push_back(wait("settled", 0.5f));
    steps.push_back({"menu button", [] { return screen() && screen()->menuBar(); },
                     [] {
                         const engine::Node* bar = screen()->menuBar();
                         running::click(bar->getChildren() ? static_cast<const engine::Node*>(
                                                                 bar->getChildren()->objectAtIndex(0))
                                                           : nullptr);
                     }});
    steps.push_back({"menu", [] { return mode() == 1 && editorMenuAtRest(); },
                     [&] { exitClicked = clickCard(kExitCard); }});
    steps.push_back(continueCard(continuedAgain));
    selectTheObstacle(steps);
    openSwitchPanel(steps);
    steps.push_back({"the switch again", [] { return true; },
                     [&] {
                         dynamicReopened = theObstacle()->isDynamic();
                         switchOnReopened = dynamicSwitch()->isChecked();
                     }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(continued);
    ASSERT_GT(picture.width, 0) << "stopped after: " << driver->reached();
    EXPECT_TRUE(golden::matchesGolden("editor-every-object-rows", panelPart(picture, 134), 8, 0.01));
    EXPECT_FALSE(wasDynamic);
    EXPECT_TRUE(switchOffFirst);
    EXPECT_TRUE(switchClicked);
    EXPECT_TRUE(dynamicAfterClick);
    EXPECT_EQ(bodyTypeInPlay, static_cast<int>(b2_dynamicBody));
    EXPECT_LT(heightLater, heightAtStart - 0.05f) << "the obstacle falls";
    EXPECT_TRUE(exitClicked);
    EXPECT_TRUE(continuedAgain);
    EXPECT_TRUE(dynamicReopened);
    EXPECT_TRUE(switchOnReopened);
}

} // namespace editor_every_object_road
