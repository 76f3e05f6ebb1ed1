// The result screen in the whole program, reached as a player reaches it: a versus round from the
// main menu (through the lobby and the multiplayer level selection) ends on it; its replay button
// watches the round again, and Escape in the replay brings the screen back. The world behind takes
// its light tint while the screen shows, and its look and sound come back while the replay runs.
#include "game/world/core/World.h"
#include "menus/front/MainMenuLayer.h"
#include "menus/lobby/MultiplayerCharacterSelectLayer.h"
#include "menus/lobby/MultiplayerLevelSelectLayer.h"
#include "menus/lobby/MultiplayerLevelSelectScene.h"
#include "menus/lobby/MultiplayerLobbyLayer.h"
#include "menus/lobby/MultiplayerLobbyScene.h"
#include "menus/result/LevelResultLayer.h"
#include "menus/result/MatchResultPages.h"
#include "play/render/WorldRenderLayer.h"
#include "services/config/DesktopConfig.h"
#include "tests/app/gpu/MenuRoadFixture.h"
#include "tests/app/gpu/RunningScreens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Finds the overlay with tag 5 in the running game scene and gives null in any other scene or
// while no such overlay is there. The steps use it both ways: not null means the screen has come,
// null that it has gone.
const LevelResultLayer* resultRoadScreen() {
    return running::overlay<LevelResultLayer>(5);
}

// Gives the tag of the focused item, or -9999 without a navigator or a focused item. That value is
// below zero, so the walk to the go button handles it like a control and presses right.
int32_t resultRoadFocus(const engine::ui::MenuPadNavigator* navigator) {
    const auto* item = navigator ? navigator->item(navigator->focusedItem()) : nullptr;
    return item ? item->tag : -9999;
}

// Null while another scene runs, so a step can ask for it in each frame until the lobby has come.
const MultiplayerLobbyLayer* resultRoadLobby() {
    auto* scene = dynamic_cast<const MultiplayerLobbyScene*>(running::scene());
    return scene ? scene->layer() : nullptr;
}

const MultiplayerLevelSelectLayer* resultRoadMatchLevels() {
    auto* scene = dynamic_cast<const MultiplayerLevelSelectScene*>(running::scene());
    return scene ? scene->layer() : nullptr;
}

// Actions are numbered in blocks of five per player, with players counted from 0: action 1 of
// player 1 is 5 * 1 + 1 = 6. The result stays 0 if the configuration writes no code.
int32_t resultRoadPlayerKey(int32_t player, int32_t action) {
    int32_t scancode = 0;
    programview::config().keyCodeForAction(5 * player + action, scancode);
    return scancode;
}

// What the world behind the screen showed at a moment.
struct WorldLook {
    // The defaults of the two numbers match no expected value (1 for the strength, 0.25 or 1 for
    // the sound), so a look that was never taken fails the test.
    bool tinted = false;
    float strength = -1.0f;
    float soundTarget = -1.0f;
    bool replay = false;
};

// Without a world, or with a render layer of another type, the defaults come back and the
// expectations at the end of the test report it.
WorldLook lookOfTheWorld() {
    WorldLook look;
    const World* world = running::world();
    auto* render = world ? dynamic_cast<const WorldRenderLayer*>(world->renderLayer()) : nullptr;
    if (!render)
        return look;
    look.tinted = render->lightTintActive();
    look.strength = render->tintStrength;
    look.soundTarget = world->m_soundFactorTarget;
    look.replay = world->replay().playing();
    return look;
}

// The roads play a round and its replay: on a small screen without bloom.
class ResultRoadGlTest : public MenuRoadFixture {
protected:
    ResultRoadGlTest() : MenuRoadFixture(640, 360) {}
    // A fatal failure in the base SetUp only returns from that function, so it is asked for here
    // before anything more is set up.
    void SetUp() override {
        MenuRoadFixture::SetUp();
        if (!HasFatalFailure())
            drawWithoutBloom();
    }

    // Versus from the main menu; players 1 and 2 join and get ready in the lobby, the first level
    // of the multiplayer level selection with go, and both join on the level's join screen.
    void intoAVersusRound(std::vector<Step>& steps) {
        // These calls only append to the list; the conditions and actions run later, inside run().
        // Lambdas that use a loop variable therefore capture it by value.
        steps.push_back({"main menu", [] { return running::menuLayer() != nullptr; }, [] {}});
        steps.push_back(wait("slid in", 0.6f));
        tap(steps, "down", kDown);
        tap(steps, "down", kDown);
        steps.push_back({"versus is focused",
                         [] { return running::menuFocus() == MainMenuLayer::kPadMultiplayer; }, [] {}});
        tap(steps, "enter", kEnter);
        steps.push_back({"lobby", [] { return resultRoadLobby() != nullptr; }, [] {}});
        steps.push_back(wait("slid in", 0.6f));
        // The state is the outer loop, so both players reach state 1 before either is sent on to
        // state 2: player 1, player 2, player 1, player 2. The key codes are looked up while the
        // list is built, before the program runs.
        for (int32_t state = 1; state <= 2; ++state) {
            for (int32_t player = 0; player < 2; ++player) {
                tap(steps, "jump of player " + std::to_string(player + 1), resultRoadPlayerKey(player, 1));
                steps.push_back({"the frame moved on",
                                 [player, state] {
                                     const MultiplayerLobbyLayer* lobby = resultRoadLobby();
                                     const MultiplayerCharacterSelectLayer* frame =
                                         lobby ? lobby->frame(player) : nullptr;
                                     return frame && frame->state() == state;
                                 },
                                 [] {}});
            }
        }
        tap(steps, "enter starts", kEnter);
        steps.push_back({"the multiplayer levels", [] { return resultRoadMatchLevels() != nullptr; }, [] {}});
        steps.push_back(wait("slid in", 0.6f));
        tap(steps, "enter on the first card", kEnter);
        // Down from the card to the controls, then right to the go button.
        for (int32_t i = 0; i < 6; ++i) {
            // The key depends on the focus at that moment, so it is chosen in the action and not
            // when the list is built. A tag of 0 or more (a card) gives down, a negative one
            // right, and on go nothing is pressed, so rounds left over of the six do no harm.
            steps.push_back({"towards go", [] { return true; },
                             [] {
                                 const int32_t focus = resultRoadFocus(resultRoadMatchLevels());
                                 if (focus != MultiplayerLevelSelectLayer::kGoTag)
                                     key(focus >= 0 ? kDown : kRight, true);
                             }});
            // Both keys are let go because the step before does not record which one it pressed.
            steps.push_back({"release", [] { return true; },
                             [] {
                                 key(kDown, false);
                                 key(kRight, false);
                             }});
            // The next round reads the focus again, so the move has to be done by then; an old
            // focus would send the same key once more.
            steps.push_back(wait("moved", 0.2f));
        }
        // Enter is sent only once the focus is on go; if the walk ended elsewhere, the run stops
        // at this step and its name tells where.
        steps.push_back(
            {"go is focused",
             [] { return resultRoadFocus(resultRoadMatchLevels()) == MultiplayerLevelSelectLayer::kGoTag; },
             [] {}});
        tap(steps, "enter on go", kEnter);
        steps.push_back({"join screen",
                         [] {
                             return running::world() &&
                                    running::world()->playState().state() == PlayState::Ready &&
                                    running::hud();
                         },
                         [] {}});
        steps.push_back(wait("settled", 0.5f));
        for (int32_t player = 0; player < 2; ++player)
            tap(steps, "player joins", resultRoadPlayerKey(player, 1));
    }
};

} // namespace

// The steps write into local variables captured by reference, which works because run() returns
// before they go out of scope. No key is sent between the joins and the result screen, so the
// round has to end without any play.
TEST_F(ResultRoadGlTest, AVersusRoundAndItsReplayEndOnTheResultScreen) {
    std::vector<Step> steps;
    intoAVersusRound(steps);
    int32_t roundLayout = -1;
    WorldLook atTheRoundsResult;
    WorldLook inTheReplay;
    WorldLook atTheReplaysResult;
    steps.push_back({"the round ends on the result screen", [] { return resultRoadScreen() != nullptr; },
                     [&] { roundLayout = resultRoadScreen()->layoutKind(); }});
    // The pages run; then the round's buttons show and the pad is free.
    steps.push_back({"the pages are over",
                     [] {
                         const LevelResultLayer* result = resultRoadScreen();
                         const engine::Node* buttons = result ? result->root()->findChildByTag(66) : nullptr;
                         return buttons && buttons->isVisible() && !result->locked;
                     },
                     [&] {
                         atTheRoundsResult = lookOfTheWorld();
                         screenshot("round-result");
                     }});
    tap(steps, "left to replay", kLeft);
    // Enter would act on whatever has the focus, so the replay button (tag 1) must have it first.
    steps.push_back({"replay is focused", [] { return resultRoadFocus(resultRoadScreen()) == 1; }, [] {}});
    tap(steps, "enter replays", kEnter);
    steps.push_back({"the replay runs",
                     [] { return !resultRoadScreen() && running::world()->replay().playing(); }, [] {}});
    steps.push_back(wait("watched", 1.5f));
    steps.push_back({"look", [] { return true; },
                     [&] {
                         inTheReplay = lookOfTheWorld();
                         screenshot("replay");
                     }});
    tap(steps, "escape ends the replay", kEscape);
    steps.push_back({"the result screen again", [] { return resultRoadScreen() != nullptr; }, [] {}});
    // The strength is compared with exactly 1 below, so the look is taken after this wait and not
    // in the first frame of the screen.
    steps.push_back(wait("slid in", 0.6f));
    steps.push_back({"look", [] { return true; },
                     [&] {
                         atTheReplaysResult = lookOfTheWorld();
                         screenshot("replay-result");
                     }});
    // Counted before the list is moved into run(), after which its size can no longer be relied
    // on.
    const size_t count = steps.size();
    EXPECT_EQ(run(std::move(steps), true), 0);
    // Fatal, because steps not taken leave the looks at their defaults, and the checks below would
    // only add failures that hide where the run stopped.
    ASSERT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached();
    EXPECT_EQ(roundLayout, LevelResultLayer::MultiplayerLayout);
    // Both result screens must leave the world in the same look: full tint and the sound's target
    // at a quarter.
    for (const WorldLook& shown : {atTheRoundsResult, atTheReplaysResult}) {
        EXPECT_TRUE(shown.tinted);
        EXPECT_FLOAT_EQ(shown.strength, 1.0f);
        EXPECT_FLOAT_EQ(shown.soundTarget, 0.25f);
    }
    EXPECT_TRUE(inTheReplay.replay);
    EXPECT_FALSE(inTheReplay.tinted) << "the world as it was while the round is watched";
    EXPECT_FLOAT_EQ(inTheReplay.soundTarget, 1.0f);
    // The replay still counts as playing behind its own result screen, which tells this screen
    // from the round's.
    EXPECT_TRUE(atTheReplaysResult.replay) << "the replay's result";
}
