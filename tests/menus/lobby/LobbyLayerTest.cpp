#include "tests/menus/lobby/LobbyFixture.h"

#include "engine/core/input/InputEvent.h"
#include "engine/core/input/InputKeyBindings.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/node/Layer.h"
#include "menus/lobby/MultiplayerLobbyLayer.h"
#include "online/content/LevelStartContent.h"
#include "online/service/OnlineLevel.h"
#include "play/screens/GameInputLayer.h"
#include "ui/screens/MenuAnimator.h"

#include <array>

namespace {

using Frame = MultiplayerCharacterSelectLayer;
constexpr int32_t E = Frame::kEmpty;
constexpr int32_t J = Frame::kJoined;
constexpr int32_t R = Frame::kReady;

// A popup that slides, standing in for the screens the lobby may show under tag 500.
class SlidingOverlay : public engine::Layer, public engine::ui::MenuAnimator {
public:
    static SlidingOverlay* create() {
        auto* overlay = new SlidingOverlay();
        overlay->init();
        overlay->autorelease();
        return overlay;
    }
    void onMenuAnimationFinished(int) override {}
};

class LobbyLayerTest : public LobbyTest {
protected:
    // A lobby whose frames stand in the states, with the input players mapped as given.
    MultiplayerLobbyLayer* makeLobby(const std::array<int32_t, 4>& states, const std::array<int32_t, 4>& map,
                                     GameSetup setup = GameSetup()) {
        deviceFrameMap = map;
        MultiplayerLobbyLayer* lobby = MultiplayerLobbyLayer::create(setup, nullptr);
        EXPECT_NE(lobby, nullptr);
        if (!lobby)
            return nullptr;
        scene->addChild(lobby);
        for (int32_t i = 0; i < 4; ++i) {
            if (states[i] >= J)
                lobby->frame(i)->setState(J);
            if (states[i] == R)
                lobby->frame(i)->setState(R);
        }
        return lobby;
    }
    static std::array<int32_t, 4> statesOf(const MultiplayerLobbyLayer* lobby) {
        std::array<int32_t, 4> states{};
        for (int32_t i = 0; i < 4; ++i)
            states[i] = lobby->frame(i)->state();
        return states;
    }
    // A fresh director, without the scene change the last case asked for.
    void restartDirector() {
        shutDownDirector();
        director()->setView(new RecordingView(&log, kWidth, kHeight));
        director()->setProjection(engine::Director::kProjection2D);
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        frame(0.0f);
    }
};

// Each input player's button against the player's frame: join, choose, ready, step back, leave the
// lobby or start.
TEST_F(LobbyLayerTest, ButtonsAreRoutedByThePlayersFrame) {
    constexpr int32_t none = -1;
    struct Case {
        const char* what;
        std::array<int32_t, 4> states;
        std::array<int32_t, 4> map;
        int player;
        engine::PadButton button;
        bool popup;
        std::array<int32_t, 4> wantStates;
        std::array<int32_t, 4> wantMap;
        int32_t wantKind; // of the loading scene the lobby leaves for, -1 for none
    } cases[] = {
        {"a controller joins the frame of its number",
         {E, E, E, E},
         {none, none, none, none},
         2,
         engine::PadButton::A,
         false,
         {E, E, J, E},
         {none, none, 2, none},
         -1},
        {"not the first free one",
         {E, E, E, E},
         {none, none, none, none},
         3,
         engine::PadButton::A,
         false,
         {E, E, E, J},
         {none, none, none, 3},
         -1},
        {"activate moves the player's own frame on",
         {J, J, E, E},
         {0, 1, none, none},
         0,
         engine::PadButton::A,
         false,
         {R, J, E, E},
         {0, 1, none, none},
         -1},
        {"back without a frame leaves the lobby",
         {J, E, E, E},
         {0, none, none, none},
         1,
         engine::PadButton::B,
         false,
         {J, E, E, E},
         {0, none, none, none},
         1},
        {"back on an empty mapped frame leaves",
         {E, E, E, E},
         {0, none, none, none},
         0,
         engine::PadButton::B,
         false,
         {E, E, E, E},
         {0, none, none, none},
         1},
        {"back on a joined frame leaves the frame",
         {J, J, E, E},
         {0, 1, none, none},
         0,
         engine::PadButton::B,
         false,
         {E, J, E, E},
         {none, 1, none, none},
         -1},
        {"back on a ready frame",
         {R, J, E, E},
         {0, 1, none, none},
         0,
         engine::PadButton::B,
         false,
         {J, J, E, E},
         {0, 1, none, none},
         -1},
        {"activate makes ready while another is joined",
         {R, J, E, E},
         {0, 1, none, none},
         1,
         engine::PadButton::A,
         false,
         {R, R, E, E},
         {0, 1, none, none},
         -1},
        {"activate with all ready starts",
         {R, R, E, E},
         {0, 1, none, none},
         1,
         engine::PadButton::A,
         false,
         {R, R, E, E},
         {0, 1, none, none},
         6},
        {"one ready player alone does not start",
         {R, E, E, E},
         {0, none, none, none},
         0,
         engine::PadButton::A,
         false,
         {R, E, E, E},
         {0, none, none, none},
         -1},
        {"the pseudo player 4 is nobody",
         {E, E, E, E},
         {none, none, none, none},
         4,
         engine::PadButton::A,
         false,
         {E, E, E, E},
         {none, none, none, none},
         -1},
        {"nothing while a popup is up",
         {E, E, E, E},
         {none, none, none, none},
         0,
         engine::PadButton::A,
         true,
         {E, E, E, E},
         {none, none, none, none},
         -1},
    };
    for (const Case& c : cases) {
        restartDirector();
        clearSlots();
        MultiplayerLobbyLayer* lobby = makeLobby(c.states, c.map);
        ASSERT_NE(lobby, nullptr);
        if (c.popup)
            lobby->addChildWithZAndTag(engine::Node::create(), 100, MultiplayerLobbyLayer::kPopupTag);
        lobby->onButtonDown(c.player, c.button);
        EXPECT_EQ(statesOf(lobby), c.wantStates) << c.what;
        EXPECT_EQ(deviceFrameMap, c.wantMap) << c.what;
        EXPECT_EQ(nextLoadingKind(), c.wantKind) << c.what;
    }
}

// Versus goes to the multiplayer level selection, co-op to the level packs, each with the chosen
// avatars and the join numbers in the start record; empty slots are cleared. The game steers each
// slot by the input player that took it here, whatever a single-player level left (every input
// player on player 0).
TEST_F(LobbyLayerTest, AStartCarriesTheChosenCharactersToTheNextScreen) {
    for (bool coop : {false, true}) {
        restartDirector();
        clearSlots();
        inputPlayerMap = {0, 0, 0, 0};
        GameSetup setup;
        setup.coop = coop;
        setup.inputDevices[2] = 7;
        setup.avatarIds[3] = 12;
        MultiplayerLobbyLayer* lobby = makeLobby({E, E, E, E}, {-1, -1, -1, -1}, setup);
        ASSERT_NE(lobby, nullptr);
        lobby->onButtonDown(1, engine::PadButton::A);
        lobby->onButtonDown(1, engine::PadButton::Right);
        lobby->onButtonDown(1, engine::PadButton::A);
        lobby->onButtonDown(3, engine::PadButton::A);
        EXPECT_EQ(nextLoadingKind(), -1);
        // Return starts as activate does.
        lobby->onKeyDown(4, 40);
        LoadingScene* next = nextLoadingScene();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->targetKind(), coop ? SceneKind::LevelPacks : SceneKind::MultiplayerLevelSelect);
        const GameSetup& record = next->setup();
        EXPECT_EQ(record.coop, coop);
        EXPECT_EQ((std::array<int32_t, 4>{record.avatarIds[0], record.avatarIds[1], record.avatarIds[2],
                                          record.avatarIds[3]}),
                  (std::array<int32_t, 4>{-1, 14, -1, 12}));
        // Slot 3 began joined: its number came when the lobby opened, slot 1's when it joined.
        EXPECT_EQ(record.secondDeviceValues[3], 0);
        EXPECT_EQ(record.secondDeviceValues[1], 1);
        EXPECT_EQ(record.inputDevices[2], -1);
        EXPECT_EQ(playerJoinCounter, 2);
        EXPECT_EQ(inputPlayerMap, (std::array<int32_t, 4>{-1, 1, -1, 3}))
            << "players 1 and 3 took frames 1 and 3";
    }
}

// Two frames that began joined from the start record show the arrow while nobody is mapped; once a
// player is mapped, every frame in must be ready.
TEST_F(LobbyLayerTest, TheGoArrowFollowsReadiness) {
    GameSetup setup;
    setup.avatarIds[0] = 10;
    setup.avatarIds[2] = 12;
    MultiplayerLobbyLayer* lobby = makeLobby({E, E, E, E}, {-1, -1, -1, -1}, setup);
    ASSERT_NE(lobby, nullptr);
    EXPECT_FLOAT_EQ(lobby->goTargetHeight(), MultiplayerLobbyLayer::kArrowShown);
    lobby->onButtonDown(0, engine::PadButton::A); // player 0 is mapped to its frame and makes it ready
    EXPECT_EQ(lobby->frame(0)->state(), R);
    EXPECT_FLOAT_EQ(lobby->goTargetHeight(), MultiplayerLobbyLayer::kArrowHidden);
    lobby->frame(2)->setState(R);
    EXPECT_FLOAT_EQ(lobby->goTargetHeight(), MultiplayerLobbyLayer::kArrowShown);
    lobby->onButtonDown(1, engine::PadButton::A);
    EXPECT_FLOAT_EQ(lobby->goTargetHeight(), MultiplayerLobbyLayer::kArrowHidden);

    // The arrow eases up from below and drops at once.
    engine::Menu* go = lobby->goMenu();
    go->setPositionY(-100.0f);
    lobby->frame(1)->setState(R);
    lobby->update(0.02f);
    EXPECT_NEAR(go->getPositionY(), -100.0f + 160.0f * 15.0f * 0.02f, 1e-3);
    lobby->update(1.0f);
    EXPECT_FLOAT_EQ(go->getPositionY(), 60.0f);
    lobby->frame(1)->setState(J);
    lobby->update(0.02f);
    EXPECT_FLOAT_EQ(go->getPositionY(), -100.0f);

    // The arrow needs no readiness: two players in are enough.
    lobby->goPressed();
    EXPECT_EQ(nextLoadingKind(), 6);
}

TEST_F(LobbyLayerTest, TheArrowAloneDoesNotStartWithOnePlayer) {
    MultiplayerLobbyLayer* lobby = makeLobby({J, E, E, E}, {0, -1, -1, -1});
    ASSERT_NE(lobby, nullptr);
    lobby->goPressed();
    lobby->onKeyDown(4, 44);
    EXPECT_EQ(nextLoadingKind(), -1);
}

// Escape releases keyboard players one at a time, ready ones first and from the last slot, then
// leaves the lobby.
TEST_F(LobbyLayerTest, EscapeReleasesKeyboardPlayersBeforeLeaving) {
    MultiplayerLobbyLayer* lobby = makeLobby({E, R, R, J}, {-1, 1, 2, 3});
    ASSERT_NE(lobby, nullptr);
    frameUsesKeyboard = {false, true, false, true};
    const std::array<int32_t, 4> after[] = {{E, J, R, J}, {E, J, R, E}, {E, E, R, E}};
    for (const auto& states : after) {
        lobby->onKeyDown(4, 41);
        EXPECT_EQ(statesOf(lobby), states);
        EXPECT_EQ(nextLoadingKind(), -1);
    }
    EXPECT_EQ(deviceFrameMap, (std::array<int32_t, 4>{-1, -1, 2, -1}));
    lobby->onKeyDown(4, 41);
    EXPECT_EQ(nextLoadingKind(), 1);
}

// A player's jump key arrives as its button, then as the raw key: the frame becomes a keyboard frame.
TEST_F(LobbyLayerTest, AJumpKeyMakesTheFrameAKeyboardFrame) {
    constexpr int32_t key = 26;
    engine::bindInputKey(key, 1, engine::InputEvent::kController, 4);
    MultiplayerLobbyLayer* lobby = makeLobby({E, E, E, E}, {-1, -1, -1, -1});
    ASSERT_NE(lobby, nullptr);
    lobby->onButtonDown(1, engine::PadButton::A);
    EXPECT_FALSE(frameUsesKeyboard[1]);
    lobby->onKeyDown(1, key);
    EXPECT_TRUE(frameUsesKeyboard[1]);
    EXPECT_TRUE(showsDevice(lobby->frame(1), "UI Assets/keyboard.png"));
    // An unbound key changes nobody's device.
    frameUsesKeyboard[1] = false;
    engine::unbindInputKey(key);
    lobby->onKeyDown(1, key);
    EXPECT_FALSE(frameUsesKeyboard[1]);
}

// Back with something under the popup tag: a sliding screen slides out, anything else is removed;
// without one the lobby goes back to the main menu.
TEST_F(LobbyLayerTest, BackClosesWhatStandsUnderThePopupTag) {
    MultiplayerLobbyLayer* lobby = makeLobby({E, E, E, E}, {-1, -1, -1, -1});
    ASSERT_NE(lobby, nullptr);
    SlidingOverlay* sliding = SlidingOverlay::create();
    lobby->addChildWithZAndTag(sliding, 100, MultiplayerLobbyLayer::kPopupTag);
    lobby->onSystemKey(1);
    EXPECT_EQ(sliding->menuAnimationDirection(), engine::ui::MenuAnimator::kOut);
    EXPECT_EQ(sliding->getParent(), lobby);
    sliding->removeFromParentWithCleanup(true);

    engine::Node* plain = engine::Node::create();
    lobby->addChildWithZAndTag(plain, 100, MultiplayerLobbyLayer::kPopupTag);
    lobby->onSystemKey(1);
    EXPECT_EQ(lobby->findChildByTag(MultiplayerLobbyLayer::kPopupTag), nullptr);
    EXPECT_EQ(nextLoadingKind(), -1);

    lobby->onSystemKey(1);
    EXPECT_EQ(nextLoadingKind(), 1);
}

// A level chosen for several players on the online screens (pack 4 and above) is played at once
// when its data is at hand.
TEST_F(LobbyLayerTest, AnOnlineLevelForSeveralPlayersIsPlayed) {
    OnlineLevel& level = LevelStartContent::installed().sessionLevel();
    const uint32_t savedLength = level.levelDataLength;
    level.levelDataLength = 10;
    GameSetup setup;
    setup.packId = 4;
    inputPlayerMap = {0, 0, 0, 0};
    MultiplayerLobbyLayer* lobby = makeLobby({R, R, E, E}, {0, 1, -1, -1}, setup);
    ASSERT_NE(lobby, nullptr);
    lobby->onKeyDown(4, 44);
    level.levelDataLength = savedLength;
    EXPECT_EQ(nextLoadingKind(), 0);
    EXPECT_EQ(inputPlayerMap, (std::array<int32_t, 4>{0, 1, -1, -1}));
}

} // namespace
