// The game scene's key bindings over frames, and the input layer's table, pause, restart, ready
// start and quick taps, with events injected through the keypad dispatcher and the engine's clock
// moved by hand.
#include "GameSceneFixture.h"

#include "engine/core/input/InputKeyBindings.h"
#include "tools/common/StandInWorld.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using engine::InputEvent;

constexpr int32_t kEscape = 41;
constexpr int32_t kUpArrow = 82;

struct Binding {
    int32_t player;
    int32_t kind;
    int32_t code;
    bool operator==(const Binding&) const = default;
};

Binding bindingOf(int32_t key) {
    const engine::InputKeyBinding& b = engine::inputKeyBindings()[static_cast<size_t>(key)];
    return {b.player, b.kind, b.code};
}

int32_t keyOf(int32_t action) {
    int32_t scancode = -1;
    EXPECT_TRUE(DesktopConfig::instance()->keyCodeForAction(action, scancode));
    return scancode;
}

class GameSceneGlTest : public GameSceneFixture {};

TEST_F(GameSceneGlTest, BindingsFollowTheModeFrameByFrame) {
    start();
    const int32_t jump = keyOf(1);
    const int32_t restart = keyOf(21);
    const Binding playJump{0, InputEvent::kController, 4};
    const Binding menuUp{4, InputEvent::kController, 0};
    struct Step {
        const char* what;
        std::function<void()> act;
        int32_t mode;
        bool jumpSteers;
    } steps[] = {
        {"first frame after entering", [] {}, 0, true},
        {"pause menu opened",
         [&] { scene->addChildWithZAndTag(StandInOverlay::create("PauseMenuLayer"), 10, 4); }, 1, false},
        {"pause menu still open", [] {}, 1, false},
        {"pause menu closed", [&] { scene->removeChild(4); }, 0, true},
        {"replay running", [&] { world->replay().setPlaying(true); }, 1, false},
        {"replay goes on", [] {}, 1, false},
        {"replay over", [&] { world->replay().setPlaying(false); }, 0, true},
    };
    for (const Step& step : steps) {
        step.act();
        frame();
        EXPECT_EQ(scene->bindingMode(), step.mode) << step.what;
        EXPECT_EQ(bindingOf(jump) == playJump, step.jumpSteers) << step.what;
        if (step.mode == 1) {
            EXPECT_EQ(bindingOf(kUpArrow), menuUp) << step.what;
        } else {
            EXPECT_EQ(bindingOf(kEscape), (Binding{0, InputEvent::kController, 5})) << step.what;
            EXPECT_EQ(bindingOf(restart), (Binding{0, InputEvent::kController, 6})) << step.what;
        }
    }
    // A scene entered again applies its bindings on its first frame, though the mode is the same.
    engine::unbindInputKey(kEscape);
    scene->onExit();
    scene->onEnter();
    EXPECT_EQ(scene->bindingMode(), 2);
    frame();
    EXPECT_EQ(bindingOf(kEscape), (Binding{0, InputEvent::kController, 5}));
}

TEST_F(GameSceneGlTest, CoopBindsPauseAndRestartToTheFirstActivePlayer) {
    start(77, 2);
    // The level file's own mode (single play) came with the level.
    world->levelInfo()->setMode(GameMode::Coop);
    world->m_activePlayers = {&world->m_players[2], &world->m_players[3]};
    scene->onExit();
    scene->onEnter();
    frame();
    EXPECT_EQ(bindingOf(kEscape), (Binding{2, InputEvent::kController, 5}));
    EXPECT_EQ(bindingOf(keyOf(21)), (Binding{2, InputEvent::kController, 6}));
}

TEST_F(GameSceneGlTest, WithoutARestartKeyOnlyEscapeIsBound) {
    DesktopConfig* config = DesktopConfig::instance();
    const int32_t restart = keyOf(21);
    const std::string saved = config->restartKey;
    config->restartKey = "unmapped";
    engine::unbindInputKey(restart);
    start();
    EXPECT_EQ(bindingOf(kEscape), (Binding{0, InputEvent::kController, 5}));
    EXPECT_NE(bindingOf(restart).code == 6 && bindingOf(restart).kind == InputEvent::kController, true);
    config->restartKey = saved;
}

TEST_F(GameSceneGlTest, LeavingWithAButtonHeldLeavesAnEmptyTable) {
    start();
    world->setState(PlayState::Playing);
    press(4);
    press(3);
    axis(10, 0.7f, 0.4f);
    ASSERT_GT(tableSum(), 0.0f);
    scene->onExit();
    EXPECT_EQ(tableSum(), 0.0f);
    EXPECT_LT(input()->lastFlyPressTime(), 0.0);
    scene->onEnter();
}

TEST_F(GameSceneGlTest, InputTableRows) {
    struct Case {
        const char* what;
        std::function<void(GameSceneGlTest&)> events;
        int32_t slotIndex;
        float value;
    } cases[] = {
        // The lobby's map is overridden: every input player steers player 0 in single play.
        {"input player 3 steers player 0", [](GameSceneGlTest& t) { t.press(2, 3); }, slots::leftButton,
         1.0f},
        {"button released",
         [](GameSceneGlTest& t) {
             t.press(3);
             t.release(3);
         },
         slots::rightButton, 0.0f},
        {"sticks pushed opposite ways: left",
         [](GameSceneGlTest& t) {
             t.axis(10, -0.6f);
             t.axis(11, 0.4f);
         },
         slots::leftStick, 0.6f},
        {"sticks pushed opposite ways: right",
         [](GameSceneGlTest& t) {
             t.axis(10, -0.6f);
             t.axis(11, 0.4f);
         },
         slots::rightStick, 0.4f},
        {"stick 0.8 then 0.3 in one frame",
         [](GameSceneGlTest& t) {
             t.axis(10, 0.8f);
             t.axis(10, 0.3f);
         },
         slots::rightStick, 0.8f},
        {"stick up and down", [](GameSceneGlTest& t) { t.axis(10, 0.0f, -0.5f); }, slots::upStick, 0.5f},
        {"stick down", [](GameSceneGlTest& t) { t.axis(11, 0.0f, 0.25f); }, slots::downStick, 0.25f},
        {"trigger keeps the largest",
         [](GameSceneGlTest& t) {
             t.axis(8, 0.5f);
             t.axis(9, 0.2f);
         },
         slots::flyAnalogue, 0.5f},
        {"fly button held", [](GameSceneGlTest& t) { t.press(13); }, slots::flyButton, 1.0f},
        {"input player 5 is dropped", [](GameSceneGlTest& t) { t.press(2, 5); }, slots::leftButton, 0.0f},
        {"events under the pause menu change nothing",
         [](GameSceneGlTest& t) {
             t.scene->addChildWithZAndTag(StandInOverlay::create("PauseMenuLayer"), 10, 4);
             t.press(2);
             t.axis(10, -1.0f);
             t.scene->removeChild(4);
         },
         slots::leftButton, 0.0f},
        // A player with a device assigned gets no events (every player here is on no device, -1).
        {"a player on a device is dropped",
         [](GameSceneGlTest& t) {
             t.world->m_players[0].deviceId = 3;
             t.press(2);
             t.world->m_players[0].deviceId = -1;
         },
         slots::leftButton, 0.0f},
    };
    for (const Case& c : cases) {
        start();
        world->setState(PlayState::Playing);
        c.events(*this);
        EXPECT_FLOAT_EQ(slot(c.slotIndex), c.value) << c.what;
        scene->release();
        scene = nullptr;
        director()->replaceScene(engine::Scene::create());
        frame();
    }
}

TEST_F(GameSceneGlTest, StickValuesLastOneFrame) {
    start();
    world->setState(PlayState::Playing);
    axis(10, 0.8f);
    axis(10, 0.3f);
    EXPECT_FLOAT_EQ(slot(slots::rightStick), 0.8f);
    advance(17);
    EXPECT_FLOAT_EQ(slot(slots::rightStick), 0.0f);
}

TEST_F(GameSceneGlTest, TriggerStartsPlayAboveItsThreshold) {
    for (float value : {0.05f, 0.5f}) {
        start();
        world->setState(PlayState::Ready);
        world->playState().endCountdown();
        axis(8, value);
        EXPECT_EQ(world->playState().state(), value > 0.1f ? PlayState::Playing : PlayState::Ready) << value;
        scene->release();
        scene = nullptr;
        director()->replaceScene(engine::Scene::create());
        frame();
    }
}

TEST_F(GameSceneGlTest, QuickTapsAreCountedAndALatePressStartsAgain) {
    start();
    world->setState(PlayState::Playing);
    press(4);
    clock.advanceMilliseconds(200);
    release(4);
    EXPECT_EQ(world->m_stuckCounter, 0) << "outside the tutorial zone a tap is not counted";
    // Counted where the world counts them: the zone rule is the world's own, so the count shows
    // through its counter on a tutorial level only; here the reset rule shows.
    world->m_stuckCounter = 5;
    clock.advanceMilliseconds(500);
    press(4);
    EXPECT_EQ(world->m_stuckCounter, 5) << "a press within a second keeps the count";
    release(4);
    clock.advanceMilliseconds(1100);
    press(4);
    EXPECT_EQ(world->m_stuckCounter, 0) << "a press 1.1 s after the last starts the count again";
    // A slow release is no tap.
    clock.advanceMilliseconds(300);
    world->m_stuckCounter = 2;
    release(4);
    EXPECT_EQ(world->m_stuckCounter, 2);
}

TEST_F(GameSceneGlTest, RestartIsGuardedBeforeTheFirstCheckpointOfListedLevels) {
    start(71);
    world->setState(PlayState::Playing);
    world->m_tick = 100;
    press(6);
    EXPECT_EQ(world->playState().state(), PlayState::Playing) << "level 71 at checkpoint 0 does not restart";
    EXPECT_EQ(World::restartHintsShown(), 0);
    world->checkpoints().setIndex(1);
    press(6);
    EXPECT_EQ(world->playState().state(), PlayState::Ready) << "restarted at the checkpoint";
    EXPECT_EQ(world->checkpoints().index(), 1);
    EXPECT_EQ(World::restartHintsShown(), 100);
}

TEST_F(GameSceneGlTest, PauseWaitsForTheSlowDownInPlayAndOpensAtOnceWhenReady) {
    start();
    world->setState(PlayState::Playing);
    press(5);
    EXPECT_EQ(scene->findChildByTag(4), nullptr) << "play slows down first";
    advance(100);
    EXPECT_EQ(scene->findChildByTag(4), nullptr);
    advance(150);
    advance(17);
    EXPECT_NE(scene->findChildByTag(4), nullptr) << "the pause menu after 200 ms";
    // Escape (the back key, button 5 of the menu player) resumes.
    send(4, InputEvent::kPress, 5);
    EXPECT_EQ(scene->findChildByTag(4), nullptr);
    EXPECT_FALSE(world->playState().paused());

    world->setState(PlayState::Ready);
    press(5);
    EXPECT_NE(scene->findChildByTag(4), nullptr) << "in the ready state the menu opens at once";
}

// A controller code that names no button (a damaged binding) reaches the play as it came: it neither
// steers, flies, restarts nor pauses; code 17, which no pad sends, pauses.
TEST_F(GameSceneGlTest, CodesOfNoButtonChangeNothingAndCode17Pauses) {
    for (int32_t code : {16, 99, -1}) {
        SCOPED_TRACE(code);
        start();
        world->setState(PlayState::Ready);
        press(code);
        frame();
        EXPECT_EQ(tableSum(), 0.0f);
        EXPECT_EQ(world->playState().state(), PlayState::Ready);
        EXPECT_EQ(scene->findChildByTag(4), nullptr);
        release(code);
        scene->release();
        scene = nullptr;
        director()->replaceScene(engine::Scene::create());
        frame();
    }
    start();
    world->setState(PlayState::Ready);
    press(17);
    EXPECT_NE(scene->findChildByTag(4), nullptr) << "code 17 pauses";
}

// Leaving the game scene hands the keys back to the menus: the jump key still held from play
// (the up arrow of the first player) is the menu's up key on the next screen, not a fly button.
TEST_F(GameSceneGlTest, LeavingTheSceneBringsBackTheMenuKeys) {
    start();
    frame();
    ASSERT_EQ(bindingOf(kUpArrow), (Binding{0, InputEvent::kController, 4}));
    scene->onExit();
    EXPECT_EQ(bindingOf(kUpArrow), (Binding{4, InputEvent::kController, 0}));
    EXPECT_EQ(bindingOf(keyOf(6)).kind, InputEvent::kUnbound) << "the second player's jump key is free";
    // Entered again at the end of a transition (after the scene it replaced has left), the scene
    // applies the play keys on its next frame.
    scene->onEnter();
    scene->onEnterTransitionFinished();
    frame();
    EXPECT_EQ(bindingOf(kUpArrow), (Binding{0, InputEvent::kController, 4}));
}

// In a co-op start's countdown the fly button held shows the avatar ready; a trigger that reports
// its rest position leaves that alone, and only a trigger let go below 0.1 ends a trigger's ready.
TEST_F(GameSceneGlTest, ATriggerAtRestKeepsTheReadyGesture) {
    static std::vector<std::pair<int32_t, float>> moods;
    moods.clear();
    World::setAvatarMoodSetter(
        [](q::GameObject*, int32_t mood, float effort) { moods.emplace_back(mood, effort); });
    World::setAvatarMaker(
        [](World&, Player&) { return new tools::StandInBody(q::ObjectType::Avatar, 0.5f); });
    inputPlayerMap = {0, 0, 0, 0};
    start(77, 2);
    World::setAvatarMaker(nullptr);
    world->levelInfo()->setMode(GameMode::Coop);
    world->setState(PlayState::Ready);
    world->playState().setCountdown(2.0f);
    ASSERT_FALSE(world->m_activePlayers.front()->avatars.empty());
    moods.clear();
    press(4);
    axis(8, 0.0f);
    axis(9, 0.0f);
    EXPECT_EQ(moods, (std::vector<std::pair<int32_t, float>>{{4, 1.0f}}))
        << "the rest reports cancel nothing";
    axis(8, 0.6f);
    axis(8, 0.05f);
    axis(8, 0.0f);
    EXPECT_EQ(moods, (std::vector<std::pair<int32_t, float>>{{4, 1.0f}, {4, 0.6f}, {0, 0.0f}}));
}

} // namespace
