// The properties every level object has, in the whole program from a clean start: the level with one
// object of every class is editor slot 1 and the level to continue. From the main menu the editor
// button opens the hub, whose continue card opens the level in the editor; a click selects the
// laser post (an obstacle that stands still), "N" shows the panel with its rows (a picture of the
// panel), and a click on the dynamic switch makes it dynamic: in test play its body falls. Back in
// the editor, the menu's exit card saves the level and leaves for the hub; its continue card opens
// the level again, where the obstacle's switch is still on.
#include "editor/core/ObjectGroupSelection.h"
#include "editor/menus/EditorMenuLayer.h"
#include "editor/properties/ObjectPropertyCategoryMenu.h"
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditorScreenLayer.h"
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

    static engine::ui::ControlCheckButton* dynamicSwitch() {
        if (!panelOpen())
            return nullptr;
        for (ObjectPropertyCategoryMenu* menu : panel()->categoryMenus())
            if (auto* found = dynamic_cast<engine::ui::ControlCheckButton*>(menu->controlOf(0)))
                return found;
        return nullptr;
    }
    // The level's laser post: an obstacle that stands still until it is made dynamic.
    static q::Obstacle* theObstacle() {
        World* world = World::instance();
        if (!world)
            return nullptr;
        for (q::GameObject* object : world->m_levelObjects)
            if (auto* found = dynamic_cast<q::Obstacle*>(object); found && found->definitionId() == q::ObstacleId::LaserHolder)
                return found;
        return nullptr;
    }
    // Where the obstacle shows right of the panel.
    static engine::Point wantedPlace() { return engine::Point(400.0f, 200.0f); }
    // Moves the camera by an offset in points and jumps there; nothing is selected.
    static void moveCamera(const engine::Point& by) {
        EditorCameraRecord& camera = controller().camera();
        camera.target = engine::Point(camera.target.x + by.x, camera.target.y + by.y);
        camera.jump();
        controller().m_selection.deselectAll();
    }
    // The camera is brought over the obstacle in three steps: how far the obstacle moves on screen
    // for a known move of the camera gives the move that puts it where it is wanted.
    void showTheObstacle(std::vector<Step>& steps) {
        auto before = std::make_shared<engine::Point>();
        auto after = std::make_shared<engine::Point>();
        steps.push_back({"a known camera move", [] { return theObstacle() != nullptr; }, [before] {
                             *before = onScreen(theObstacle()->position());
                             moveCamera(engine::Point(64.0f, 64.0f));
                         }});
        steps.push_back(wait("moved", 0.2f));
        steps.push_back({"the camera over the obstacle", [] { return true; }, [before, after] {
                             *after = onScreen(theObstacle()->position());
                             // Screen points per camera point on each axis.
                             const float sx = (after->x - before->x) / 64.0f;
                             const float sy = (after->y - before->y) / 64.0f;
                             const engine::Point wanted = wantedPlace();
                             moveCamera(engine::Point(std::fabs(sx) > 0.1f ? (wanted.x - after->x) / sx : 0.0f,
                                                      std::fabs(sy) > 0.1f ? (wanted.y - after->y) / sy : 0.0f));
                         }});
        steps.push_back(wait("camera moved", 0.5f));
    }
    static bool obstacleSelected() {
        const std::vector<q::GameObject*>& members = controller().m_selection.members();
        return members.size() == 1 && members.front() == theObstacle();
    }
    // After the hub's continue card: editing the level, the obstacle selected.
    void selectTheObstacle(std::vector<Step>& steps) {
        steps.push_back({"editing the level", [] { return editor() && mode() == 0 && theObstacle(); }, [] {}});
        steps.push_back(wait("faded in", 1.0f));
        showTheObstacle(steps);
        steps.push_back({"a click on the obstacle", [] { return theObstacle() != nullptr; },
                         [] { clickAt(onScreen(theObstacle()->position())); }});
        steps.push_back({"the obstacle selected", [] { return obstacleSelected(); }, [] {}});
    }
    // "N" opens the panel (unless it is open), and the panel lists the dynamic switch.
    void openSwitchPanel(std::vector<Step>& steps) {
        steps.push_back({"N unless open", [] { return true; }, [] {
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
    writePropertySlots({{"every-class.dat", "EVERY CLASS"}});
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
    steps.push_back({"picture", [] { return true; }, [&] {
                         picture = screenshot("panel");
                         wasDynamic = theObstacle()->isDynamic();
                         switchOffFirst = !dynamicSwitch()->isChecked();
                         switchClicked = clickAt(middleOf(dynamicSwitch()));
                     }});
    steps.push_back({"the obstacle dynamic", [] { return theObstacle() && theObstacle()->isDynamic(); },
                     [&] { dynamicAfterClick = true; }});
    steps.push_back(wait("edit committed", 0.5f));
    tap(steps, "T", kKeyT);
    steps.push_back({"test play", [] { return mode() == 2 && theObstacle() && theObstacle()->body(); }, [&] {
                         heightAtStart = theObstacle()->body()->GetPosition().y;
                     }});
    // The play starts with the player's first jump.
    steps.push_back({"jump", [] { return true; }, [] { key(jumpKey(), true); }});
    steps.push_back(wait("held", 0.1f));
    steps.push_back({"jump released", [] { return true; }, [] { key(jumpKey(), false); }});
    steps.push_back({"ticking", [] { return World::instance()->m_tick > 30; },
                     [&] {
                         q::Obstacle* obstacle = theObstacle();
                         heightLater = obstacle && obstacle->body() ? obstacle->body()->GetPosition().y : 0.0f;
                         bodyTypeInPlay = obstacle && obstacle->body() ? static_cast<int>(obstacle->body()->GetType()) : -1;
                     }});
    tap(steps, "T", kKeyT);
    steps.push_back({"editing", [] { return mode() == 0 && theObstacle(); }, [] {}});
    steps.push_back(wait("settled", 0.5f));
    steps.push_back({"menu button", [] { return screen() && screen()->menuBar(); },
                     [] {
                         engine::Node* bar = screen()->menuBar();
                         running::click(bar->getChildren() ? static_cast<engine::Node*>(bar->getChildren()->objectAtIndex(0))
                                                           : nullptr);
                     }});
    steps.push_back({"menu",
                     [] {
                         auto* menu = dynamic_cast<EditorMenuLayer*>(editor() ? editor()->findChildByTag(EditorScene::kMenuTag)
                                                                              : nullptr);
                         return mode() == 1 && menu && menu->isTouchEnabled() &&
                                menu->menuAnimationDirection() == EditorMenuLayer::kIdle;
                     },
                     [&] {
                         auto* menu = dynamic_cast<EditorMenuLayer*>(editor()->findChildByTag(EditorScene::kMenuTag));
                         engine::Node* card = menu->card(16);
                         engine::Node* cardMenu = card ? card->findChildByTag(EditorMenuLayer::kCardMenuTag) : nullptr;
                         exitClicked = running::click(cardMenu ? cardMenu->findChildByTag(EditorMenuLayer::kCardItemTag)
                                                               : nullptr);
                     }});
    steps.push_back(continueCard(continuedAgain));
    selectTheObstacle(steps);
    openSwitchPanel(steps);
    steps.push_back({"the switch again", [] { return true; }, [&] {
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
