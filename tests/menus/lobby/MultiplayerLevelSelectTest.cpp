/*
 * Drives the multiplayer level selection through taps, steppers, pad items and the back key, and
 * compares the playlist, the go button's height and the scene that follows. The playlist lives in
 * setup().values in the order of choosing, while ids(layer, true) gives the selected levels in
 * list order, so many checks read both. Stage completions and the level list must be in place
 * before open(), because locks and entries are read from them. Go hands the playlist and rounds to
 * the world's match, and back carries them to the lobby in the setup.
 */
#include "tests/menus/lobby/MultiplayerLevelFixture.h"

#include "engine/scene/menus/Menu.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/lobby/MultiplayerLevelEntry.h"
#include "menus/lobby/MultiplayerLevelScreens.h"
#include "menus/lobby/MultiplayerLevelSelectScene.h"
#include "ui/controls/ControlStepper.h"
#include "ui/screens/PopupLayer.h"

#include <algorithm>
#include <set>

namespace {

using Layer = MultiplayerLevelSelectLayer;

// Which times of day of the multiplayer pack are locked, by the stages the two story packs have
// completed.
TEST_F(MultiplayerLevelTest, TimesOfDayUnlockWithTheStagesOfEitherStoryPack) {
    // Stage indices completed in pack 0 and pack 1, then the ids expected to stay locked. Stage 0
    // of either pack opens 311 and 312, stage 1 also opens 321 and 322, and stage 2 opens 331 as
    // well. With {0} and {0, 1} the furthest stage is 1, so only 331 is left.
    struct Case {
        std::vector<int32_t> pack0;
        std::vector<int32_t> pack1;
        std::vector<int32_t> lockedIds;
    };
    const std::vector<Case> cases = {
        {{}, {}, {311, 312, 321, 322, 331}},
        {{0}, {}, {321, 322, 331}},
        {{}, {0}, {321, 322, 331}},
        {{0}, {0, 1}, {331}},
        // A later stage counts on its own, the earlier ones need not be done.
        {{1}, {}, {331}},
        {{0, 1, 2}, {}, {}},
        {{0}, {0, 1, 2}, {}},
    };
    for (const Case& c : cases) {
        // Completions would otherwise add up over the cases: the one with stage 1 alone would find
        // stage 0 already done and prove nothing.
        SaveManager::instance().reset();
        for (int32_t stage : c.pack0) {
            completeStage(0, stage);
        }
        for (int32_t stage : c.pack1) {
            completeStage(1, stage);
        }
        const MultiplayerLevelEntries entries = buildMultiplayerLevelEntries(false, {});
        std::vector<int32_t> locked;
        std::vector<int32_t> all;
        for (const auto& entry : entries) {
            all.push_back(entry->level.levelId);
            if (entry->locked) {
                locked.push_back(entry->level.levelId);
            }
            EXPECT_TRUE(entry->isLocal());
            EXPECT_EQ(entry->level.packId, 2);
            EXPECT_EQ(entry->level.gameMode, GameMode::Multiplayer);
        }
        EXPECT_EQ(locked, c.lockedIds) << c.pack0.size() << " " << c.pack1.size();
        // The level without an id is left out; the order is the list's.
        EXPECT_EQ(all, (std::vector<int32_t>{301, 302, 303, 311, 312, 321, 322, 331}));
    }
}

TEST_F(MultiplayerLevelTest, TapsKeepThePlaylistInTapOrderAndMoveTheGoButton) {
    Layer* layer = open();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->goTargetHeight(), Layer::kHiddenGoHeight);
    EXPECT_EQ(layer->goMenu()->getPositionY(), Layer::kHiddenGoHeight);
    layer->goPressed(); // nothing to play
    EXPECT_EQ(director()->getNextScene(), nullptr);

    // The ids are tapped out of list order on purpose, so a playlist kept in list order would fail
    // the next check.
    for (int32_t id : {303, 301, 302}) {
        layer->toggleLevel(indexOf(layer, id));
    }
    EXPECT_EQ(layer->setup().values, (std::vector<int32_t>{303, 301, 302}));
    EXPECT_EQ(layer->levelsStepper()->getValue(), 3.0);
    // A second tap takes a level out of the middle and the others close up in tap order: 303, 301,
    // 302 becomes 303, 302.
    layer->toggleLevel(indexOf(layer, 301));
    EXPECT_EQ(layer->setup().values, (std::vector<int32_t>{303, 302}));
    EXPECT_EQ(ids(layer, true), (std::vector<int32_t>{302, 303}));
    EXPECT_EQ(layer->levelsStepper()->getValue(), 2.0);

    const float shown = kHeight * 0.5f - 265.6f;
    // The target height changes at once with the tap, whereas the menu's own position needs frames
    // to reach it. That is why the target is compared directly and the position only after the
    // frames below.
    EXPECT_FLOAT_EQ(layer->goTargetHeight(), shown);
    // The go button slides up in steps of 16 ms, whatever the frames' lengths.
    frames(120);
    EXPECT_NEAR(layer->goMenu()->getPositionY(), shown, 0.01f);
    // The button's target returns to the hidden height only once the playlist is empty, so both
    // remaining levels are tapped off.
    layer->toggleLevel(indexOf(layer, 303));
    layer->toggleLevel(indexOf(layer, 302));
    EXPECT_EQ(layer->goTargetHeight(), Layer::kHiddenGoHeight);
}

// A locked card answers with the popup naming what unlocks its time of day, holds the pad while
// it is open and changes nothing.
TEST_F(MultiplayerLevelTest, ALockedCardShowsWhatUnlocksIt) {
    Layer* layer = open();
    ASSERT_TRUE(layer);
    struct Case {
        int32_t levelId;
        const char* message;
    };
    // One level from each locked time of day. No stage is completed in this test, so all three are
    // locked, and each must name a different message.
    for (const Case& c : {Case{311, "ACH_00"}, Case{321, "ACH_01"}, Case{331, "ACH_02"}}) {
        layer->toggleLevel(indexOf(layer, c.levelId));
        auto* popup = dynamic_cast<engine::ui::PopupLayer*>(layer->findChildByTag(Layer::kPopupTag));
        ASSERT_TRUE(popup) << c.levelId;
        EXPECT_TRUE(layer->locked);
        auto* title = dynamic_cast<engine::LabelBMFont*>(popup->layoutRoot()->findChildByTag(0));
        auto* message = dynamic_cast<engine::LabelBMFont*>(popup->layoutRoot()->findChildByTag(1));
        ASSERT_TRUE(title && message);
        EXPECT_EQ(title->getText(), localizedText("LEVEL_LOCKED"));
        EXPECT_EQ(message->getText(), localizedText(c.message));
        EXPECT_TRUE(layer->setup().values.empty());
        // The popup is found by its tag, so it has to go before the next case, or that case could
        // find this one's message. The lock is read after a frame has run.
        layer->removeChild(popup);
        frames(1);
        EXPECT_FALSE(layer->locked);
    }
}

TEST_F(MultiplayerLevelTest, TheLevelsStepperAddsRandomUnlockedLevelsAndTakesTheLatestOff) {
    completeStage(0, 0); // dawn and day open: five levels
    Layer* layer = open();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->levelsStepper()->getValue(), 0.0);
    // One level is chosen by hand first. Asking for 4 then adds three random ones behind it, so
    // 312 must still be at the front.
    layer->toggleLevel(indexOf(layer, 312));
    layer->levelsStepper()->setValue(4.0);
    const std::vector<int32_t> picked = layer->setup().values;
    ASSERT_EQ(picked.size(), 4u);
    EXPECT_EQ(picked.front(), 312);
    // A set drops duplicates, so a size of 4 proves that no level was picked twice.
    EXPECT_EQ(std::set<int32_t>(picked.begin(), picked.end()).size(), 4u);
    for (int32_t id : picked) {
        EXPECT_TRUE(id == 301 || id == 302 || id == 303 || id == 311 || id == 312) << id;
    }
    // ids() follows the list, whose ids ascend, so the picks are sorted before the two are
    // compared.
    std::vector<int32_t> sorted = picked;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(ids(layer, true), sorted);

    // More than there are: the maximum is the number of unlocked levels.
    layer->levelsStepper()->setValue(50.0);
    EXPECT_EQ(layer->setup().values.size(), 5u);
    // Going from 4 to 5 appends the one level left and must not reshuffle the four chosen before.
    EXPECT_EQ(std::vector<int32_t>(layer->setup().values.begin(), layer->setup().values.begin() + 4), picked);

    // Down to 2 takes the latest ones off, in reverse order of choosing.
    layer->levelsStepper()->setValue(2.0);
    EXPECT_EQ(layer->setup().values, std::vector<int32_t>(picked.begin(), picked.begin() + 2));
    EXPECT_EQ(ids(layer, true).size(), 2u);
    EXPECT_FLOAT_EQ(layer->goTargetHeight(), kHeight * 0.5f - 265.6f);
    // Zero also removes 312, which was tapped and not drawn, so the stepper makes no difference
    // between the two.
    layer->levelsStepper()->setValue(0.0);
    EXPECT_TRUE(layer->setup().values.empty());
    EXPECT_TRUE(ids(layer, true).empty());
    EXPECT_EQ(layer->goTargetHeight(), Layer::kHiddenGoHeight);

    // The same seeds choose the same levels.
    seed = 7;
    Layer* again = open();
    again->toggleLevel(indexOf(again, 312));
    again->levelsStepper()->setValue(4.0);
    // The seed is set again before the layer opens, and the same tap comes first, so both layers
    // draw from the same start and the same remaining levels.
    seed = 7;
    Layer* third = open();
    third->toggleLevel(indexOf(third, 312));
    third->levelsStepper()->setValue(4.0);
    EXPECT_EQ(again->setup().values, third->setup().values);
}

TEST_F(MultiplayerLevelTest, RoundsStayBetweenOneAndNinetyNine) {
    GameSetup setup;
    // On this screen playerCount carries the number of rounds, not of players: the 3 given here is
    // what the rounds stepper shows.
    setup.playerCount = 3;
    Layer* layer = open(setup);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->roundsStepper()->getValue(), 3.0);
    struct Case {
        double asked;
        int32_t rounds;
    };
    // Values outside 1 to 99 are held at the nearer end: -5 gives 1 and 150 gives 99.
    for (const Case& c : {Case{0.0, 1}, Case{-5.0, 1}, Case{12.0, 12}, Case{99.0, 99}, Case{150.0, 99}}) {
        layer->roundsStepper()->setValue(c.asked);
        EXPECT_EQ(layer->setup().playerCount, c.rounds) << c.asked;
    }
    // The pad's arrows step the same stepper.
    layer->roundsStepper()->setValue(1.0);
    // Minus at 1 stays at 1, so the two presses of plus that follow end at 3.
    layer->onPadItemActivated(Layer::kRoundsMinusTag, engine::PadButton::A);
    EXPECT_EQ(layer->setup().playerCount, 1);
    layer->onPadItemActivated(Layer::kRoundsPlusTag, engine::PadButton::A);
    layer->onPadItemActivated(Layer::kRoundsPlusTag, engine::PadButton::A);
    EXPECT_EQ(layer->setup().playerCount, 3);
}

TEST_F(MultiplayerLevelTest, GoGivesTheWorldTheMatchAndStartsItsFirstLevel) {
    GameSetup setup;
    // Slots 0 and 2 are taken and slot 1 is left out. The world's player list closes the gap, but
    // its second player must keep slot index 2 and device 3.
    setup.avatarIds[0] = 0;
    setup.avatarIds[2] = 1;
    setup.inputDevices[0] = -1;
    setup.inputDevices[2] = 3;
    setup.playerCount = 4;
    Layer* layer = open(setup);
    ASSERT_TRUE(layer);
    layer->toggleLevel(indexOf(layer, 302));
    layer->toggleLevel(indexOf(layer, 301));
    // Set beforehand so that the check below proves go clears it.
    world->levelInfo()->setUserLevel(true);
    // A match before, standing in its second level's third round.
    world->setMatch({7, 8}, 3);
    // At three rounds per level, five finished rounds are the whole first level and two rounds of
    // the second. Go must bring both the round count and the level index back to 0.
    for (int32_t round = 0; round < 3 + 2; ++round)
        world->match().finishRound();
    layer->onPadItemActivated(Layer::kGoTag, engine::PadButton::A);

    EXPECT_EQ(world->levelInfo()->mode(), GameMode::Multiplayer);
    EXPECT_FALSE(world->levelInfo()->userLevel());
    EXPECT_EQ(world->match().levels(), (std::vector<int32_t>{302, 301}));
    EXPECT_EQ(world->match().roundsPlayed(), 0);
    EXPECT_EQ(world->match().levelIndex(), 0);
    EXPECT_EQ(world->match().roundsPerLevel(), 4);
    EXPECT_EQ(world->roundIndex(), 0);
    ASSERT_EQ(world->m_activePlayers.size(), 2u);
    EXPECT_EQ(world->m_activePlayers[1]->index, 2);
    EXPECT_EQ(world->m_activePlayers[1]->deviceId, 3);
    LoadingScene* next = nextLoadingScene();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->targetKind(), SceneKind::Game);
}

// Back returns to the lobby with the playlist and rounds as they are, and a playlist that comes back
// shows selected.
TEST_F(MultiplayerLevelTest, BackKeepsThePlaylistForTheWayBack) {
    GameSetup setup;
    setup.values = {303, 311, 999}; // 311 is locked now and 999 is no level: both are dropped
    setup.playerCount = 5;
    Layer* layer = open(setup);
    ASSERT_TRUE(layer);
    // The dropped ids must leave the setup itself, not just the display, since this list is what
    // go and back pass on.
    EXPECT_EQ(layer->setup().values, std::vector<int32_t>{303});
    EXPECT_EQ(ids(layer, true), std::vector<int32_t>{303});
    EXPECT_FLOAT_EQ(layer->goTargetHeight(), kHeight * 0.5f - 265.6f);
    // 301 stands before 303 in the list but is chosen later, so it has to come back second.
    layer->toggleLevel(indexOf(layer, 301));
    layer->roundsStepper()->setValue(7.0);
    layer->onSystemKey(1);
    LoadingScene* next = nextLoadingScene();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->targetKind(), SceneKind::Lobby);
    EXPECT_EQ(next->setup().values, (std::vector<int32_t>{303, 301}));
    EXPECT_EQ(next->setup().playerCount, 7);
}

// With no level at all the screen is not made and the lobby comes in its place.
TEST_F(MultiplayerLevelTest, WithoutAnyLevelTheLoadingSceneGetsTheLobby) {
    useLevels(mplevels::levelList("<pack id=\"2\"><dawn/></pack>"));
    EXPECT_EQ(MultiplayerLevelSelectLayer::create(world.get(), GameSetup()), nullptr);
    engine::Scene* lobby = engine::Scene::create();
    GameSetup seen;
    SceneMakers::multiplayerLobby = [&](World*, const GameSetup& setup) {
        seen = setup;
        return lobby;
    };
    SceneMakers::kindOfScene = [lobby](const engine::Scene* scene) -> std::optional<SceneKind> {
        if (scene == lobby)
            return SceneKind::Lobby;
        return std::nullopt;
    };
    // Installed after kindOfScene was set, so the check on the lobby's kind below shows that
    // installing keeps the answer of the function already there. In the other order the assignment
    // above would replace whatever was installed.
    installMultiplayerLevelScreens();
    GameSetup setup;
    setup.playerCount = 3;
    // The maker hands back the lobby made from the same setup, so the rounds chosen earlier are
    // not lost on this detour.
    EXPECT_EQ(SceneMakers::multiplayerLevelSelect(world.get(), setup), lobby);
    EXPECT_EQ(seen.playerCount, 3);
    EXPECT_EQ(SceneMakers::kindOfScene(lobby), SceneKind::Lobby);
    EXPECT_EQ(MultiplayerLevelSelectScene::backdropLevel(TimeOfDay::Dawn), 168);
    EXPECT_EQ(MultiplayerLevelSelectScene::backdropLevel(TimeOfDay::Night), 179);
}

} // namespace
