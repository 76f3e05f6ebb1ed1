// The editing screen's controls by hand in the whole program, through the X server's mouse and the
// keyboard, on a screen of 640 × 360 without bloom:
// - the two side tabs, the catalogue's "+" and the property panel's gear, each open their own panel:
//   on a new level, after a test play and on a level opened by the hub's continue card;
// - a test play flown into the end point ends by itself once the view comes to the level's end: the
//   editor comes back with its menu, and behind it the level's end point in view (a golden picture);
// - on a new maker's crate, a drag from the gizmo's centre under the tutorial's moving hint moves it,
//   and a drag of the gizmo's scale slider by its handle is in the slot's file once the slider is let
//   go, before Alt+F4.
#include "editor/catalogue/ObjectSelector.h"
#include "editor/catalogue/ObjectSelectorCategoryMenu.h"
#include "editor/model/EditorStorage.h"
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "services/config/DesktopConfig.h"
#include "tests/app/gpu/EditorRoadFixture.h"
#include "ui/controls/ControlSlider.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace editor_controls_road {

class EditorControlsRoadGlTest : public EditorRoadFixture {
protected:
    EditorControlsRoadGlTest() : EditorRoadFixture("editor-controls-") {}

    static constexpr int32_t kF4 = 61;
    static constexpr int32_t kTab = 43;
    static constexpr int32_t kObstacles = 1;

    static bool catalogueOpen() { return catalogue() && catalogue()->isOpen(); }
    // The place of the crate (obstacle 2) among the obstacles' entries.
    static size_t crateEntry() {
        const std::vector<CatalogueItem>& entries = block(kObstacles)->entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].index == 2)
                return i;
        ADD_FAILURE() << "no crate in the catalogue";
        return 0;
    }
    // Which side panel is open: "catalogue", "properties", "both" or "none".
    static std::string openPanels() {
        const bool left = catalogueOpen();
        const bool right = panelOpen();
        return left && right ? "both" : left ? "catalogue" : right ? "properties" : "none";
    }
    // A click on the catalogue's tab, then on the property panel's, then on the property panel's
    // again (which closes it): what each click left open, in `seen`, after "when".
    void clickTabs(std::vector<Step>& steps, const std::string& when, std::vector<std::string>& seen) {
        const struct {
            const char* what;
            bool catalogueTab;
        } clicks[] = {
            {"the catalogue's tab", true}, {"the property panel's tab", false}, {"it again", false}};
        for (const auto& click : clicks) {
            const bool catalogueTab = click.catalogueTab;
            steps.push_back(
                {when + ": a click on " + click.what, [] { return mode() == 0 && catalogue() && panel(); },
                 [catalogueTab] {
                     const engine::Node* tab = catalogueTab
                                                   ? static_cast<const engine::Node*>(catalogue()->tabItem())
                                                   : panel()->tabItem();
                     running::click(tab);
                 }});
            steps.push_back(wait(when + ": slid", 0.8f));
            steps.push_back({when + ": what is open", [] { return true; },
                             [&seen, when] { seen.push_back(when + " " + openPanels()); }});
        }
    }
    static int32_t actionKey(int32_t action) {
        int32_t scancode = 0;
        programview::config().keyCodeForAction(action, scancode);
        return scancode;
    }
    static const q::GameObject* firstAvatar() {
        const World* world = programview::world();
        if (!world || world->m_activePlayers.empty() || world->m_activePlayers.front()->avatars.empty())
            return nullptr;
        return world->m_activePlayers.front()->avatars.front();
    }
    // The player flies through the open-air level: the fly key held while the avatar is below the end
    // point's mouth (or sinks fast just above it), the right key held all the way; the first press
    // starts the play. The flight ends when every avatar has gone into the end point.
    static void flyToTheEnd(std::vector<Step>& steps, bool& reached) {
        auto held = std::make_shared<std::pair<bool, bool>>(false, false);
        auto hold = [held](bool flying, bool rightwards) {
            if (flying != held->first)
                key(actionKey(1), flying);
            if (rightwards != held->second)
                key(actionKey(3), rightwards);
            *held = {flying, rightwards};
        };
        steps.push_back({"flight",
                         [&reached, hold] {
                             const World* world = programview::world();
                             if (!world || mode() != 2)
                                 return true;
                             if (world->playState().state() == 9 && !world->arrived().empty()) {
                                 reached = true;
                                 return true;
                             }
                             const q::GameObject* avatar = firstAvatar();
                             if (world->playState().state() == 2) {
                                 hold(true, false);
                             } else if (avatar && avatar->body()) {
                                 const b2Vec2 at = avatar->body()->GetPosition();
                                 const float sinking = avatar->body()->GetLinearVelocity().y;
                                 hold(at.y < 4.5f || (at.y < 5.5f && sinking < -1.0f), true);
                             }
                             return false;
                         },
                         [hold] { hold(false, false); }});
    }
    static std::vector<std::string> expectedTabs(const std::string& when) {
        return {when + " catalogue", when + " properties", when + " none"};
    }
};

TEST_F(EditorControlsRoadGlTest, EachTabOpensItsOwnPanelOnANewLevelAndAfterATestPlay) {
    bool clicked = false;
    std::vector<std::string> seen;
    std::vector<Step> steps = toPageThree(clicked);
    newLevel(steps);
    steps.push_back(wait("settled", 1.0f));
    clickTabs(steps, "new level", seen);
    tap(steps, "T", kKeyT);
    steps.push_back({"test play", [] { return mode() == 2; }, [] {}});
    steps.push_back(wait("playing", 0.5f));
    tap(steps, "Escape", kEscape);
    steps.push_back({"pause menu", [] { return editor() && editor()->findChildByTag(4); }, [] {}});
    steps.push_back(wait("pause menu in", 0.5f));
    tap(steps, "Escape again", kEscape);
    steps.push_back({"editing again", [] { return mode() == 0; }, [] {}});
    steps.push_back(wait("settled", 0.5f));
    clickTabs(steps, "after the play", seen);
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    std::vector<std::string> expected = expectedTabs("new level");
    for (const std::string& each : expectedTabs("after the play"))
        expected.push_back(each);
    EXPECT_EQ(seen, expected);
}

TEST_F(EditorControlsRoadGlTest, EachTabOpensItsOwnPanelOnALevelFromTheContinueCard) {
    writeSlots({{"properties/logic.dat", "LOGIC"}});
    bool clicked = false;
    bool continued = false;
    std::vector<std::string> seen;
    std::vector<Step> steps = toContinuedLevel(clicked, continued);
    steps.push_back({"editing the level", [] { return editor() && mode() == 0; }, [] {}});
    steps.push_back(wait("settled", 1.0f));
    clickTabs(steps, "continued", seen);
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(continued);
    EXPECT_EQ(seen, expectedTabs("continued"));
}

TEST_F(EditorControlsRoadGlTest, ATestPlayThatReachesTheEndPipeReturnsToEditingWithTheLevelInView) {
    writeSlots({{"editor/publish.dat", "OPEN AIR"}});
    bool clicked = false;
    bool continued = false;
    bool reachedTheEnd = false;
    bool endInView = false;
    golden::Image picture;
    std::vector<Step> steps = toContinuedLevel(clicked, continued);
    steps.push_back({"editing the level", [] { return editor() && mode() == 0; }, [] {}});
    steps.push_back(wait("settled", 1.0f));
    tap(steps, "T", kKeyT);
    steps.push_back({"test play", [] { return mode() == 2; }, [] {}});
    flyToTheEnd(steps, reachedTheEnd);
    // The play ends by itself and the editor comes back, its menu over the level.
    steps.push_back({"back in the editor",
                     [] {
                         const EditorMenuLayer* menu = editorMenu();
                         return mode() == 1 && menu &&
                                menu->menuAnimationDirection() == EditorMenuLayer::kIdle &&
                                menu->isTouchEnabled();
                     },
                     [] {}});
    tap(steps, "Escape closes the menu", kEscape);
    steps.push_back({"editing", [] { return mode() == 0 && !editorMenu(); }, [] {}});
    steps.push_back(wait("settled", 1.0f));
    steps.push_back({"picture", [] { return cameraAtRest(); },
                     [&] {
                         picture = screenshot("after-the-end");
                         const float x =
                             onScreen(programview::world()->checkpoints().endPoint()->position()).x;
                         endInView = x > 0.0f && x < programview::glView()->getDesignSize().width;
                     }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    EXPECT_TRUE(reachedTheEnd);
    EXPECT_TRUE(endInView) << "the view on the level's end";
    ASSERT_GT(picture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("editor-after-the-end", picture, 8, 0.01));
}

// A new maker's crate dragged out of the catalogue onto a new level and clicked: the tutorial's moving
// hint stands beside the gizmo, and a drag from the handle's centre moves the crate. Then a drag of the
// gizmo's slider by its handle (which stands at an end of the track, beside the draw-order arrows)
// scales it: the change is in the slot's file as soon as the slider is let go, so that Alt+F4 right
// after it loses nothing.
TEST_F(EditorControlsRoadGlTest, TheGizmoMovesAndScalesACrateAndTheScaleIsKeptWhenTheWindowClosesRightAfter) {
    static const q::GameObject* placed = nullptr;
    placed = nullptr;
    bool clicked = false;
    bool hintShown = false;
    q::Position beforeMove{};
    q::Position afterMove{};
    float scaleBefore = 0.0f;
    float scaleAfter = 0.0f;
    std::string slotFile;
    std::string fileBefore;
    auto selectedWithSlider = [] {
        return placed && controller().m_selection.contains(placed) && controller().m_selection.scaleSlider();
    };
    std::vector<Step> steps = toPageThree(clicked);
    newLevel(steps);
    steps.push_back(wait("settled", 1.0f));
    tap(steps, "Tab", kTab);
    steps.push_back({"catalogue open", [] { return catalogueOpen(); }, [] {}});
    steps.push_back(wait("slid in", 1.0f));
    steps.push_back({"unfold the obstacles", [] { return block(kObstacles) != nullptr; },
                     [] { clickAt(headerCentre(block(kObstacles))); }});
    steps.push_back({"unfolded", [] { return block(kObstacles) && block(kObstacles)->isExpanded(); }, [] {}});
    steps.push_back(wait("drawn", 0.5f));
    auto before = std::make_shared<std::set<const q::GameObject*>>();
    steps.push_back({"drag an obstacle out", [] { return true; },
                     [before] {
                         for (const q::GameObject* object : programview::world()->m_levelObjects)
                             before->insert(object);
                         dragFrom(entryCentre(block(kObstacles), crateEntry()), engine::Point(460.0f, 220.0f),
                                  6);
                     }});
    steps.push_back({"placed",
                     [before] {
                         for (const q::GameObject* object : programview::world()->m_levelObjects)
                             if (!before->count(object))
                                 placed = object;
                         return placed != nullptr;
                     },
                     [] {}});
    steps.push_back(wait("dropped", 0.5f));
    tap(steps, "Tab closes the catalogue", kTab);
    steps.push_back({"catalogue closed", [] { return !catalogueOpen(); }, [] {}});
    steps.push_back(wait("slid out", 1.0f));
    steps.push_back(
        {"click on empty level", [] { return true; },
         [] { clickAt(engine::Point(programview::glView()->getDesignSize().width * 0.8f, 300.0f)); }});
    steps.push_back({"deselected", [] { return controller().m_selection.empty(); }, [] {}});
    steps.push_back({"click on it", [] { return true; }, [] { clickAt(onScreen(placed->position())); }});
    steps.push_back({"selected with its slider", selectedWithSlider, [] {}});
    steps.push_back(wait("gizmo drawn", 0.5f));
    steps.push_back({"the moving hint", [] { return true; },
                     [&] {
                         const ObjectGroupSelection& selection = controller().m_selection;
                         hintShown =
                             selection.m_moveTutorialWanted && selection.m_buttonRow &&
                             selection.m_buttonRow->findChildByTag(ObjectGroupSelection::kHelpBubbleTag);
                         beforeMove = placed->position();
                     }});
    heldDrag(
        steps, "a drag from the handle's centre", selectedWithSlider,
        [] {
            const engine::Point centre = middleOf(controller().m_selection.m_handle);
            return std::pair{centre, engine::Point(centre.x - 60.0f, centre.y)};
        },
        4, 0.1f);
    steps.push_back(wait("let go", 0.5f));
    steps.push_back({"moved", selectedWithSlider, [&] { afterMove = placed->position(); }});
    steps.push_back({"a drag of the slider", selectedWithSlider, [&] {
                         scaleBefore = placed->scale();
                         slotFile =
                             editorSlotFileName(controller().m_level->slotNumber, EditorSlotFile::level);
                         fileBefore = readFile(dataFile(slotFile));
                         engine::ui::ControlSlider* slider = controller().m_selection.scaleSlider();
                         // A press on the handle and a drag towards the end the value is not at.
                         const engine::Size size = slider->getContentSize();
                         const bool atTop = slider->getValue() >
                                            (slider->getMinimumValue() + slider->getMaximumValue()) / 2.0f;
                         const engine::Point from = middleOf(slider->getThumbSprite());
                         const engine::Point to = programview::toWorld(
                             *slider, engine::Point(size.width * (atTop ? 0.2f : 0.8f), size.height * 0.5f));
                         dragFrom(from, to, 4);
                     }});
    steps.push_back(wait("let go", 0.2f));
    // Alt+F4 ends the program on the press of F4; the steps after it are not reached.
    steps.push_back({"Alt down", [] { return true; },
                     [&] {
                         scaleAfter = placed->scale();
                         key(kLeftAltKey, true);
                     }});
    steps.push_back({"F4", [] { return true; }, [] { key(kF4, true); }});
    steps.push_back({"never reached", [] { return false; }, [] {}});
    EXPECT_EQ(runProgram(std::move(steps), false), 0);
    key(kF4, false);
    key(kLeftAltKey, false);
    EXPECT_EQ(driver->reached(), "F4") << "Alt+F4 ends the program";
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(hintShown) << "the tutorial's moving hint";
    EXPECT_LT(afterMove.x, beforeMove.x - 0.3f) << "the drag from the handle's centre moved the crate";
    EXPECT_NE(scaleAfter, scaleBefore) << "the drag scaled the crate";
    ASSERT_FALSE(fileBefore.empty());
    EXPECT_TRUE(readFile(dataFile(slotFile)) != fileBefore) << "the scaled obstacle is in the slot's file";
}

} // namespace editor_controls_road
