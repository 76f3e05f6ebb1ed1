// The keyboard as a player's reaches the whole program, through the X server:
// - in the editor, on a level of five checkpoints: Alt+Right and Alt+Left move the view from
//   checkpoint to checkpoint, and in test play restart the level at the checkpoint, also when Alt and
//   the arrow come in one go (as a quick hand or `xdotool key alt+Right` gives them): the tick starts
//   again and the creature stands at the checkpoint's start;
// - the arrows nudge the selected object a hundredth of a metre a press; Backspace and Delete delete
//   the selection and open no menu; Escape opens the editor menu and closes it again; the deleted objects
//   stay gone from the level the exit card saves;
// - in the menus Backspace goes back a screen; Alt+Enter switches the window to windowed and back to
//   full screen, and Alt+F4 ends the program.
#include "editor/menus/EditorMenuLayer.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/runtime/DisplaySettings.h"
#include "engine/core/runtime/EGLView.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/World.h"
#include "menus/packs/LevelPackScene.h"
#include "tests/app/gpu/EditorRoadFixture.h"
#include "tests/app/gpu/MenuRoadFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace keyboard_road {

class EditorKeysRoadGlTest : public EditorRoadFixture {
protected:
    EditorKeysRoadGlTest() : EditorRoadFixture("editor-keys-") {}

    static constexpr int32_t kBackspace = 42;
    static constexpr int32_t kDelete = 76;
    static constexpr int32_t kRight = 79;
    static constexpr int32_t kLeft = 80;
    static constexpr int32_t kUp = 82;
    // The editor menu's exit card.
    static constexpr int32_t kExitCard = 16;

    // A slab, a crate and three checkpoints; and five checkpoints along a level.
    static std::string basicLevel() { return std::string(QUILLOW_FIXTURES) + "/editor/basic.dat"; }
    static std::string checkpointLevel() { return std::string(QUILLOW_FIXTURES) + "/editor/checkpoints.dat"; }
    static const EditorController* editing() { return programview::editor(); }
    static int32_t objectCount() { return editing() ? editing()->levelObjectCount() : -1; }
    static float cameraX() { return editing() ? editing()->camera().target.x : 0.0f; }
    static bool menuShown() {
        const EditorMenuLayer* menu = editorMenu();
        return mode() == 1 && menu && menu->isTouchEnabled() &&
               menu->menuAnimationDirection() == EditorMenuLayer::kIdle;
    }
    // How far player 1's creature stands from the start of the checkpoint the world is at, in metres;
    // infinite without a creature or a checkpoint.
    static float distanceFromCheckpointStart(const World& world) {
        const auto& list = world.checkpoints().list();
        const int32_t index = world.checkpoints().index();
        const auto* checkpoint = index >= 0 && index < static_cast<int32_t>(list.size())
                                     ? dynamic_cast<const q::Checkpoint*>(list[static_cast<size_t>(index)])
                                     : nullptr;
        if (!checkpoint || world.m_players.empty() || world.m_players.front().avatars.empty())
            return std::numeric_limits<float>::infinity();
        const q::SpawnPoint start = checkpoint->spawnPointFor(0);
        const q::Position at = world.m_players.front().avatars.front()->position();
        return std::hypot(at.x - start.x, at.y - start.y);
    }
    // Alt and the arrow pressed and released in one go: the program sees all four in one frame.
    static void altWithArrowInOneGo(std::vector<Step>& steps, const std::string& arrow) {
        steps.push_back({"Alt+" + arrow + " in one go", [] { return true; },
                         [arrow] {
                             if (std::system(("xdotool key alt+" + arrow).c_str()) != 0)
                                 ADD_FAILURE() << "xdotool took no alt+" << arrow;
                         }});
    }
    static bool inLevel(const q::GameObject* object) {
        const auto& objects = programview::world()->m_levelObjects;
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    }
    // A click on the highest obstacle in view (at its middle, or that many metres to its side), once
    // the view rests; then the wait until the selection holds it (and the rest of its group), whose
    // size is noted.
    void selectInView(std::vector<Step>& steps, const q::GameObject*& chosen, int32_t& selected,
                      float aside = 0.0f) {
        steps.push_back({"an obstacle in view", [] { return cameraAtRest() && obstacleInView() != nullptr; },
                         [&chosen, aside] {
                             chosen = obstacleInView();
                             const q::Position at = chosen->position();
                             clickAt(onActiveLayer(q::Position{at.x + aside, at.y, at.z}));
                         }});
        steps.push_back(
            {"selected", [&chosen] { return editing()->selection().contains(chosen); },
             [&selected] { selected = static_cast<int32_t>(editing()->selection().members().size()); }});
        steps.push_back(wait("gizmo shown", 0.3f));
    }
};

TEST_F(EditorKeysRoadGlTest, AltAndTheArrowsJumpBetweenCheckpointsAndRestartThereInTestPlay) {
    std::vector<float> views;
    std::vector<int32_t> checkpoints;
    std::vector<PlayState> states;
    std::vector<int32_t> ticks;
    std::vector<float> offStart;
    const auto noteView = [&views] { views.push_back(cameraX()); };
    const auto notePlay = [&] {
        const World& world = *programview::world();
        checkpoints.push_back(world.checkpoints().index());
        states.push_back(world.playState().state());
        ticks.push_back(world.m_tick);
        offStart.push_back(distanceFromCheckpointStart(world));
    };
    std::vector<Step> steps{
        {"editing the file",
         [] { return editor() && mode() == 0 && programview::world()->checkpoints().list().size() == 5; },
         noteView},
        wait("settled", 0.5f)};
    altWithArrowInOneGo(steps, "Right");
    steps.push_back({"the second checkpoint", [&views] { return cameraX() != views.back(); }, noteView});
    keyWithAlt(steps, "Alt+Right", kRight);
    steps.push_back({"the third checkpoint", [&views] { return cameraX() != views.back(); }, noteView});
    keyWithAlt(steps, "Alt+Left", kLeft);
    steps.push_back({"the second again", [&views] { return cameraX() != views.back(); }, noteView});
    tap(steps, "T", kKeyT);
    steps.push_back(
        {"test play",
         [] { return mode() == 2 && programview::world()->playState().state() == PlayState::Ready; },
         notePlay});
    for (const auto& [what, arrow, inOneGo] :
         {std::tuple{"Alt+Right", kRight, true}, {"Alt+Right", kRight, false}, {"Alt+Left", kLeft, false}}) {
        // The creature flies half a second first: a restart starts the tick again and puts it back
        // at the checkpoint's start.
        steps.push_back({"jump", [] { return true; }, [] { key(jumpKey(), true); }});
        steps.push_back(
            {"flying", [] { return programview::world()->m_tick >= 30; }, [] { key(jumpKey(), false); }});
        if (inOneGo)
            altWithArrowInOneGo(steps, "Right");
        else
            keyWithAlt(steps, what, arrow);
        steps.push_back(wait("restarted", 0.5f));
        steps.push_back({"where it restarted", [] { return true; }, notePlay});
    }
    tap(steps, "T", kKeyT);
    steps.push_back({"editing again", [] { return mode() == 0; }, [] {}});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true, {"--editor", checkpointLevel()}), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    ASSERT_EQ(views.size(), 4u);
    EXPECT_GT(views[1], views[0]) << "Alt+Right moves the view on to the next checkpoint";
    EXPECT_GT(views[2], views[1]);
    EXPECT_FLOAT_EQ(views[3], views[1]) << "Alt+Left moves it back to the one before";
    // Test play starts at the checkpoint in view, the second.
    EXPECT_EQ(checkpoints, (std::vector<int32_t>{1, 2, 3, 2}));
    EXPECT_EQ(states, (std::vector<PlayState>(4, PlayState::Ready))) << "each restart is ready to play";
    EXPECT_EQ(ticks, (std::vector<int32_t>{0, 0, 0, 0})) << "each restart starts the tick again";
    for (size_t i = 0; i < offStart.size(); ++i)
        EXPECT_LT(offStart[i], 0.05f) << "the creature stands at the checkpoint's start, restart " << i;
}

TEST_F(EditorKeysRoadGlTest, BackspaceAndDeleteDeleteTheSelectionAndEscapeOpensAndClosesTheMenu) {
    const q::GameObject* first = nullptr;
    const q::GameObject* second = nullptr;
    int32_t firstSelected = 0;
    int32_t secondSelected = 0;
    int32_t objects = -1;
    int32_t afterBackspace = -1;
    int32_t afterDelete = -1;
    bool menuAfterDeletes = true;
    bool menuOpened = false;
    bool menuClosed = false;
    bool exitClicked = false;
    bool continued = false;
    int32_t reopened = -1;
    q::Position before{};
    engine::Point nudge;
    // The crate on the slab, then the slab, both in view from the start.
    std::vector<Step> steps{
        {"editing the file",
         [] { return editor() && mode() == 0 && programview::world()->checkpoints().list().size() == 3; },
         [&] { objects = objectCount(); }},
        wait("settled", 0.5f)};
    selectInView(steps, first, firstSelected);
    // The arrows nudge the selection.
    steps.push_back({"before the nudge", [] { return true; }, [&] { before = first->position(); }});
    tap(steps, "Right", kRight);
    tap(steps, "Up", kUp);
    steps.push_back(
        {"nudged", [&] { return first->position().y != before.y; },
         [&] { nudge = engine::Point(first->position().x - before.x, first->position().y - before.y); }});
    tap(steps, "Backspace", kBackspace);
    steps.push_back({"deleted by Backspace", [&] { return !inLevel(first); },
                     [&] {
                         first = nullptr;
                         afterBackspace = objectCount();
                     }});
    // The slab's right end: its middle and left end lie under the distance bar at the screen's bottom.
    selectInView(steps, second, secondSelected, 0.8f);
    tap(steps, "Delete", kDelete);
    steps.push_back({"deleted by Delete", [&] { return !inLevel(second); },
                     [&] {
                         second = nullptr;
                         afterDelete = objectCount();
                     }});
    steps.push_back(wait("no menu follows", 0.5f));
    steps.push_back({"still editing", [] { return true; },
                     [&] { menuAfterDeletes = mode() != 0 || editorMenu() != nullptr; }});
    tap(steps, "Escape", kEscape);
    steps.push_back({"the menu", [] { return menuShown(); }, [&] { menuOpened = true; }});
    tap(steps, "Escape", kEscape);
    steps.push_back(
        {"the menu closed", [] { return mode() == 0 && !editorMenu(); }, [&] { menuClosed = true; }});
    tap(steps, "Escape", kEscape);
    steps.push_back({"the menu again", [] { return menuShown(); },
                     [&] {
                         const engine::Node* card = editorMenu()->card(kExitCard);
                         const engine::Node* cardMenu =
                             card ? card->findChildByTag(EditorMenuLayer::kCardMenuTag) : nullptr;
                         exitClicked = running::click(
                             cardMenu ? cardMenu->findChildByTag(EditorMenuLayer::kCardItemTag) : nullptr);
                     }});
    steps.push_back(continueCard(continued));
    steps.push_back({"the saved level open", [] { return editor() && mode() == 0 && programview::world(); },
                     [&] { reopened = objectCount(); }});
    const size_t stepCount = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true, {"--editor", basicLevel()}), 0);
    EXPECT_EQ(driver->done.size(), stepCount) << "stopped after: " << driver->reached();
    // An arrow is also a player's pad direction: a press moves the selection once all the same.
    EXPECT_NEAR(nudge.x, 0.01f, 1e-4f);
    EXPECT_NEAR(nudge.y, 0.01f, 1e-4f);
    EXPECT_GT(firstSelected, 0);
    EXPECT_GT(secondSelected, 0);
    EXPECT_EQ(afterBackspace, objects - firstSelected);
    EXPECT_EQ(afterDelete, objects - firstSelected - secondSelected);
    EXPECT_FALSE(menuAfterDeletes) << "deleting opens no menu";
    EXPECT_TRUE(menuOpened);
    EXPECT_TRUE(menuClosed);
    EXPECT_TRUE(exitClicked);
    EXPECT_TRUE(continued);
    EXPECT_EQ(reopened, afterDelete) << "the saved level keeps none of the deleted objects";
}

class MenuKeysRoadGlTest : public MenuRoadFixture {
protected:
    static constexpr int32_t kF4 = 61;

    static int32_t displayMode() {
        const engine::DisplaySettings* settings = programview::displaySettings();
        return settings ? settings->mode : -1;
    }
};

TEST_F(MenuKeysRoadGlTest, BackspaceGoesBackFromTheLevelPacksToTheMainMenu) {
    bool packs = false;
    bool menuAgain = false;
    std::vector<Step> steps{{"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
                            wait("slid in", 0.5f)};
    tap(steps, "Enter", kEnter);
    steps.push_back({"level packs",
                     [] { return dynamic_cast<const LevelPackScene*>(running::scene()) != nullptr; },
                     [&] { packs = true; }});
    steps.push_back(wait("slid in", 1.0f));
    steps.push_back(backKeyStep());
    steps.push_back(
        {"main menu again", [] { return running::menuLayer() != nullptr; }, [&] { menuAgain = true; }});
    EXPECT_EQ(run(std::move(steps), true), 0);
    EXPECT_TRUE(packs);
    EXPECT_TRUE(menuAgain) << "stopped after: " << driver->reached();
}

TEST_F(MenuKeysRoadGlTest, AltEnterSwitchesTheWindowBothWaysAndAltF4EndsTheProgram) {
    std::vector<int32_t> modes;
    const auto noteMode = [&modes] { modes.push_back(displayMode()); };
    std::vector<Step> steps{{"main menu", [] { return running::menuLayer() != nullptr; }, noteMode},
                            wait("slid in", 0.5f)};
    keyWithAlt(steps, "Alt+Enter", kEnter);
    steps.push_back(
        {"windowed", [] { return displayMode() == engine::DisplaySettings::Windowed; }, noteMode});
    steps.push_back(wait("settled", 0.5f));
    keyWithAlt(steps, "Alt+Enter", kEnter);
    steps.push_back(
        {"full screen", [] { return displayMode() == engine::DisplaySettings::Fullscreen; }, noteMode});
    steps.push_back(wait("settled", 0.5f));
    // The program ends on the press of F4 with Alt held; the steps after it are not reached.
    steps.push_back({"Alt down", [] { return true; }, [] { key(kLeftAltKey, true); }});
    steps.push_back({"F4", [] { return true; }, [] { key(kF4, true); }});
    steps.push_back({"never reached", [] { return false; }, [] {}});
    EXPECT_EQ(run(std::move(steps), false), 0);
    EXPECT_EQ(modes,
              (std::vector<int32_t>{engine::DisplaySettings::Fullscreen, engine::DisplaySettings::Windowed,
                                    engine::DisplaySettings::Fullscreen}));
    EXPECT_EQ(driver->reached(), "F4") << "Alt+F4 ends the program";
    EXPECT_LT(driver->frames, ProgramRunFixture::Driver::kFrameBound);
    // The keys of the test's keyboard are let go for whatever runs next on this server.
    key(kF4, false);
    key(kLeftAltKey, false);
}

} // namespace keyboard_road
