// A game controller as a player's in the whole program: SDL's virtual controller, found through SDL's
// game-controller layer as a real pad is, and pressed button by button.
// - The menus by pad: the d-pad moves the main menu's focus, A presses, B goes back from the lobby.
//   The pad's player joins the versus lobby and gets ready with A and starts the match; a keyboard
//   player beside him joins on his jump key. In the round the pad's player flies on A and the
//   d-pad while the keyboard's player stays idle: both creatures stay in play and the round runs on
//   past GO. Start pauses the round under its pause menu, B resumes it; the round ends once the
//   idle creature is left behind.
// - The editor's pad rows: the d-pad nudges the selection, Y starts and ends test play, the
//   shoulders restart test play a checkpoint on or back, X restarts at the checkpoint reached, the
//   back button pauses test play (the pause menu's B leads back to editing) and, while editing,
//   opens the editor menu.
#include "editor/menus/EditorMenuLayer.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/runtime/EGLView.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/objects/core/GameObject.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/World.h"
#include "menus/front/MainMenuLayer.h"
#include "menus/lobby/MultiplayerCharacterSelectLayer.h"
#include "menus/lobby/MultiplayerLevelSelectLayer.h"
#include "menus/lobby/MultiplayerLevelSelectScene.h"
#include "menus/lobby/MultiplayerLobbyLayer.h"
#include "menus/lobby/MultiplayerLobbyScene.h"
#include "menus/pause/PauseMenuLayer.h"
#include "play/screens/GameHudLayer.h"
#include "services/config/DesktopConfig.h"
#include "services/controllers/ControllerManager.h"
#include "tests/app/gpu/EditorRoadFixture.h"
#include "tests/app/gpu/MenuRoadFixture.h"
#include "tests/app/gpu/RunningScreens.h"
#include "tests/support/VirtualPad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace pad_road {

using ProgramStep = ProgramRunFixture::Step;

// The pad plugged in once SDL's controller layer runs, and taken by the program as a player's.
std::vector<ProgramStep> plugInThePad() {
    return {{"the pad plugged in", [] { return virtualpad::plugIn(); }, [] {}},
            {"the program took it", [] { return connectedControllerCount == 1; }, [] {}}};
}

// A press of the pad's button and its release, a frame apart.
void padTap(std::vector<ProgramStep>& steps, const std::string& what, virtualpad::Button button) {
    steps.push_back({what, [] { return true; },
                     [button] {
                         if (!virtualpad::button(button, true))
                             ADD_FAILURE() << "the pad took no press";
                     }});
    steps.push_back({"release", [] { return true; }, [button] { virtualpad::button(button, false); }});
}

// Presses `button` every twelfth frame (releasing it six frames later) until `done` holds.
ProgramStep padUntil(const std::string& what, virtualpad::Button button, std::function<bool()> done) {
    auto frame = std::make_shared<int>(0);
    return {what,
            [frame, button, done] {
                const int n = (*frame)++;
                if (n % 12 == 6)
                    virtualpad::button(button, false);
                if (n % 12 != 0)
                    return false;
                if (done())
                    return true;
                virtualpad::button(button, true);
                return false;
            },
            [] {}};
}

// How far player `slot`'s creature stands from the start of the checkpoint the world is at, in
// metres; infinite without a creature or a checkpoint.
float distanceFromCheckpointStart(const World& world, size_t slot) {
    const auto& list = world.checkpoints().list();
    const int32_t index = world.checkpoints().index();
    const auto* checkpoint = index >= 0 && index < static_cast<int32_t>(list.size())
                                 ? dynamic_cast<const q::Checkpoint*>(list[static_cast<size_t>(index)])
                                 : nullptr;
    if (!checkpoint || world.m_players.size() <= slot || world.m_players[slot].avatars.empty())
        return std::numeric_limits<float>::infinity();
    const q::SpawnPoint start = checkpoint->spawnPointFor(static_cast<int32_t>(slot));
    const q::Position at = world.m_players[slot].avatars.front()->position();
    return std::hypot(at.x - start.x, at.y - start.y);
}

// ---------------------------------------------------------------------------------------------
// The menus and a versus round by pad.

const MultiplayerLobbyLayer* lobby() {
    const auto* scene = dynamic_cast<const MultiplayerLobbyScene*>(running::scene());
    return scene ? scene->layer() : nullptr;
}

// The state of the lobby's frame of a player (-1 without a lobby).
int32_t frameState(int32_t slot) {
    const MultiplayerLobbyLayer* shown = lobby();
    const MultiplayerCharacterSelectLayer* frame = shown ? shown->frame(slot) : nullptr;
    return frame ? frame->state() : -1;
}

const MultiplayerLevelSelectLayer* matchLevels() {
    const auto* scene = dynamic_cast<const MultiplayerLevelSelectScene*>(running::scene());
    return scene ? scene->layer() : nullptr;
}

int32_t matchFocus() {
    const MultiplayerLevelSelectLayer* layer = matchLevels();
    const auto* item = layer ? layer->item(layer->focusedItem()) : nullptr;
    return item ? item->tag : -9999;
}

// Player 2's jump key (the key configuration's action 6).
int32_t secondPlayersJump() {
    int32_t scancode = 0;
    programview::config().keyCodeForAction(6, scancode);
    return scancode;
}

// A player's creature: where it is, and whether it is still in play.
struct Creature {
    float x = std::numeric_limits<float>::quiet_NaN();
    float y = std::numeric_limits<float>::quiet_NaN();
    bool inPlay = false;
};

Creature creature(size_t slot) {
    const World* world = running::world();
    Creature seen;
    if (!world || world->m_players.size() <= slot || world->m_players[slot].avatars.empty())
        return seen;
    const Player& player = world->m_players[slot];
    const q::Position at = player.avatars.front()->position();
    seen.x = at.x;
    seen.y = at.y;
    seen.inPlay = player.eliminationTick == 0x7FFFF;
    return seen;
}

const PauseMenuLayer* pauseMenu() {
    return running::overlay<PauseMenuLayer>(TagPauseMenu);
}

class PadMenuRoadGlTest : public MenuRoadFixture {
protected:
    void SetUp() override {
        MenuRoadFixture::SetUp();
        if (!HasFatalFailure())
            drawWithoutBloom();
    }
    // From the main menu at rest, the d-pad down until the versus button has the focus.
    static void toVersus(std::vector<Step>& steps) {
        steps.push_back({"main menu", [] { return running::menuLayer() != nullptr; }, [] {}});
        steps.push_back(padUntil("down to versus", virtualpad::DpadDown,
                                 [] { return running::menuFocus() == MainMenuLayer::kPadMultiplayer; }));
    }
};

// The round's first second and a half: shorter than the camera takes to leave an idle creature
// behind, far longer than a crush on landing takes.
constexpr int32_t kWatchedTicks = 90;

TEST_F(PadMenuRoadGlTest, APadPlayerGoesThroughTheMenusAndFliesAVersusRoundBesideAnIdleKeyboardPlayer) {
    int32_t focusBeforeDown = -2;
    bool backToMenu = false;
    std::array<Creature, 2> atTakeOff{};
    std::array<Creature, 2> highest{};
    PlayState stateAfterMoments = PlayState::None;
    bool bothInPlay = true;
    int32_t endTick = -1;
    std::array<Creature, 2> atEnd{};
    int32_t tickPaused = -1;
    int32_t tickBeforeResume = -1;
    bool resumed = false;
    std::vector<Step> steps = plugInThePad();
    steps.push_back({"main menu", [] { return running::menuLayer() != nullptr; }, [] {}});
    steps.push_back(wait("slid in", 0.6f));
    steps.push_back({"before", [] { return true; }, [&] { focusBeforeDown = running::menuFocus(); }});
    // Focus and press: the d-pad to the versus button, A into the lobby; B back to the main menu.
    toVersus(steps);
    padTap(steps, "A", virtualpad::A);
    steps.push_back({"lobby", [] { return lobby() != nullptr; }, [] {}});
    steps.push_back(wait("slid in", 0.6f));
    padTap(steps, "B", virtualpad::B);
    steps.push_back(
        {"main menu again", [] { return running::menuLayer() != nullptr; }, [&] { backToMenu = true; }});
    steps.push_back(wait("slid in", 0.6f));
    toVersus(steps);
    padTap(steps, "A", virtualpad::A);
    steps.push_back({"lobby", [] { return lobby() != nullptr; }, [] {}});
    steps.push_back(wait("slid in", 0.6f));
    // The pad's player joins and gets ready with A; the keyboard's second player with his jump key.
    for (int32_t state = 1; state <= 2; ++state) {
        padTap(steps, "A on the pad's frame", virtualpad::A);
        steps.push_back({"the pad's frame moved on", [state] { return frameState(0) == state; }, [] {}});
        tap(steps, "player 2's jump", secondPlayersJump());
        steps.push_back({"player 2's frame moved on", [state] { return frameState(1) == state; }, [] {}});
    }
    padTap(steps, "A starts", virtualpad::A);
    steps.push_back({"the multiplayer levels", [] { return matchLevels() != nullptr; }, [] {}});
    steps.push_back(wait("slid in", 0.6f));
    padTap(steps, "A on the first card", virtualpad::A);
    steps.push_back(padUntil("down to the controls", virtualpad::DpadDown, [] { return matchFocus() < 0; }));
    steps.push_back(padUntil("right to go", virtualpad::DpadRight,
                             [] { return matchFocus() == MultiplayerLevelSelectLayer::kGoTag; }));
    steps.push_back(wait("settled", 0.2f));
    padTap(steps, "A on go", virtualpad::A);
    steps.push_back({"join screen",
                     [] {
                         const World* world = running::world();
                         const GameHudLayer* hud = running::hud();
                         return world && world->playState().state() == PlayState::Ready && hud &&
                                hud->joinPanels().size() == 2;
                     },
                     [] {}});
    steps.push_back(wait("settled", 0.5f));
    padTap(steps, "A joins the pad's player", virtualpad::A);
    steps.push_back(wait("joined", 0.1f));
    tap(steps, "player 2 joins", secondPlayersJump());
    // From half a second after GO the pad's player holds right and beats his wings three times a
    // second; player 2 stays idle.
    int32_t goTick = -1;
    steps.push_back(
        {"GO", [] { return running::world() && running::world()->playState().state() == PlayState::Playing; },
         [&] { goTick = running::world()->m_tick; }});
    auto frames = std::make_shared<int>(0);
    steps.push_back({"the round's first moments",
                     [&, frames] {
                         const World* world = running::world();
                         // Half a second after GO the pad's player takes off.
                         const int n = (*frames)++ - 30;
                         if (n == 0) {
                             atTakeOff = {creature(0), creature(1)};
                             highest = atTakeOff;
                             virtualpad::button(virtualpad::DpadRight, true);
                         }
                         if (n >= 0 && (n % 20 == 0 || n % 20 == 14))
                             virtualpad::button(virtualpad::A, n % 20 == 0);
                         if (!world || world->playState().state() != PlayState::Playing)
                             return true;
                         for (size_t slot = 0; slot < 2; ++slot) {
                             const Creature now = creature(slot);
                             bothInPlay = bothInPlay && now.inPlay;
                             if (!(now.y <= highest[slot].y))
                                 highest[slot].y = now.y;
                         }
                         return world->m_tick >= goTick + kWatchedTicks;
                     },
                     [&] {
                         virtualpad::button(virtualpad::A, false);
                         virtualpad::button(virtualpad::DpadRight, false);
                         stateAfterMoments =
                             running::world() ? running::world()->playState().state() : PlayState::None;
                         for (size_t slot = 0; slot < 2; ++slot)
                             highest[slot].x = creature(slot).x;
                     }});
    // Start pauses the round under its menu; B resumes it.
    padTap(steps, "Start", virtualpad::Start);
    steps.push_back({"the pause menu",
                     [] {
                         const PauseMenuLayer* menu = pauseMenu();
                         return menu && !menu->locked && running::world()->playState().paused();
                     },
                     [&] { tickPaused = running::world()->m_tick; }});
    steps.push_back(wait("paused a while", 0.5f));
    steps.push_back({"still", [] { return true; }, [&] { tickBeforeResume = running::world()->m_tick; }});
    padTap(steps, "B", virtualpad::B);
    steps.push_back({"play again", [] { return !pauseMenu() && !running::world()->playState().paused(); },
                     [&] { resumed = true; }});
    // Nobody flies on: the round ends once the camera has left the idle creature behind.
    steps.push_back(
        {"the round is over",
         [] { return running::world() && running::world()->playState().state() == PlayState::Done; },
         [&] {
             endTick = running::world()->m_tick;
             atEnd = {creature(0), creature(1)};
         }});
    const size_t count = steps.size();
    EXPECT_EQ(run(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached();
    EXPECT_NE(focusBeforeDown, MainMenuLayer::kPadMultiplayer);
    EXPECT_TRUE(backToMenu);
    EXPECT_EQ(stateAfterMoments, PlayState::Playing) << "the round still runs a second and a half after GO";
    EXPECT_TRUE(bothInPlay) << "both creatures stay in play meanwhile";
    EXPECT_GT(highest[0].y - atTakeOff[0].y, 0.2f) << "the pad's player flew";
    EXPECT_GT(highest[0].x - atTakeOff[0].x, 1.0f) << "and went right";
    EXPECT_NEAR(highest[1].x, atTakeOff[1].x, 0.1f) << "the idle player stayed";
    EXPECT_EQ(tickBeforeResume, tickPaused) << "the round stood still under the pause menu";
    EXPECT_TRUE(resumed);
    EXPECT_GT(endTick - goTick, kWatchedTicks) << "not a round over at GO";
    EXPECT_TRUE(atEnd[0].inPlay) << "the creature that flew ahead is still in play";
    EXPECT_FALSE(atEnd[1].inPlay) << "the idle one was left behind";
}

// ---------------------------------------------------------------------------------------------
// The editor's pad rows.

class PadEditorRoadGlTest : public EditorRoadFixture {
protected:
    PadEditorRoadGlTest() : EditorRoadFixture("editor-pad-") {}

    static const EditorController* editing() { return programview::editor(); }
    // Where test play stands after a restart: the checkpoint, the state, the tick and how far the
    // creature is from the checkpoint's start.
    struct Restart {
        int32_t checkpoint = -1;
        PlayState state = PlayState::None;
        int32_t tick = -1;
        float offStart = std::numeric_limits<float>::infinity();
    };
    static Restart restartSeen() {
        const World& world = *programview::world();
        return {world.checkpoints().index(), world.playState().state(), world.m_tick,
                distanceFromCheckpointStart(world, 0)};
    }
    // A, held until the creature has flown half a second, then let go.
    static void flyAMoment(std::vector<Step>& steps) {
        auto pressed = std::make_shared<int32_t>(0);
        steps.push_back({"A", [] { return programview::world()->playState().state() == PlayState::Ready; },
                         [pressed] {
                             *pressed = programview::world()->m_tick;
                             virtualpad::button(virtualpad::A, true);
                         }});
        steps.push_back({"flying",
                         [pressed] {
                             const World& world = *programview::world();
                             return world.playState().state() == PlayState::Playing &&
                                    world.m_tick >= *pressed + 30;
                         },
                         [] { virtualpad::button(virtualpad::A, false); }});
    }
};

TEST_F(PadEditorRoadGlTest, TheDpadNudgesYPlaysTheShouldersAndXRestartAndBackPausesAndOpensTheMenu) {
    const q::GameObject* chosen = nullptr;
    q::Position before{};
    q::Position afterRight{};
    q::Position afterUp{};
    int32_t firstCheckpoint = -1;
    Restart forward;
    Restart again;
    Restart back;
    bool editingAfterY = false;
    int32_t tickPaused = -1;
    int32_t tickBeforeLeaving = -1;
    bool editingAfterPause = false;
    bool menuOpened = false;
    std::vector<Step> steps{
        {"editing the file",
         [] { return editor() && mode() == 0 && programview::world()->checkpoints().list().size() == 3; },
         [] {}},
    };
    for (Step& step : plugInThePad())
        steps.push_back(std::move(step));
    steps.push_back(wait("settled", 0.3f));
    steps.push_back({"a click on an obstacle in view", [] { return cameraAtRest() && obstacleInView(); },
                     [&] {
                         chosen = obstacleInView();
                         clickAt(onActiveLayer(chosen->position()));
                     }});
    steps.push_back({"selected", [&] { return editing()->selection().contains(chosen); },
                     [&] { before = chosen->position(); }});
    padTap(steps, "right on the d-pad", virtualpad::DpadRight);
    steps.push_back({"nudged right", [&] { return chosen->position().x != before.x; },
                     [&] { afterRight = chosen->position(); }});
    padTap(steps, "up on the d-pad", virtualpad::DpadUp);
    steps.push_back({"nudged up", [&] { return chosen->position().y != afterRight.y; },
                     [&] { afterUp = chosen->position(); }});
    padTap(steps, "Y", virtualpad::Y);
    steps.push_back(
        {"test play",
         [] { return mode() == 2 && programview::world()->playState().state() == PlayState::Ready; },
         [&] { firstCheckpoint = programview::world()->checkpoints().index(); }});
    steps.push_back(wait("shown", 0.3f));
    flyAMoment(steps);
    padTap(steps, "the right shoulder", virtualpad::RightShoulder);
    steps.push_back(wait("restarted", 0.3f));
    steps.push_back({"a checkpoint on", [] { return true; }, [&] { forward = restartSeen(); }});
    flyAMoment(steps);
    padTap(steps, "X", virtualpad::X);
    steps.push_back({"restarted at the checkpoint",
                     [] { return programview::world()->playState().state() == PlayState::Ready; }, [] {}});
    steps.push_back(wait("settled", 0.3f));
    steps.push_back({"the same checkpoint", [] { return true; }, [&] { again = restartSeen(); }});
    flyAMoment(steps);
    padTap(steps, "the left shoulder", virtualpad::LeftShoulder);
    steps.push_back(wait("restarted", 0.3f));
    steps.push_back({"a checkpoint back", [] { return true; }, [&] { back = restartSeen(); }});
    flyAMoment(steps);
    padTap(steps, "Y", virtualpad::Y);
    steps.push_back({"editing", [] { return mode() == 0; }, [&] { editingAfterY = true; }});
    steps.push_back(wait("settled", 0.3f));
    padTap(steps, "Y", virtualpad::Y);
    steps.push_back(
        {"test play again",
         [] { return mode() == 2 && programview::world()->playState().state() == PlayState::Ready; }, [] {}});
    flyAMoment(steps);
    // The back button pauses test play under the pause menu, whose B leads back to editing.
    padTap(steps, "back", virtualpad::Back);
    steps.push_back(
        {"paused under the pause menu",
         [] { return editor()->findChildByTag(TagPauseMenu) && programview::world()->playState().paused(); },
         [&] { tickPaused = programview::world()->m_tick; }});
    steps.push_back(wait("menu in", 1.0f));
    steps.push_back(
        {"still", [] { return true; }, [&] { tickBeforeLeaving = programview::world()->m_tick; }});
    padTap(steps, "B", virtualpad::B);
    steps.push_back({"editing after the pause menu",
                     [] { return mode() == 0 && !editor()->findChildByTag(TagPauseMenu); },
                     [&] { editingAfterPause = true; }});
    steps.push_back(wait("settled", 0.3f));
    padTap(steps, "back", virtualpad::Back);
    steps.push_back({"the editor menu", [] { return mode() == 1 && editorMenu() != nullptr; },
                     [&] { menuOpened = true; }});
    const size_t count = steps.size();
    EXPECT_EQ(
        runProgram(std::move(steps), true, {"--editor", std::string(QUILLOW_FIXTURES) + "/editor/basic.dat"}),
        0);
    EXPECT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached();
    // A press of the d-pad moves the selection its way by one nudge of a centimetre, and only its way.
    EXPECT_NEAR(afterRight.x - before.x, 0.01f, 1e-3f);
    EXPECT_NEAR(afterRight.y, before.y, 1e-4f);
    EXPECT_NEAR(afterUp.y - afterRight.y, 0.01f, 1e-3f);
    EXPECT_NEAR(afterUp.x, afterRight.x, 1e-4f);
    EXPECT_EQ(firstCheckpoint, 0);
    // The shoulders restart a checkpoint on and back: the tick from 0, the creature at the start.
    EXPECT_EQ(forward.checkpoint, 1);
    EXPECT_EQ(forward.state, PlayState::Ready);
    EXPECT_EQ(forward.tick, 0);
    EXPECT_LT(forward.offStart, 0.05f);
    EXPECT_EQ(back.checkpoint, 0);
    EXPECT_EQ(back.state, PlayState::Ready);
    EXPECT_EQ(back.tick, 0);
    EXPECT_LT(back.offStart, 0.05f);
    // X puts the creature back at the start of the checkpoint it reached.
    EXPECT_EQ(again.checkpoint, 1);
    EXPECT_LT(again.offStart, 0.05f);
    EXPECT_TRUE(editingAfterY);
    EXPECT_EQ(tickBeforeLeaving, tickPaused) << "test play stood still under the pause menu";
    EXPECT_TRUE(editingAfterPause);
    EXPECT_TRUE(menuOpened);
}

} // namespace pad_road
