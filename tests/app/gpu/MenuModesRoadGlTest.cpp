// The roads of the main menu's co-op and versus buttons in the whole program: through the lobby,
// where two players join on their jump keys and get ready, and on through the level packs and the
// level selection (co-op) or the multiplayer level selection (versus), into a level played as a
// level, not as a menu backdrop: its players join on its join screen and it ends by itself (each
// versus round on the result screen with its pages, as with "--level 201", then the next round or
// a new match from the level selection; the co-op level, the last of its pack, when its players
// arrive, and the main menu follows). And the sky of a level started from the level selection, as
// bright as that of the same level started with "--level".
#include "engine/scene/director/Director.h"
#include "game/objects/core/GameObject.h"
#include "game/world/core/World.h"
#include "game/world/sim/InputRecorder.h"
#include "game/world/sim/InputRecording.h"
#include "menus/front/MainMenuLayer.h"
#include "menus/front/MainMenuScene.h"
#include "menus/lobby/MultiplayerCharacterSelectLayer.h"
#include "menus/lobby/MultiplayerLevelSelectLayer.h"
#include "menus/lobby/MultiplayerLevelSelectScene.h"
#include "menus/lobby/MultiplayerLobbyLayer.h"
#include "menus/lobby/MultiplayerLobbyScene.h"
#include "menus/packs/LevelPackLayer.h"
#include "menus/packs/LevelPackScene.h"
#include "menus/packs/LevelSelectScene.h"
#include "menus/result/LevelResultLayer.h"
#include "menus/result/MatchResultPages.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/GameHudLayer.h"
#include "play/screens/GameScene.h"
#include "services/config/DesktopConfig.h"
#include "tests/app/gpu/MenuRoadFixture.h"
#include "tests/app/gpu/RecordedKeys.h"
#include "tests/app/gpu/RunningScreens.h"
#include "tools/common/StateHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const MultiplayerLobbyLayer* modesRoadLobby() {
    auto* scene = dynamic_cast<const MultiplayerLobbyScene*>(running::scene());
    return scene ? scene->layer() : nullptr;
}

// The state of the lobby's frame of a player (-1 without a lobby).
int32_t lobbyFrameState(int32_t slot) {
    const MultiplayerLobbyLayer* lobby = modesRoadLobby();
    const MultiplayerCharacterSelectLayer* frame = lobby ? lobby->frame(slot) : nullptr;
    return frame ? frame->state() : -1;
}

const MultiplayerLevelSelectLayer* modesRoadMatchLevels() {
    auto* scene = dynamic_cast<const MultiplayerLevelSelectScene*>(running::scene());
    return scene ? scene->layer() : nullptr;
}

int32_t modesRoadMatchFocus() {
    const MultiplayerLevelSelectLayer* layer = modesRoadMatchLevels();
    const auto* item = layer ? layer->item(layer->focusedItem()) : nullptr;
    return item ? item->tag : -9999;
}

const LevelResultLayer* modesRoadResult() {
    return running::overlay<LevelResultLayer>(5);
}

// The key of a player's action: 1 jump, 3 right (the key configuration's actions 5p+1 to 5p+5).
int32_t playerKey(int32_t player, int32_t action) {
    int32_t scancode = 0;
    programview::config().keyCodeForAction(5 * player + action, scancode);
    return scancode;
}

// The height of the avatar of the player in the slot, in metres; NaN without one.
float avatarHeight(int32_t slot) {
    const World* world = running::world();
    const Player* player = world ? programview::player(*world, slot) : nullptr;
    if (!player || player->avatars.empty())
        return std::numeric_limits<float>::quiet_NaN();
    return player->avatars.front()->position().y;
}

// The match points of the players in slots 0 and 1.
std::array<int32_t, 2> matchTotals() {
    const World* world = running::world();
    std::array<int32_t, 2> totals{-1, -1};
    for (int32_t slot = 0; slot < 2; ++slot) {
        const Player* player = world ? programview::player(*world, slot) : nullptr;
        totals[static_cast<size_t>(slot)] = player ? player->totalScore : -1;
    }
    return totals;
}

// The mean of every channel of every pixel.
double meanBrightness(const golden::Image& image) {
    if (image.rgb.empty())
        return -1.0;
    double sum = 0.0;
    for (uint8_t value : image.rgb)
        sum += value;
    return sum / static_cast<double>(image.rgb.size());
}

// What the end of a level showed.
struct LevelEnd {
    int32_t level = 0;
    int32_t mode = -1;
    bool menuLevel = true;
    PlayState state = PlayState::None;
    int32_t layout = -1;
    bool pagesRan = false;
};

// The roads play for a minute or more of game time: on a small screen without bloom.
class MenuModesRoadGlTest : public MenuRoadFixture {
protected:
    MenuModesRoadGlTest() : MenuRoadFixture(640, 360) {}
    void SetUp() override {
        MenuRoadFixture::SetUp();
        if (!HasFatalFailure())
            drawWithoutBloom();
    }
    // From the main menu, the focus moved down this many times and Enter, into the lobby, where
    // players 1 and 2 join with their jump keys, press them again to be ready, and Enter starts.
    void throughTheLobby(std::vector<Step>& steps, int32_t downs, int32_t focus) {
        steps.push_back({"main menu", [] { return running::menuLayer() != nullptr; }, [] {}});
        steps.push_back(wait("slid in", 0.6f));
        for (int32_t i = 0; i < downs; ++i)
            tap(steps, "down", kDown);
        steps.push_back({"the button is focused", [focus] { return running::menuFocus() == focus; }, [] {}});
        tap(steps, "enter", kEnter);
        steps.push_back({"lobby", [] { return modesRoadLobby() != nullptr; }, [] {}});
        steps.push_back(wait("slid in", 0.6f));
        for (int32_t round = 0; round < 2; ++round) {
            for (int32_t player = 0; player < 2; ++player) {
                tap(steps, "jump of player " + std::to_string(player + 1), playerKey(player, 1));
                steps.push_back({"the frame moved on",
                                 [player, round] { return lobbyFrameState(player) == round + 1; }, [] {}});
            }
        }
        tap(steps, "enter starts", kEnter);
    }
    // The level's join screen, as with "--level": each player joins with his jump key.
    void joinOnTheJoinScreen(std::vector<Step>& steps) {
        steps.push_back({"join screen",
                         [] {
                             const GameHudLayer* hud = running::hud();
                             return running::world() &&
                                    running::world()->playState().state() == PlayState::Ready && hud &&
                                    hud->joinPanels().size() == 2;
                         },
                         [] {}});
        steps.push_back(wait("settled", 0.5f));
        for (int32_t player = 0; player < 2; ++player) {
            steps.push_back(
                {"player jumps", [] { return true; }, [player] { key(playerKey(player, 1), true); }});
            steps.push_back(wait("held", 0.1f));
            steps.push_back({"let go", [] { return true; }, [player] { key(playerKey(player, 1), false); }});
            steps.push_back(wait("released", 0.1f));
        }
    }
    // Until the level ends by itself (its players flown by the steps before), then the result
    // screen's pages are looked at as they run.
    void untilTheEnd(std::vector<Step>& steps, LevelEnd& end) {
        steps.push_back(
            {"the level ends",
             [] { return running::world() && running::world()->playState().state() == PlayState::Done; },
             [&end] {
                 const World* world = running::world();
                 end.level = world->levelId();
                 end.mode = world->levelInfo() ? static_cast<int32_t>(world->levelInfo()->mode()) : -1;
                 end.menuLevel = world->m_menuLevel;
                 end.state = world->playState().state();
             }});
        steps.push_back({"the result screen", [] { return modesRoadResult() != nullptr; },
                         [&end] { end.layout = modesRoadResult()->layoutKind(); }});
        steps.push_back({"its pages run",
                         [] {
                             const LevelResultLayer* result = modesRoadResult();
                             const MatchResultPages* pages = result ? result->matchPages() : nullptr;
                             return !pages || pages->page() > MatchResultPages::RoundResults;
                         },
                         [&end] {
                             const MatchResultPages* pages = modesRoadResult()->matchPages();
                             end.pagesRan = pages && pages->page() > MatchResultPages::RoundResults;
                         }});
    }
    // On the multiplayer levels: Enter on the first card (level 201) unless the playlist kept it
    // from the match before, down to the controls, the rounds stepper raised to the rounds asked
    // for, right to the go button and Enter.
    void chooseLevelAndGo(std::vector<Step>& steps, int32_t rounds, bool pickCard = true) {
        steps.push_back({"the multiplayer levels", [] { return modesRoadMatchLevels() != nullptr; }, [] {}});
        steps.push_back(wait("slid in", 0.6f));
        if (pickCard)
            tap(steps, "enter on the first card", kEnter);
        auto frame = std::make_shared<int>(0);
        auto chosen = std::make_shared<int32_t>(1);
        steps.push_back({"towards go, the rounds on the way",
                         [frame, chosen, rounds] {
                             const int32_t focus = modesRoadMatchFocus();
                             const int n = (*frame)++;
                             if (n % 12 == 6) {
                                 for (int32_t code : {kDown, kRight, kEnter})
                                     key(code, false);
                             }
                             if (n % 12 != 0)
                                 return false;
                             if (focus == MultiplayerLevelSelectLayer::kRoundsPlusTag && *chosen < rounds) {
                                 ++*chosen;
                                 key(kEnter, true);
                                 return false;
                             }
                             if (focus == MultiplayerLevelSelectLayer::kGoTag)
                                 return true;
                             key(focus >= 0 ? kDown : kRight, true);
                             return false;
                         },
                         [] {}});
        steps.push_back(wait("settled", 0.2f));
        tap(steps, "enter on go", kEnter);
    }
    // Once the round runs, each player in turn holds his jump key for a third of a second: how far
    // each avatar rose meanwhile, rise[presser][avatar].
    void steerInTurn(std::vector<Step>& steps, std::array<std::array<float, 2>, 2>& rise) {
        steps.push_back(
            {"the round runs",
             [] { return running::world() && running::world()->playState().state() == PlayState::Playing; },
             [] {}});
        steps.push_back(wait("landed", 0.2f));
        auto before = std::make_shared<std::array<float, 2>>();
        for (int32_t player = 0; player < 2; ++player) {
            steps.push_back({"player " + std::to_string(player + 1) + " flies", [] { return true; },
                             [player, before] {
                                 *before = {avatarHeight(0), avatarHeight(1)};
                                 key(playerKey(player, 1), true);
                             }});
            steps.push_back(wait("held", 0.33f));
            steps.push_back(
                {"and lets go", [] { return true; }, [player] { key(playerKey(player, 1), false); }});
            // The press and the release each reach the program a frame after they were sent: the
            // rise is read once the release has arrived, over the whole time the key was held.
            steps.push_back({"the release arrived", [] { return true; },
                             [player, before, &rise] {
                                 for (int32_t avatar = 0; avatar < 2; ++avatar)
                                     rise[static_cast<size_t>(player)][static_cast<size_t>(avatar)] =
                                         avatarHeight(avatar) - (*before)[static_cast<size_t>(avatar)];
                             }});
            steps.push_back(wait("fallen back", 0.5f));
        }
    }
    // Each player's key lifted his own avatar, and only his.
    static void expectOwnAvatarsRose(const std::array<std::array<float, 2>, 2>& rise, const char* round) {
        for (size_t player = 0; player < 2; ++player) {
            SCOPED_TRACE(std::string(round) + ", player " + std::to_string(player + 1));
            EXPECT_GT(rise[player][player], 0.2f) << "his own avatar rose";
            EXPECT_LT(rise[player][1 - player], 0.05f) << "the other's did not";
        }
    }
    // The result's pages have come to rest with the round buttons, and the pad is free again.
    void untilTheRoundButtons(std::vector<Step>& steps) {
        steps.push_back({"the round buttons",
                         [] {
                             const LevelResultLayer* result = modesRoadResult();
                             const MatchResultPages* pages = result ? result->matchPages() : nullptr;
                             return pages && pages->page() == MatchResultPages::Resort && !result->locked &&
                                    result->focusedItem();
                         },
                         [] {}});
    }
};

// A match of two rounds on level 201: in each round every player's jump key lifts his own avatar
// and not the other's, the round ends by itself, its result's pages run, and the next round starts
// on its join screen without the result screen.
TEST_F(MenuModesRoadGlTest, TheVersusRoadPlaysTwoRoundsEachPlayerOnHisOwnKeys) {
    std::vector<Step> steps;
    throughTheLobby(steps, 2, MainMenuLayer::kPadMultiplayer);
    chooseLevelAndGo(steps, 2);
    joinOnTheJoinScreen(steps);
    std::array<std::array<float, 2>, 2> firstRise{};
    steerInTurn(steps, firstRise);
    steps.push_back({"picture", [] { return true; }, [this] { screenshot("versus-round"); }});
    LevelEnd first;
    untilTheEnd(steps, first);
    std::array<int32_t, 2> afterFirst{};
    int32_t roundsPerLevel = 0;
    untilTheRoundButtons(steps);
    steps.push_back({"picture", [] { return true; },
                     [this, &afterFirst, &roundsPerLevel] {
                         afterFirst = matchTotals();
                         roundsPerLevel = running::world()->match().roundsPerLevel();
                         screenshot("versus-result");
                     }});
    tap(steps, "enter on the next round", kEnter);
    steps.push_back({"the next round's join screen",
                     [] {
                         return running::world() &&
                                running::world()->playState().state() == PlayState::Ready &&
                                !modesRoadResult();
                     },
                     [] {}});
    joinOnTheJoinScreen(steps);
    std::array<std::array<float, 2>, 2> secondRise{};
    steerInTurn(steps, secondRise);
    LevelEnd second;
    int32_t roundsPlayed = -1;
    untilTheEnd(steps, second);
    std::array<int32_t, 2> afterSecond{};
    untilTheRoundButtons(steps);
    steps.push_back({"picture", [] { return true; },
                     [this, &afterSecond, &roundsPlayed] {
                         afterSecond = matchTotals();
                         roundsPlayed = running::world()->match().roundsPlayed();
                         screenshot("versus-second-result");
                     }});
    const size_t count = steps.size();
    EXPECT_EQ(run(std::move(steps), true), 0);
    ASSERT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached();
    EXPECT_EQ(roundsPerLevel, 2);
    for (const LevelEnd* end : {&first, &second}) {
        EXPECT_EQ(end->level, 201);
        EXPECT_EQ(end->mode, 1);
        EXPECT_FALSE(end->menuLevel);
        EXPECT_EQ(end->layout, LevelResultLayer::MultiplayerLayout);
        EXPECT_TRUE(end->pagesRan);
    }
    expectOwnAvatarsRose(firstRise, "first round");
    expectOwnAvatarsRose(secondRise, "second round");
    EXPECT_EQ(roundsPlayed, 1) << "the second round of the level";
    EXPECT_GT(afterFirst[0] + afterFirst[1], 0) << "the first round gave points";
    EXPECT_GT(afterSecond[0] + afterSecond[1], afterFirst[0] + afterFirst[1])
        << "the second round added to them";
}

// The state of the whole world at a tick, whatever order its bodies were made in: each body's
// position, angle and velocities hashed, the hashes sorted and hashed in turn.
uint64_t modesRoadStateHash(const World& world) {
    std::vector<uint64_t> bodies;
    for (b2Body* body = world.m_physicsWorld ? world.m_physicsWorld->GetBodyList() : nullptr; body;
         body = body->GetNext()) {
        uint64_t hash = 0xCBF29CE484222325ull;
        const b2Vec2& p = body->GetPosition();
        const b2Vec2& v = body->GetLinearVelocity();
        for (float value : {p.x, p.y, body->GetAngle(), v.x, v.y, body->GetAngularVelocity()})
            tools::mixStateHash(hash, value);
        bodies.push_back(hash);
    }
    std::sort(bodies.begin(), bodies.end());
    uint64_t all = 0xCBF29CE484222325ull;
    for (uint64_t hash : bodies)
        for (int i = 0; i < 8; ++i) {
            all ^= (hash >> (8 * i)) & 0xFFu;
            all *= 0x100000001B3ull;
        }
    return all;
}

// Level 201 from the lobby: both players join, and both fly on the committed recording that
// finishes the level, each on his own keys (player 2 starts at his own place, behind player 1).
// Five seconds after the start both creatures are in play and drawn; the round runs until player
// 1's creature gets home, and the round's replay goes through the same states second by second.
TEST_F(MenuModesRoadGlTest, AVersusRoundRunsUntilACreatureGetsHomeAndItsReplayIsTheSame) {
    const InputRecording recording = recordedkeys::read("level201-finish.qrec");
    ASSERT_FALSE(recording.stream.empty());
    const size_t recordedTicks = recording.stream.size() / InputRecorder::frameValues;
    std::vector<Step> steps;
    throughTheLobby(steps, 2, MainMenuLayer::kPadMultiplayer);
    chooseLevelAndGo(steps, 1);
    joinOnTheJoinScreen(steps);
    // Each player's keys in the order of a recorded frame: jump, right, left, up, down.
    auto held = std::make_shared<std::array<std::array<bool, 5>, 2>>();
    auto holdTick = [held, recording, recordedTicks](size_t tick) {
        static const int32_t actions[5] = {1, 3, 2, 5, 4};
        for (int32_t player = 0; player < 2; ++player)
            for (size_t k = 0; k < 5; ++k) {
                const bool down =
                    tick < recordedTicks && recording.stream[tick * InputRecorder::frameValues + k] > 0.5f;
                bool& was = (*held)[static_cast<size_t>(player)][k];
                if (was != down) {
                    key(playerKey(player, actions[k]), down);
                    was = down;
                }
            }
    };
    std::map<int32_t, uint64_t> roundHashes;
    std::map<int32_t, uint64_t> replayHashes;
    bool bothInPlayAtFive = false;
    int drawnAtFive = 0;
    steps.push_back(
        {"the round starts",
         [] { return running::world() && running::world()->playState().state() == PlayState::Playing; },
         [holdTick] { holdTick(0); }});
    steps.push_back({"the recorded keys until the round ends",
                     [holdTick, &roundHashes, &bothInPlayAtFive, &drawnAtFive] {
                         const World* world = running::world();
                         if (!world)
                             return false;
                         if (world->playState().state() != PlayState::Playing)
                             return true;
                         if (world->m_tick % 60 == 0)
                             roundHashes[world->m_tick] = modesRoadStateHash(*world);
                         if (world->m_tick == 300) {
                             bothInPlayAtFive = true;
                             for (int32_t slot = 0; slot < 2; ++slot) {
                                 const Player* player = programview::player(*world, slot);
                                 const q::GameObject* avatar =
                                     player && !player->avatars.empty() ? player->avatars.front() : nullptr;
                                 bothInPlayAtFive = bothInPlayAtFive && avatar;
                                 const engine::Node* sprite = avatar ? avatar->sprite() : nullptr;
                                 if (!sprite || !sprite->isVisible())
                                     continue;
                                 const engine::Point at = programview::toWorld(*sprite, engine::Point(0, 0));
                                 const engine::Size window = programview::director().getWindowSize();
                                 drawnAtFive += at.x > -20 && at.x < window.width + 20 && at.y > -20 &&
                                                        at.y < window.height + 20
                                                    ? 1
                                                    : 0;
                             }
                         }
                         holdTick(static_cast<size_t>(world->m_tick) + 1);
                         return false;
                     },
                     [holdTick, recordedTicks] { holdTick(recordedTicks); }});
    LevelEnd end;
    int32_t endTick = -1;
    bool firstHome = false;
    steps.push_back(
        {"the round is over",
         [] { return running::world() && running::world()->playState().state() == PlayState::Done; },
         [&end, &endTick, &firstHome] {
             const World* world = running::world();
             end.level = world->levelId();
             end.mode = world->levelInfo() ? static_cast<int32_t>(world->levelInfo()->mode()) : -1;
             endTick = world->m_tick;
             const Player* first = programview::player(*world, 0);
             firstHome = first && first->finished;
         }});
    untilTheRoundButtons(steps);
    tap(steps, "left to the replay", kLeft);
    steps.push_back({"the replay is focused",
                     [] {
                         const LevelResultLayer* result = modesRoadResult();
                         const auto* item = result ? result->item(result->focusedItem()) : nullptr;
                         return item && item->tag == 1;
                     },
                     [] {}});
    tap(steps, "enter replays", kEnter);
    steps.push_back({"the replay waits for its start",
                     [] {
                         return !modesRoadResult() && running::world()->replay().playing() &&
                                running::world()->playState().state() == PlayState::Ready;
                     },
                     [] {}});
    steps.push_back(wait("its controls in", 0.3f));
    tap(steps, "enter starts the replay", kEnter);
    steps.push_back({"the replay to its end",
                     [&replayHashes] {
                         const World* world = running::world();
                         if (!world || modesRoadResult())
                             return true;
                         if (world->playState().state() == PlayState::Playing && world->m_tick % 60 == 0)
                             replayHashes[world->m_tick] = modesRoadStateHash(*world);
                         return false;
                     },
                     [] {}});
    const size_t count = steps.size();
    EXPECT_EQ(run(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached() << " at frame "
                                          << driver->frames << ", the round ended at tick " << endTick;
    EXPECT_EQ(end.level, 201);
    EXPECT_EQ(end.mode, 1);
    EXPECT_TRUE(bothInPlayAtFive) << "both creatures in play five seconds after the start";
    EXPECT_EQ(drawnAtFive, 2) << "both creatures drawn on the screen";
    EXPECT_TRUE(firstHome) << "the round ended when player 1's creature got home";
    EXPECT_GT(endTick, 600) << "not a round over in a moment";
    // Every second of the round the replay reached holds the same world.
    size_t compared = 0;
    for (const auto& [tick, hash] : replayHashes) {
        const auto found = roundHashes.find(tick);
        if (found == roundHashes.end())
            continue;
        ++compared;
        EXPECT_EQ(hash, found->second) << "tick " << tick;
    }
    EXPECT_GE(compared + 2, roundHashes.size()) << "the replay went through the round's seconds";
}

// After a match of one round in which nobody flew (the camera ran on, the avatars fell behind and
// the screen edge ended the round), the end of the match leads back to the level selection, and a
// second match started there is a played level, drawn at full brightness, whose round ends and
// scores.
TEST_F(MenuModesRoadGlTest, ASecondMatchFromTheLevelSelectionIsPlayedAndLit) {
    std::vector<Step> steps;
    throughTheLobby(steps, 2, MainMenuLayer::kPadMultiplayer);
    chooseLevelAndGo(steps, 1);
    joinOnTheJoinScreen(steps);
    LevelEnd first;
    untilTheEnd(steps, first);
    untilTheRoundButtons(steps);
    // The last round's button ends the match: it asks first, the exit focused.
    tap(steps, "enter on the end of the match", kEnter);
    steps.push_back(wait("asked", 0.3f));
    tap(steps, "enter on exit", kEnter);
    // The level selection still holds the match's playlist: level 201 is chosen.
    chooseLevelAndGo(steps, 1, false);
    steps.push_back({"the new match's join screen",
                     [] {
                         const GameHudLayer* hud = running::hud();
                         return running::world() &&
                                running::world()->playState().state() == PlayState::Ready && hud &&
                                hud->joinPanels().size() == 2;
                     },
                     [] {}});
    steps.push_back(wait("settled", 0.5f));
    int32_t fade = -1;
    bool menuLevel = true;
    double brightness = -1.0;
    std::array<int32_t, 2> totalsAtStart{-1, -1};
    steps.push_back({"picture", [] { return true; },
                     [this, &fade, &menuLevel, &brightness, &totalsAtStart] {
                         fade = programview::worldRenderState() ? programview::worldRenderState()->fadeLevel
                                                                : -1;
                         menuLevel = running::world()->m_menuLevel;
                         totalsAtStart = matchTotals();
                         brightness = meanBrightness(screenshot("second-match"));
                     }});
    joinOnTheJoinScreen(steps);
    LevelEnd second;
    untilTheEnd(steps, second);
    std::array<int32_t, 2> totals{};
    steps.push_back({"totals", [] { return true; }, [&totals] { totals = matchTotals(); }});
    const size_t count = steps.size();
    EXPECT_EQ(run(std::move(steps), true), 0);
    ASSERT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached();
    EXPECT_EQ(first.level, 201);
    EXPECT_FALSE(first.menuLevel);
    EXPECT_FALSE(menuLevel) << "the second match is played, not shown as a backdrop";
    EXPECT_EQ(fade, 255);
    EXPECT_GT(brightness, 125.0) << "a lit level, not the black or the dimming of a menu backdrop";
    EXPECT_EQ(totalsAtStart, (std::array<int32_t, 2>{0, 0})) << "a new match starts from nothing";
    EXPECT_EQ(second.level, 201);
    EXPECT_EQ(second.layout, LevelResultLayer::MultiplayerLayout);
    EXPECT_GT(totals[0] + totals[1], 0) << "its round scored";
}

// The pixels of a creature's body in a picture of the screen around a point of the design: how many
// are of the first character's yellow and how many of the second's orange (the sample's bodies; the
// players' colours on wings and eye patches are neither).
struct BodyColours {
    int yellow = 0;
    int orange = 0;
};

BodyColours bodyColoursAround(const golden::Image& image, const engine::Point& centre, float radius) {
    BodyColours counts;
    const engine::EGLView* view = programview::glView();
    const engine::Size design = view->getDesignSize();
    const platform::ScreenRect area = view->getDrawingArea();
    const float scale = static_cast<float>(area.width) / design.width;
    const int cx = area.x + static_cast<int>(centre.x * scale);
    const int cy = area.y + static_cast<int>((design.height - centre.y) * scale);
    const int r = static_cast<int>(radius * scale);
    for (int y = std::max(cy - r, 0); y < std::min(cy + r, static_cast<int>(image.height)); ++y)
        for (int x = std::max(cx - r, 0); x < std::min(cx + r, static_cast<int>(image.width)); ++x) {
            const uint8_t* p =
                &image.rgb[(static_cast<size_t>(y) * image.width + static_cast<size_t>(x)) * 3];
            const float red = p[0];
            if (red < 150.0f || p[2] > 0.45f * red)
                continue;
            const float green = static_cast<float>(p[1]) / red;
            counts.yellow += green > 0.72f ? 1 : 0;
            counts.orange += green > 0.45f && green < 0.66f ? 1 : 0;
        }
    return counts;
}

// Level 201 from the lobby, where player 1's frame stands on the first character and player 2's on
// the second: once the round runs, each creature wears the body of its player's character, and
// each player carries his character's name.
TEST_F(MenuModesRoadGlTest, EachCreatureWearsTheCharacterItsPlayerChoseInTheLobby) {
    std::vector<Step> steps;
    std::array<int32_t, 2> chosen{-1, -1};
    throughTheLobby(steps, 2, MainMenuLayer::kPadMultiplayer);
    steps.insert(steps.end() - 2,
                 Step{"the lobby's choices", [] { return true; },
                      [&chosen] {
                          for (int32_t player = 0; player < 2; ++player) {
                              const MultiplayerLobbyLayer* lobby = modesRoadLobby();
                              MultiplayerCharacterSelectLayer* frame = lobby ? lobby->frame(player) : nullptr;
                              chosen[static_cast<size_t>(player)] = frame ? frame->chosenCharacterId() : -1;
                          }
                      }});
    chooseLevelAndGo(steps, 1);
    joinOnTheJoinScreen(steps);
    steps.push_back(
        {"the round runs",
         [] { return running::world() && running::world()->playState().state() == PlayState::Playing; },
         [] {}});
    steps.push_back(wait("under way", 0.5f));
    std::array<BodyColours, 2> bodies{};
    std::array<int32_t, 2> avatarIds{-1, -1};
    std::array<std::string, 2> names;
    steps.push_back({"picture", [] { return true; },
                     [this, &bodies, &avatarIds, &names] {
                         const golden::Image image = screenshot("characters");
                         const World* world = running::world();
                         for (int32_t slot = 0; slot < 2; ++slot) {
                             const Player* player = programview::player(*world, slot);
                             const q::GameObject* avatar =
                                 player && !player->avatars.empty() ? player->avatars.front() : nullptr;
                             const engine::Node* sprite = avatar ? avatar->sprite() : nullptr;
                             if (!sprite)
                                 continue;
                             avatarIds[static_cast<size_t>(slot)] = player->avatarId;
                             names[static_cast<size_t>(slot)] = player->avatarName;
                             const engine::Size size = sprite->getContentSize();
                             const engine::Point centre = programview::toWorld(
                                 *sprite, engine::Point(size.width / 2, size.height / 2));
                             const engine::Rect box = programview::boundingBox(*sprite);
                             bodies[static_cast<size_t>(slot)] = bodyColoursAround(
                                 image, centre, std::min(box.size.width, box.size.height) * 0.4f);
                         }
                     }});
    const size_t count = steps.size();
    EXPECT_EQ(run(std::move(steps), true), 0);
    ASSERT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached();
    EXPECT_EQ(chosen, (std::array<int32_t, 2>{0, 4}))
        << "the lobby's frames start on the first two characters";
    EXPECT_EQ(avatarIds, chosen);
    EXPECT_GT(bodies[0].yellow, 20);
    EXPECT_GT(bodies[0].yellow, bodies[0].orange) << "player 1's creature is the first character";
    EXPECT_GT(bodies[1].orange, 20);
    EXPECT_GT(bodies[1].orange, bodies[1].yellow) << "player 2's creature is the second character";
    EXPECT_NE(names[0], names[1]);
}

TEST_F(MenuModesRoadGlTest, TheCoopRoadPlaysALevelThatItsPlayersFinish) {
    // The sample's one co-op pack holds level 101, open from the start (the fixture's save: level 1
    // finished).
    std::vector<Step> steps;
    throughTheLobby(steps, 1, MainMenuLayer::kPadCoop);
    steps.push_back({"level packs",
                     [] { return dynamic_cast<const LevelPackScene*>(running::scene()) != nullptr; }, [] {}});
    steps.push_back(wait("slid in", 0.6f));
    tap(steps, "enter on the co-op pack", kEnter);
    steps.push_back({"level selection",
                     [] { return dynamic_cast<const LevelSelectScene*>(running::scene()) != nullptr; },
                     [] {}});
    steps.push_back(wait("slid in", 0.6f));
    tap(steps, "enter on the first level", kEnter);
    joinOnTheJoinScreen(steps);
    // Both players hold right and beat their wings twice a second until the level ends (the first
    // beat puts the level into play).
    steps.push_back({"fly", [] { return true; },
                     [] {
                         key(playerKey(0, 3), true);
                         key(playerKey(1, 3), true);
                     }});
    auto beats = std::make_shared<int>(0);
    LevelEnd end;
    steps.push_back({"flying to the end",
                     [beats, &end] {
                         const World* world = running::world();
                         if (world && world->playState().state() == PlayState::Done) {
                             end.level = world->levelId();
                             end.mode =
                                 world->levelInfo() ? static_cast<int32_t>(world->levelInfo()->mode()) : -1;
                             end.menuLevel = world->m_menuLevel;
                             end.state = world->playState().state();
                             return true;
                         }
                         const int frame = (*beats)++;
                         if (frame % 30 == 0 || frame % 30 == 12) {
                             for (int32_t player = 0; player < 2; ++player)
                                 key(playerKey(player, 1), frame % 30 == 0);
                         }
                         return false;
                     },
                     [] {
                         for (int32_t player = 0; player < 2; ++player) {
                             key(playerKey(player, 1), false);
                             key(playerKey(player, 3), false);
                         }
                     }});
    // The pack's last level: the main menu follows.
    steps.push_back({"on to the main menu", [] { return running::menuLayer() != nullptr; },
                     [this] { screenshot("coop-after"); }});
    const size_t count = steps.size();
    EXPECT_EQ(run(std::move(steps), true), 0);
    ASSERT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached();
    EXPECT_EQ(end.level, 101);
    EXPECT_EQ(end.mode, 2);
    EXPECT_FALSE(end.menuLevel);
}

// The mean colour of a patch of sky near the top middle of a picture of 1280 × 720 of level 1 at its
// ready state (under the level's upper band, between its cloud, its magnet and its first item),
// channel by channel.
struct SkyColour {
    double rgb[3] = {-1.0, -1.0, -1.0};
};

SkyColour skyPatch(const golden::Image& image) {
    SkyColour mean;
    if (image.width != 1280 || image.height != 720)
        return mean;
    double sums[3] = {0.0, 0.0, 0.0};
    int count = 0;
    for (int y = 190; y < 250; ++y) {
        for (int x = 545; x < 700; ++x) {
            const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            for (int c = 0; c < 3; ++c)
                sums[c] += p[c];
            ++count;
        }
    }
    for (int c = 0; c < 3; ++c)
        mean.rgb[c] = sums[c] / count;
    return mean;
}

// Level 1 at its ready state, after the intro pan, half a second on: the picture's sky.
std::vector<ProgramRunFixture::Step> skyOfLevelOne(std::function<golden::Image()> take, SkyColour& sky) {
    return {{"level 1 ready",
             [] {
                 return running::world() && running::world()->levelId() == 1 &&
                        running::world()->playState().state() == PlayState::Ready;
             },
             [] {}},
            {"settled", [n = std::make_shared<int>(0)] { return ++*n > 30; }, [] {}},
            {"picture", [] { return true; }, [take, &sky] { sky = skyPatch(take()); }}};
}

// The same level started from the level selection and with "--level 1": the sky of the one is as
// bright as that of the other. The command line's run goes first, in a child process of its own
// (the program runs once per process), from a copy of the same user folder.
// Pictures of 1280 × 720 with the game's bloom, as a player sees them.
// The sky's brightness is measured on the screen's pixels of 1280 × 720.
class LevelBrightnessGlTest : public MenuRoadFixture {
protected:
    LevelBrightnessGlTest() : MenuRoadFixture(1280, 720) {}
};

TEST_F(LevelBrightnessGlTest, ALevelFromTheLevelSelectionIsAsBrightAsFromTheCommandLine) {
    namespace fs = std::filesystem;
    // No level played yet: the level selection offers level 1.
    SaveData fresh;
    fresh.global.introShown = 1;
    writeSave(fresh);
    const fs::path user = folder / "Quillow";
    const fs::path kept = folder / "Quillow-kept";
    fs::copy(user, kept, fs::copy_options::recursive);
    SkyColour fromCommandLine;
    const std::string commandLineRun = runInChild<SkyColour>(
        [this](SkyColour& sky) {
            std::vector<Step> steps = skyOfLevelOne([this] { return screenshot("sky-command-line"); }, sky);
            runProgram(std::move(steps), true, {"--level", "1"});
        },
        fromCommandLine);
    ASSERT_EQ(commandLineRun, "") << "the command line's run";
    ASSERT_GE(fromCommandLine.rgb[0], 0.0) << "no picture of the command line's run";
    fs::remove_all(user);
    fs::rename(kept, user);

    SkyColour fromSelection;
    std::vector<Step> steps{{"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
                            wait("slid in", 0.6f)};
    tap(steps, "enter on story", kEnter);
    steps.push_back({"level packs",
                     [] { return dynamic_cast<const LevelPackScene*>(running::scene()) != nullptr; }, [] {}});
    steps.push_back(wait("slid in", 0.6f));
    tap(steps, "enter on the pack", kEnter);
    steps.push_back({"level selection",
                     [] { return dynamic_cast<const LevelSelectScene*>(running::scene()) != nullptr; },
                     [] {}});
    steps.push_back(wait("slid in", 0.6f));
    tap(steps, "enter on level 1", kEnter);
    for (Step& step : skyOfLevelOne([this] { return screenshot("sky-level-selection"); }, fromSelection))
        steps.push_back(std::move(step));
    const size_t count = steps.size();
    EXPECT_EQ(run(std::move(steps), true), 0);
    ASSERT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached();
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_GT(fromCommandLine.rgb[c], 20.0) << "a sky, not the black of a fade";
        EXPECT_NEAR(fromSelection.rgb[c], fromCommandLine.rgb[c], 4.0);
    }
}

} // namespace
