// A level played on screen, the whole program in this process as the start-up test runs it: the
// command line's "--level N", keys pressed on the X server's keyboard as a player's would be, the
// engine's clock moved by one frame's time per frame, and pictures taken of the X server's screen.
// Each test runs the program once in a data folder of its own holding a copy of the sample data.
#include "app/GameMain.h"
#include "app/LevelLaunchScene.h"
#include "app/standins/StandInLayers.h"
#include "app/standins/StandInScene.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/base/Object.h"
#include "engine/core/runtime/Scheduler.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/elements/effects/ParticleEffect.h"
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/Magnet.h"
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/LaserBeamNode.h"
#include "game/objects/core/GameObject.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/World.h"
#include "menus/front/MainMenuScene.h"
#include "menus/packs/LevelPackScene.h"
#include "menus/packs/LevelSelectScene.h"
#include "menus/pause/PauseMenuLayer.h"
#include "menus/pause/PauseOptionsLayer.h"
#include "menus/result/LevelResultLayer.h"
#include "platform/Clock.h"
#include "platform/NullAudioBackend.h"
#include "play/router/LoadingLayer.h"
#include "play/router/LoadingScene.h"
#include "play/screens/GameHudLayer.h"
#include "play/screens/GameScene.h"
#include "save/format/SaveFile.h"
#include "services/config/DesktopConfig.h"
#include "services/data/DataFileCheck.h"
#include "services/gamedata/GameData.h"
#include "services/start/StartState.h"
#include "tests/app/gpu/ProgramRunFixture.h"
#include "tests/app/gpu/RecordedKeys.h"
#include "tests/app/gpu/RunningScreens.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/PrivateXServer.h"
#include "ui/controls/ControlSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The running screen's name: the main menu, or the stand-in of a screen not built yet ("" for
// another scene).
std::string runningScreen() {
    const engine::Scene* running = programview::scene();
    if (dynamic_cast<const MainMenuScene*>(running))
        return "MainMenuScene";
    if (dynamic_cast<const LevelPackScene*>(running))
        return "LevelPackScene";
    if (dynamic_cast<const LevelSelectScene*>(running))
        return "LevelSelectScene";
    return standInName(running);
}

int32_t jumpKey(int32_t player = 0) {
    int32_t scancode = 0;
    programview::config().keyCodeForAction(5 * player + 1, scancode);
    return scancode;
}

// The lists of steps one after another.
std::vector<ProgramRunFixture::Step> withSteps(std::vector<ProgramRunFixture::Step> first,
                                               std::vector<ProgramRunFixture::Step> second,
                                               std::vector<ProgramRunFixture::Step> third) {
    for (auto* more : {&second, &third})
        first.insert(first.end(), more->begin(), more->end());
    return first;
}

const PauseMenuLayer* pauseMenu() {
    return running::overlay<PauseMenuLayer>(4);
}

// The focused item's pad tag of a screen's navigator, -1 for none.
int32_t focusOf(const engine::ui::MenuPadNavigator* navigator) {
    const auto* item = navigator ? navigator->item(navigator->focusedItem()) : nullptr;
    return item ? item->tag : -1;
}

// A menu scene at rest: the scene of the type runs and no transition to another is under way.
template <typename SceneType> bool restsOn() {
    return dynamic_cast<const SceneType*>(programview::scene()) && !programview::nextScene();
}

class LevelPlayGlTest : public ProgramRunFixture {
protected:
    // The program runs full screen on a screen of this size.
    explicit LevelPlayGlTest(int width = 1920, int height = 1080)
        : ProgramRunFixture(width, height, "play-") {}

    // The program with these arguments, driven by the steps, until they are done.
    int run(std::vector<std::string> arguments, std::vector<Step> steps) {
        return runProgram(std::move(steps), true, std::move(arguments));
    }
};

// The level on the screen size of the pictures.
class LevelPlayAt720GlTest : public LevelPlayGlTest {
protected:
    LevelPlayAt720GlTest() : LevelPlayGlTest(1280, 720) {}
};

// The roads between screens, which look at no picture's detail: a small screen without bloom.
class LevelRoadGlTest : public LevelPlayGlTest {
protected:
    LevelRoadGlTest() : LevelPlayGlTest(640, 360) {}
    void SetUp() override {
        LevelPlayGlTest::SetUp();
        if (!HasFatalFailure())
            drawWithoutBloom();
    }
};

// How much of a picture's lower right corner (where the hints go) is near white and unsaturated,
// as the hint's key caps are and the sky, ground and scenery behind them are not.
double litShareOfCorner(const golden::Image& image) {
    if (image.width < 400 || image.height < 300)
        return 0.0;
    int lit = 0;
    int all = 0;
    for (int y = image.height - 300; y < image.height; ++y) {
        for (int x = image.width - 400; x < image.width; ++x) {
            const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            const int low = std::min({p[0], p[1], p[2]});
            const int high = std::max({p[0], p[1], p[2]});
            lit += (low > 180 && high - low < 40) ? 1 : 0;
            ++all;
        }
    }
    return static_cast<double>(lit) / all;
}

// How much of a picture's left edge (its first 60 columns) is near black, as the level border's
// black area beyond the level is and the sky and ground are not.
double blackShareOfLeftEdge(const golden::Image& image) {
    int dark = 0;
    int all = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < std::min(60, image.width); ++x) {
            const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            dark += std::max({p[0], p[1], p[2]}) < 40 ? 1 : 0;
            ++all;
        }
    }
    return all ? static_cast<double>(dark) / all : 1.0;
}

TEST_F(LevelPlayAt720GlTest, LevelOneStartsAndIsDrawn) {
    golden::Image pan;
    golden::Image picture;
    EXPECT_EQ(
        run({"--level", "1"},
            {{"the intro pan is under way",
              [] {
                  return running::world() && running::world()->playState().state() == PlayState::Intro &&
                         running::world()->introTimer() < 2.0f;
              },
              [&] { pan = screenshot("level-1-pan"); }},
             {"the level is in its ready state",
              [] { return running::world() && running::world()->playState().state() == PlayState::Ready; },
              [] {}},
             wait("settled", 0.5f),
             {"picture", [] { return true; }, [&] { picture = screenshot("level-1"); }}}),
        0);
    ASSERT_EQ(driver->done.size(), 4u) << "the level never reached its ready state";
    ASSERT_GT(pan.width, 0);
    ASSERT_GT(picture.width, 0);
    // The view stops at the level's left border: no black band at the left edge, in the pan or after.
    EXPECT_LT(blackShareOfLeftEdge(pan), 0.05);
    EXPECT_LT(blackShareOfLeftEdge(picture), 0.05);
    EXPECT_TRUE(golden::matchesGolden("level-1-pan", pan, 8, 0.01));
    EXPECT_TRUE(golden::matchesGolden("level-1-ready", picture, 8, 0.01));
}

// The window's first frame is the loading layer's, drawn before the sheets and shapes are loaded; the
// loading scene that follows goes on showing that same layer and tip, and the level follows. The time
// from the program's entry to that frame is among the start-up steps.
TEST_F(LevelPlayGlTest, LevelOneShowsTheLoadingLayerOnTheFirstFrame) {
    bool launchFirst = false;
    bool loadedBeforeFirstFrame = true;
    const LoadingLayer* launchLayer = nullptr;
    const LoadingLayer* loadingLayer = nullptr;
    bool shredder = false;
    bool timedWhenDrawn = false;
    golden::Image first;
    EXPECT_EQ(
        run({"--level", "1"},
            {{"the launch scene runs",
              [] { return dynamic_cast<const LevelLaunchScene*>(programview::scene()); },
              [&] {
                  launchFirst = true;
                  auto* launch = static_cast<const LevelLaunchScene*>(programview::scene());
                  loadedBeforeFirstFrame = launch->handedOver();
                  launchLayer = launch->loadingLayer();
                  shredder = launchLayer && launchLayer->shredder();
              }},
             {"first frame drawn", [] { return true; },
              [&] {
                  // The wait is timed as the frame is drawn: the picture taken now is not part of it.
                  for (const StartupStep& step : programview::startSteps())
                      timedWhenDrawn = timedWhenDrawn || step.name == "first level frame after entry";
                  first = screenshot("level-1-first-frame");
              }},
             {"the loading scene", [] { return dynamic_cast<const LoadingScene*>(programview::scene()); },
              [&] { loadingLayer = static_cast<const LoadingScene*>(programview::scene())->loadingLayer(); }},
             {"the level", [] { return running::world() != nullptr; }, [] {}}}),
        0);
    EXPECT_EQ(driver->done.size(), 4u);
    EXPECT_TRUE(launchFirst);
    EXPECT_FALSE(loadedBeforeFirstFrame);
    EXPECT_TRUE(shredder) << "the interface sheet is read before the first frame";
    EXPECT_NE(launchLayer, nullptr);
    EXPECT_EQ(loadingLayer, launchLayer) << "the loading scene shows the layer already on screen";
    ASSERT_GT(first.width, 0);
    // The shredder turns above the middle of the black screen.
    const auto at = [&](int x, int y) { return &first.rgb[(static_cast<size_t>(y) * first.width + x) * 3]; };
    const uint8_t* shredderMiddle = at(first.width / 2, first.height / 2 - 100);
    EXPECT_GT(shredderMiddle[0] + shredderMiddle[1] + shredderMiddle[2], 60);
    const uint8_t* corner = at(4, 4);
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
    bool measured = false;
    for (const StartupStep& step : programview::startSteps()) {
        std::printf("start-up step \"%s\": %.0f ms\n", step.name.c_str(), step.milliseconds);
        if (step.name == "first level frame after entry") {
            measured = true;
            std::printf("start-up: the first level frame %.0f ms after entry\n", step.milliseconds);
        }
    }
    EXPECT_TRUE(measured);
    EXPECT_TRUE(timedWhenDrawn) << "the first frame's time is taken once it is drawn";
}

// The middle row of the first lit run down a column of the picture, or -1 when nothing there is lit.
int firstLitRunMiddle(const golden::Image& image, int x) {
    const auto lit = [&](int y) {
        const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
        return p[0] + p[1] + p[2] > 60;
    };
    int top = 0;
    while (top < image.height && !lit(top))
        ++top;
    int bottom = top;
    while (bottom < image.height && lit(bottom))
        ++bottom;
    return top < image.height ? (top + bottom - 1) / 2 : -1;
}

// The column halfway between the leftmost and the rightmost lit pixel, or -1.
int litMiddleColumn(const golden::Image& image) {
    int left = image.width;
    int right = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            if (p[0] + p[1] + p[2] > 60) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return right < 0 ? -1 : (left + right) / 2;
}

// Whatever size the window is made at before its GL context and then given, the first frame it
// presents is laid out on the whole window. The loading layer stands in the
// middle, and its shredder (turning about its own middle) where the frames after show it.
TEST_F(LevelPlayGlTest, TheFirstFramePresentedHasTheWindowsSize) {
    golden::Image first;
    golden::Image later;
    EXPECT_EQ(run({"--level", "1"},
                  {{"first frame drawn", [] { return programview::scene() != nullptr; },
                    [&] { first = screenshot("first-frame-size"); }},
                   wait("a few frames", 0.1f),
                   {"a later frame", [] { return true; }, [&] { later = screenshot("later-frame-size"); }}}),
              0);
    ASSERT_GT(first.width, 0);
    ASSERT_GT(later.width, 0);
    EXPECT_NEAR(litMiddleColumn(first), first.width / 2, 3) << "the layer is centred across the window";
    const int shredder = firstLitRunMiddle(later, later.width / 2);
    ASSERT_GT(shredder, 0);
    EXPECT_NEAR(firstLitRunMiddle(first, first.width / 2), shredder, 2)
        << "the shredder stands where it stays";
}

// Eleven quick taps of the jump key at the tutorial level's start (the avatar at x 5, no level
// completed) bring the controller hint into the next picture.
TEST_F(LevelPlayGlTest, QuickTapsAtTheTutorialStartBringTheControllerHint) {
    bool shown = false;
    bool hasAvatar = false;
    double lit = 0.0;
    double litBefore = 1.0;
    std::vector<Driver::Step> steps{
        {"ready",
         [] { return running::world() && running::world()->playState().state() == PlayState::Ready; },
         [&] { litBefore = litShareOfCorner(screenshot("taps-1549-before")); }}};
    for (int tap = 0; tap < 11; ++tap) {
        steps.push_back({"press", [] { return true; }, [] { key(jumpKey(), true); }});
        steps.push_back(wait("held", 0.05f));
        steps.push_back({"release", [] { return true; }, [] { key(jumpKey(), false); }});
        steps.push_back(wait("released", 0.05f));
    }
    steps.push_back(wait("drawn", 0.3f));
    steps.push_back({"picture", [] { return true; },
                     [&] {
                         shown = running::hud() && running::hud()->controllerHint();
                         lit = litShareOfCorner(screenshot("taps-1549"));
                         hasAvatar = !running::world()->m_activePlayers.front()->avatars.empty();
                     }});
    EXPECT_EQ(run({"--level", "1549"}, steps), 0);
    EXPECT_EQ(driver->done.size(), 47u);
    // The rule reads where the first avatar stands; the program makes avatars once the avatar class
    // registers its maker.
    if (!hasAvatar)
        GTEST_SKIP() << "the program makes no avatar yet, so the tutorial zone cannot be seen";
    EXPECT_TRUE(shown);
    EXPECT_GT(lit, litBefore + 0.01);
}

TEST_F(LevelRoadGlTest, QuickTapsInLevelOneBringNoHint) {
    bool shown = true;
    std::vector<Driver::Step> steps{
        {"ready",
         [] { return running::world() && running::world()->playState().state() == PlayState::Ready; },
         [] {}}};
    for (int tap = 0; tap < 11; ++tap) {
        steps.push_back({"press", [] { return true; }, [] { key(jumpKey(), true); }});
        steps.push_back(wait("held", 0.05f));
        steps.push_back({"release", [] { return true; }, [] { key(jumpKey(), false); }});
        steps.push_back(wait("released", 0.05f));
    }
    steps.push_back(
        {"look", [] { return true; }, [&] { shown = running::hud() && running::hud()->controllerHint(); }});
    EXPECT_EQ(run({"--level", "1"}, steps), 0);
    EXPECT_EQ(driver->done.size(), 46u);
    EXPECT_FALSE(shown);
}

TEST_F(LevelRoadGlTest, EscapePausesAfterTheSlowDownAndResumes) {
    bool menuAtOnce = true;
    bool menuLater = false;
    bool resumed = false;
    EXPECT_EQ(
        run({"--level", "1"},
            {{"ready",
              [] { return running::world() && running::world()->playState().state() == PlayState::Ready; },
              [] {}},
             {"fly into play", [] { return true; }, [] { key(jumpKey(), true); }},
             {"playing", [] { return running::world()->playState().state() == PlayState::Playing; },
              [] { key(jumpKey(), false); }},
             wait("a moment of play", 0.2f),
             {"escape", [] { return true; }, [] { key(41, true); }},
             wait("delivered", 0.05f),
             {"not yet", [] { return true; },
              [&] {
                  key(41, false);
                  menuAtOnce = running::game()->findChildByTag(4) != nullptr;
              }},
             wait("200 ms", 0.25f),
             {"pause menu", [] { return true; },
              [&] {
                  menuLater =
                      dynamic_cast<const PauseMenuLayer*>(running::game()->findChildByTag(4)) != nullptr;
              }},
             {"slid in",
              [] {
                  auto* menu = dynamic_cast<const PauseMenuLayer*>(running::game()->findChildByTag(4));
                  return menu && !menu->locked;
              },
              [] {}},
             {"escape again", [] { return true; }, [] { key(41, true); }},
             wait("the menu slid out", 0.35f),
             {"resumed", [] { return true; },
              [&] {
                  key(41, false);
                  resumed = !running::game()->findChildByTag(4) && !running::world()->playState().paused();
              }}}),
        0);
    EXPECT_EQ(driver->done.size(), 13u);
    EXPECT_FALSE(menuAtOnce);
    EXPECT_TRUE(menuLater);
    EXPECT_TRUE(resumed);
}

// The restart key (R unless config.ini names another) during play, before the first checkpoint,
// starts the level again: back to its ready state at its first tick.
TEST_F(LevelRoadGlTest, TheRestartKeyStartsTheLevelAgain) {
    int32_t restartKey = 0;
    int32_t tickBefore = 0;
    int32_t tickAfter = -1;
    EXPECT_EQ(
        run({"--level", "1"},
            {{"ready",
              [] { return running::world() && running::world()->playState().state() == PlayState::Ready; },
              [&] { programview::config().keyCodeForAction(21, restartKey); }},
             {"fly into play", [] { return true; }, [] { key(jumpKey(), true); }},
             {"playing", [] { return running::world()->playState().state() == PlayState::Playing; },
              [] { key(jumpKey(), false); }},
             wait("a second of play", 1.0f),
             {"restart key", [] { return true; },
              [&] {
                  tickBefore = running::world()->m_tick;
                  key(restartKey, true);
              }},
             {"ready again", [] { return running::world()->playState().state() == PlayState::Ready; },
              [&] {
                  key(restartKey, false);
                  tickAfter = running::world()->m_tick;
              }}}),
        0);
    EXPECT_EQ(restartKey, 21) << "R is the restart key of a fresh configuration";
    ASSERT_EQ(driver->done.size(), 6u) << "reached: " << driver->reached();
    EXPECT_GT(tickBefore, 30);
    EXPECT_LT(tickAfter, tickBefore);
}

// Enter on the menu, then on the level packs and the level selection, shows the loading scene with its layer
// and a tip, then level 1 (the first level of the first pack); the pause menu's level selection and the back
// key twice lead back to the main menu, from which the story button, the pack and the level selection play
// level 1 again through the loading scene.
TEST_F(LevelRoadGlTest, LevelsStartThroughTheLoadingSceneWithATip) {
    std::string tip;
    golden::Image picture;
    int32_t first = 0;
    int32_t again = 0;
    EXPECT_EQ(
        run({},
            {{"main menu", [] { return runningScreen() == "MainMenuScene"; }, [] { key(40, true); }},
             {"enter up", [] { return true; }, [] { key(40, false); }},
             wait("the packs slid in", 0.6f),
             {"level packs", [] { return runningScreen() == "LevelPackScene"; }, [] { key(40, true); }},
             {"enter up again", [] { return true; }, [] { key(40, false); }},
             wait("the levels slid in", 0.6f),
             {"level selection", [] { return runningScreen() == "LevelSelectScene"; }, [] { key(40, true); }},
             {"enter up once more", [] { return true; }, [] { key(40, false); }},
             {"the loading layer",
              [] {
                  auto* loading = dynamic_cast<const LoadingScene*>(programview::scene());
                  return loading && loading->loadingLayer() && loading->loadingLayer()->shownTime() > 1.0f;
              },
              [&] {
                  auto* loading = static_cast<const LoadingScene*>(programview::scene());
                  if (auto* text = dynamic_cast<const engine::LabelBMFont*>(
                          loading->loadingLayer()->findChildByTag(LoadingLayer::TagTipText)))
                      tip = text->getText();
                  picture = screenshot("loading-tip");
              }},
             // Escape pauses; left of resume (past the restart of the level) is the level selection.
             {"level 1",
              [] { return running::world() && running::world()->playState().state() == PlayState::Ready; },
              [&] {
                  first = running::world()->levelId();
                  key(41, true);
              }},
             {"escape up", [] { return true; }, [] { key(41, false); }},
             {"the pause menu is in", [] { return pauseMenu() && !pauseMenu()->locked; }, [] {}},
             {"left to the level selection",
              [] {
                  const int32_t focus = focusOf(pauseMenu());
                  if (focus != 0) {
                      key(80, true);
                      key(80, false);
                  }
                  return focus == 0;
              },
              [] { key(40, true); }},
             {"enter up", [] { return true; }, [] { key(40, false); }},
             // The back key from the level selection to the packs, and from them to the main menu.
             {"the level selection", [] { return restsOn<LevelSelectScene>(); }, [] {}},
             wait("the levels slid in", 0.6f),
             backKeyStep(),
             {"the level packs", [] { return restsOn<LevelPackScene>(); }, [] {}},
             wait("the packs slid in", 0.6f),
             backKeyStep(),
             {"back on the menu", [] { return restsOn<MainMenuScene>(); }, [] {}},
             wait("the menu slid in", 0.6f),
             // The last level played is continued from the level selection, which offers it.
             {"story", [] { return true; }, [] { key(40, true); }},
             {"enter up", [] { return true; }, [] { key(40, false); }},
             {"the packs again", [] { return restsOn<LevelPackScene>(); }, [] {}},
             wait("the packs slid in", 0.6f),
             {"the pack", [] { return true; }, [] { key(40, true); }},
             {"enter up", [] { return true; }, [] { key(40, false); }},
             {"the levels again", [] { return restsOn<LevelSelectScene>(); }, [] {}},
             wait("the levels slid in", 0.6f),
             {"the level", [] { return true; }, [] { key(40, true); }},
             {"enter up", [] { return true; }, [] { key(40, false); }},
             {"through the loading scene",
              [] { return dynamic_cast<const LoadingScene*>(programview::scene()); }, [] {}},
             {"level 1 again", [] { return running::world() != nullptr; },
              [&] { again = running::world()->levelId(); }}}),
        0);
    EXPECT_EQ(driver->done.size(), 34u) << "stopped after " << driver->reached();
    EXPECT_FALSE(tip.empty()) << "a tip of the flow list";
    EXPECT_GT(picture.width, 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(again, 1);
}

TEST_F(LevelRoadGlTest, ALevelWithoutAFileEndsOnTheMenu) {
    EXPECT_EQ(
        run({"--level", "999"}, {{"main menu", [] { return runningScreen() == "MainMenuScene"; }, [] {}}}),
        0);
    EXPECT_EQ(driver->done.size(), 1u);
}

TEST_F(LevelRoadGlTest, TheLevelEndFadesTheOverlayInAndGoesOnToTheNextLevel) {
    // The world lives while its scene fades out; it is looked at only until then.
    const World* world = nullptr;
    int32_t phaseAtEnd = -1;
    PlayState stateAfter = PlayState::None;
    std::string after;
    EXPECT_EQ(run({"--level", "1549"},
                  withSteps({{"ready",
                              [] {
                                  return running::world() &&
                                         running::world()->playState().state() == PlayState::Ready;
                              },
                              [&] { world = running::world(); }}},
                            // Played to its end on the keys of the recording that finished it.
                            recordedkeys::playToTheEnd(recordedkeys::read("level1549-finish.qrec")),
                            {{"overlay fading in", [] { return running::hud()->overlayPhase() == 1; },
                              [&] { phaseAtEnd = running::hud()->overlayPhase(); }},
                             {"next level", [&] { return world->playState().state() != PlayState::Finished; },
                              [&] { stateAfter = world->playState().state(); }},
                             // Through the loading scene: its layer, then the fade to the menu.
                             {"where it went", [] { return !runningScreen().empty(); },
                              [&] { after = runningScreen(); }}})),
              0);
    EXPECT_EQ(phaseAtEnd, 1);
    EXPECT_EQ(stateAfter, PlayState::NextLevel);
    // 1549 is the last of its night: the list starts the night again at level 6, whose file the
    // sample data does not have, so the main menu follows.
    EXPECT_EQ(after, "MainMenuScene");
}

// The multiplayer level 201 for two players on the first two keyboard groups: the join screen, each
// player's jump key joining him, the countdown, play, in which nobody flies on and the round ends by
// itself once the camera has left both creatures behind; then, on the result screen, Left and Enter on its
// replay button start the replay, whose slider the right arrow moves, Enter plays it, and its controls fade
// without input. The join screen's picture shows the banner of the achievement that opening it unlocks.
TEST_F(LevelPlayGlTest, TwoPlayersJoinPlayAndWatchTheReplay) {
    platform::NullAudioBackend* backend = nullptr;
    GameData::setAudioBackendFactory([&backend](const platform::LowLevelSettings&) {
        auto mixer = std::make_unique<platform::NullAudioBackend>();
        backend = mixer.get();
        return mixer;
    });
    auto sounds = [&backend](int32_t first, int32_t last) {
        std::vector<int32_t> ids;
        if (backend)
            for (const platform::VoiceStart& start : backend->starts)
                if (start.projectId >= first && start.projectId <= last)
                    ids.push_back(start.projectId);
        return ids;
    };
    golden::Image picture;
    size_t panels = 0;
    std::vector<int32_t> joinSounds;
    std::vector<std::string> countdown;
    std::vector<int32_t> countdownSounds;
    PlayState replayState = PlayState::None;
    bool controlsShown = false;
    int32_t opacityFading = -1;
    float speed = 0.0f;
    // The label of the countdown as it changes, until play starts.
    auto watchCountdown = [&countdown] {
        const engine::LabelBMFont* label = running::hud()->countdownLabel();
        if (label->getParent() && (countdown.empty() || countdown.back() != label->getText()))
            countdown.push_back(label->getText());
        return running::world()->playState().state() == PlayState::Playing;
    };
    const std::vector<Driver::Step> steps{
        {"join screen",
         [] {
             return running::world() && running::world()->playState().state() == PlayState::Ready &&
                    running::hud()->joinPanels().size() == 2;
         },
         [] {}},
        wait("settled", 0.5f),
        {"picture", [] { return true; },
         [&] {
             picture = screenshot("join-201");
             panels = running::hud()->joinPanels().size();
         }},
        {"player 1 jumps", [] { return true; }, [] { key(jumpKey(0), true); }},
        wait("held", 0.1f),
        {"let go", [] { return true; }, [] { key(jumpKey(0), false); }},
        wait("released", 0.1f),
        {"player 2 jumps", [] { return true; }, [&] { key(jumpKey(1), true); }},
        wait("held", 0.1f),
        {"let go", [] { return true; },
         [&] {
             key(jumpKey(1), false);
             joinSounds = sounds(122, 125);
         }},
        {"countdown", watchCountdown, [&] { countdownSounds = sounds(120, 121); }},
        // Nobody flies on: the camera leaves the players behind and the round ends by itself. The
        // round's result runs its pages; then its buttons show, left of next is the replay.
        {"the result's buttons",
         [] {
             auto* result = running::overlay<LevelResultLayer>(5);
             const engine::Node* buttons = result ? result->root()->findChildByTag(66) : nullptr;
             return buttons && buttons->isVisible() && !result->locked;
         },
         [] { key(80, true); }},
        {"left up", [] { return true; }, [] { key(80, false); }},
        {"the replay button", [] { return focusOf(running::overlay<LevelResultLayer>(5)) == 1; },
         [] { key(40, true); }},
        {"enter up", [] { return true; }, [] { key(40, false); }},
        {"replay", [] { return running::world()->replay().playing(); },
         [&] { controlsShown = running::hud()->speedSlider()->getParent() == running::hud(); }},
        // In the ready state the focused thumb takes the right arrow: the speed grows at once.
        wait("released", 0.1f),
        {"right on the thumb", [] { return true; }, [] { key(79, true); }},
        wait("held", 0.05f),
        {"faster", [] { return true; },
         [&] {
             speed = running::world()->replay().speed();
             key(79, false);
         }},
        // A controller's X button, which puts the speed back to 1, has no key on the keyboard: it is
        // left to the replay controls' own test (SliderValueGivesTheSpeedAndButtonSixTheMiddle).
        wait("released", 0.1f),
        {"play the replay", [] { return true; }, [] { key(40, true); }},
        {"playing", [] { return running::world()->playState().state() == PlayState::Playing; },
         [] { key(40, false); }},
        // What the clock shows of the fade is left to the replay controls' own tests; here the
        // controls must have begun it two seconds after the last input.
        wait("two seconds without input", 2.0f),
        {"fading", [] { return true; },
         [&] { opacityFading = running::hud()->keyMomentsMenu()->getOpacity(); }},
        // The replayed round ends as the real one did, once the camera has left both creatures
        // behind.
        {"the replay's end",
         [] {
             return running::world()->playState().state() == PlayState::Done ||
                    !running::world()->replay().playing();
         },
         [&] { replayState = running::world()->playState().state(); }},
    };
    const size_t stepCount = steps.size();
    EXPECT_EQ(run({"--level", "201"}, steps), 0);
    GameData::setAudioBackendFactory(nullptr);
    ASSERT_EQ(driver->done.size(), stepCount) << "stopped after " << driver->done.size() << " steps";
    EXPECT_EQ(panels, 2u);
    ASSERT_GT(picture.width, 0);
    EXPECT_TRUE(golden::matchesGolden("join-201", picture, 8, 0.01));
    // The second join starts the countdown before its own sound; the world shows "3" when it starts
    // the countdown and again as its timer passes 3.
    EXPECT_EQ(joinSounds, (std::vector<int32_t>{122, 123}));
    EXPECT_EQ(countdown, (std::vector<std::string>{"3", "2", "1", "GO!"}));
    EXPECT_EQ(countdownSounds, (std::vector<int32_t>{121, 121, 121, 121, 120}));
    EXPECT_TRUE(controlsShown);
    EXPECT_LT(opacityFading, 255) << "the controls fade one second after the last input";
    EXPECT_GT(speed, 1.0f);
    EXPECT_EQ(replayState, PlayState::Done) << "the replay ends where the attempt did";
}

// The jump key held from play through the level's end onto the main menu's stand-in: its repeats
// (the window sends a press again and again while a key is held) start nothing there.
TEST_F(LevelRoadGlTest, AJumpKeyHeldFromPlayStartsNothingOnTheMenu) {
    bool onMenu = false;
    bool levelStarted = false;
    // The level played on the keys of the recording that finished it; the jump key is pressed as
    // the creature arrives and stays held.
    std::vector<Driver::Step> steps =
        recordedkeys::playToTheEnd(recordedkeys::read("level1549-finish.qrec"), [] { key(jumpKey(), true); });
    steps.push_back({"main menu", [] { return runningScreen() == "MainMenuScene"; }, [&] { onMenu = true; }});
    for (int repeat = 0; repeat < 20; ++repeat) {
        steps.push_back({"repeat", [] { return true; }, [] { key(jumpKey(), true); }});
        steps.push_back(wait("between repeats", 0.05f));
    }
    steps.push_back({"released", [] { return true; }, [] { key(jumpKey(), false); }});
    steps.push_back(wait("a transition's time", 1.5f));
    steps.push_back({"look", [] { return true; }, [&] { levelStarted = running::world() != nullptr; }});
    EXPECT_EQ(run({"--level", "1549"}, steps), 0);
    EXPECT_TRUE(onMenu);
    EXPECT_EQ(driver->done.size(), steps.size());
    EXPECT_FALSE(levelStarted) << "the held jump key started a level from the menu";
}

// The same program on a 1280 x 720 screen, the size a new player's window often has.
const uint8_t* pixelAt(const golden::Image& image, int x, int y) {
    return &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
}

int difference(const uint8_t* a, const uint8_t* b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// How many pixels across the row through (x, y) are the avatar's: the run around the point whose
// pixels all differ from the background read 60 pixels to either side.
int runAcross(const golden::Image& image, int x, int y) {
    if (x < 60 || x >= image.width - 60 || y < 0 || y >= image.height)
        return 0;
    const uint8_t* left = pixelAt(image, x - 60, y);
    const uint8_t* right = pixelAt(image, x + 60, y);
    auto avatar = [&](int at) {
        const uint8_t* p = pixelAt(image, at, y);
        return difference(p, left) > 40 && difference(p, right) > 40;
    };
    if (!avatar(x))
        return 0;
    int from = x;
    int to = x;
    while (from > x - 59 && avatar(from - 1))
        --from;
    while (to < x + 59 && avatar(to + 1))
        ++to;
    return to - from + 1;
}

// After the level's intro pan, at the ready state: the avatar is drawn large enough to read, the
// ground band runs along the foot of the screen under the sky of the level's time of day (dawn),
// which fills the view above it.
TEST_F(LevelPlayAt720GlTest, LevelOneShowsTheAvatarTheGroundAndTheSky) {
    golden::Image picture;
    engine::Point centre;
    EXPECT_EQ(
        run({"--level", "1"},
            {{"the level is in its ready state",
              [] { return running::world() && running::world()->playState().state() == PlayState::Ready; },
              [] {}},
             wait("settled", 0.5f),
             {"picture", [] { return true; },
              [&] {
                  picture = screenshot("level-1-720");
                  const auto& avatars = running::world()->m_activePlayers.front()->avatars;
                  const engine::Sprite* body = avatars.empty() ? nullptr : avatars.front()->sprite();
                  if (!body)
                      return;
                  const engine::Size size = body->getContentSize();
                  const engine::Point gl =
                      programview::toWorld(*body, engine::Point(size.width / 2, size.height / 2));
                  const engine::Size window = programview::director().getWindowSize();
                  centre =
                      engine::Point(gl.x * 1280.0f / window.width, 720.0f - gl.y * 720.0f / window.height);
              }}}),
        0);
    ASSERT_EQ(driver->done.size(), 3u) << "the level never reached its ready state";
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 720);

    const int x = static_cast<int>(centre.x);
    const int y = static_cast<int>(centre.y);
    int across = 0;
    for (int row = y - 4; row <= y + 4; ++row)
        across = std::max(across, runAcross(picture, x, row));
    EXPECT_GE(across, 30) << "the avatar at " << x << ", " << y;

    // Read at known places: the sky in the upper part of the view, the ground band's earth along
    // the bottom rows, each across the width of the screen.
    for (int column : {160, 640, 1120}) {
        SCOPED_TRACE(column);
        const uint8_t* sky = pixelAt(picture, column, 150);
        EXPECT_GT(sky[0] + sky[1] + sky[2], 200) << "black where the sky should be";
        EXPECT_GT(sky[2], sky[1]) << "the dawn sky is blue above";
        const uint8_t* earth = pixelAt(picture, column, 712);
        EXPECT_GT(earth[0], earth[1]);
        EXPECT_GT(earth[1], earth[2]);
        EXPECT_GT(earth[0], 60) << "the earth of the ground band";
    }
}

// Where a point of a sprite (in its own points) lands in a picture of the window.
engine::Point pixelOf(const engine::Sprite* sprite, engine::Point local, const golden::Image& picture) {
    const engine::Point gl = programview::toWorld(*sprite, local);
    const engine::Size window = programview::director().getWindowSize();
    return {gl.x * picture.width / window.width, picture.height - gl.y * picture.height / window.height};
}

// The level's scenery on its far layers shows in front of the sky: a far hill (layer 9) in its
// colour and a cloud (layer 8) white over the sky, not hidden by the sky or by the ground's layer.
TEST_F(LevelPlayAt720GlTest, LevelOneShowsItsFarSceneryInFrontOfTheSky) {
    golden::Image picture;
    struct Probe {
        int32_t layer;
        engine::Point at; // in pixels of the picture; x < 0 while none is on screen
    };
    std::vector<Probe> probes{{9, {-1.0f, 0.0f}}, {8, {-1.0f, 0.0f}}};
    EXPECT_EQ(
        run({"--level", "1"},
            {{"the level is in its ready state",
              [] { return running::world() && running::world()->playState().state() == PlayState::Ready; },
              [] {}},
             wait("settled", 0.5f),
             {"picture", [] { return true; },
              [&] {
                  picture = screenshot("level-1-scenery");
                  for (const q::GameObject* object : running::world()->m_levelObjects) {
                      const engine::Sprite* sprite = object->sprite();
                      if (object->typeId() != q::ObjectType::Background || !sprite)
                          continue;
                      for (Probe& probe : probes) {
                          if (object->layer() != probe.layer || probe.at.x >= 0.0f)
                              continue;
                          // The hill's middle well above its foot; the cloud's middle.
                          const engine::Size size = sprite->getContentSize();
                          const float up = probe.layer == 9 ? 60.0f : size.height * 0.5f;
                          const engine::Point at = pixelOf(sprite, {size.width * 0.5f, up}, picture);
                          if (at.x >= 10.0f && at.x < picture.width - 10.0f && at.y >= 10.0f &&
                              at.y < picture.height - 10.0f)
                              probe.at = at;
                      }
                  }
              }}}),
        0);
    ASSERT_EQ(driver->done.size(), 3u) << "the level never reached its ready state";
    ASSERT_EQ(picture.width, 1280);
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.layer);
        ASSERT_GE(probe.at.x, 0.0f) << "no scenery of the layer on screen";
        const uint8_t* p = pixelAt(picture, static_cast<int>(probe.at.x), static_cast<int>(probe.at.y));
        if (probe.layer == 9) {
            // The dawn hills' green-grey, far from any colour of the dawn sky.
            const uint8_t hill[3] = {105, 102, 92};
            EXPECT_LT(difference(p, hill), 30) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " at "
                                               << probe.at.x << ", " << probe.at.y;
        } else {
            // The cloud's near white, much lighter than the sky beside it at the same height (a
            // cloud is 180 pixels across).
            const int x = static_cast<int>(probe.at.x);
            const uint8_t* sky = pixelAt(picture, x >= 240 ? x - 220 : x + 220, static_cast<int>(probe.at.y));
            EXPECT_GT(p[0] + p[1] + p[2], sky[0] + sky[1] + sky[2] + 60)
                << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " against the sky's " << int(sky[0])
                << " " << int(sky[1]) << " " << int(sky[2]);
            EXPECT_GT(std::min({p[0], p[1], p[2]}), 170);
        }
    }
}

// Where a point of a particle system's frame (its position's space, points) lands in a picture of the
// window.
engine::Point pixelOfSystemPoint(const engine::ParticleSystem* system, engine::Point at,
                                 const golden::Image& picture) {
    const engine::Point gl = programview::toWorld(*system->getParent(), at);
    const engine::Size window = programview::director().getWindowSize();
    return {gl.x * picture.width / window.width, picture.height - gl.y * picture.height / window.height};
}

// The magnet and the fan near the level's start show their effects: the magnet's red horseshoe where
// the magnet hangs, and the fan's air stream lighter than the sky below the fan, which blows down.
TEST_F(LevelPlayAt720GlTest, LevelOneShowsTheMagnetAndTheFansAirStream) {
    golden::Image picture;
    engine::Point magnet{-1.0f, 0.0f};
    std::vector<engine::Point> stream;
    EXPECT_EQ(
        run({"--level", "1"},
            {{"the level is in its ready state",
              [] { return running::world() && running::world()->playState().state() == PlayState::Ready; },
              [] {}},
             wait("settled", 0.5f),
             {"picture", [] { return true; },
              [&] {
                  picture = screenshot("level-1-forces");
                  const World* world = running::world();
                  for (const q::GameObject* object : world->m_magnets.all) {
                      const q::ParticleEffect* effect = static_cast<const q::Magnet*>(object)->effect();
                      if (effect && effect->particleSystem() && effect->particleSystem()->getParent())
                          magnet = pixelOfSystemPoint(effect->particleSystem(),
                                                      effect->particleSystem()->getPosition(), picture);
                  }
                  for (const q::GameObject* object : world->m_blowVacuums.all) {
                      const q::ParticleEffect* effect = static_cast<const q::BlowVacuum*>(object)->effect();
                      if (!effect || !effect->particleSystem() || !effect->particleSystem()->getParent())
                          continue;
                      // Along the stream's axis, one to two and a half metres below the fan.
                      const engine::ParticleSystem* system = effect->particleSystem();
                      for (float down = 1.0f; down <= 2.5f; down += 0.25f)
                          stream.push_back(pixelOfSystemPoint(
                              system, system->getPosition() - engine::Point(0.0f, down * 64.0f), picture));
                  }
              }}}),
        0);
    ASSERT_EQ(driver->done.size(), 3u) << "the level never reached its ready state";
    ASSERT_EQ(picture.width, 1280);

    // The horseshoe's red (its poles' silver and the gap between them aside) around the magnet.
    ASSERT_GE(magnet.x, 0.0f) << "the magnet's effect is not in the scene";
    int red = 0;
    for (int y = static_cast<int>(magnet.y) - 24; y <= static_cast<int>(magnet.y) + 24; ++y) {
        for (int x = static_cast<int>(magnet.x) - 24; x <= static_cast<int>(magnet.x) + 24; ++x) {
            if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
                continue;
            const uint8_t* p = pixelAt(picture, x, y);
            red += (p[0] > 150 && p[1] < 90 && p[2] < 90) ? 1 : 0;
        }
    }
    EXPECT_GE(red, 40) << "red pixels around the magnet at " << magnet.x << ", " << magnet.y;

    // Puffs of the stream: pixels across its axis clearly lighter than the sky 200 pixels to the left
    // at the same height (the sky is the same across a row).
    ASSERT_FALSE(stream.empty()) << "the fan's effect is not in the scene";
    int lighter = 0;
    for (const engine::Point& at : stream) {
        const int y = static_cast<int>(at.y);
        if (y < 0 || y >= picture.height)
            continue;
        for (int x = static_cast<int>(at.x) - 30; x <= static_cast<int>(at.x) + 30; ++x) {
            if (x - 200 < 0 || x >= picture.width)
                continue;
            const uint8_t* p = pixelAt(picture, x, y);
            const uint8_t* sky = pixelAt(picture, x - 200, y);
            lighter += (p[0] + p[1] + p[2] > sky[0] + sky[1] + sky[2] + 30) ? 1 : 0;
        }
    }
    EXPECT_GE(lighter, 20) << "pixels of the air stream below the fan";
}

// Level 5 flown on its finishing recording's keys until its first laser post stands in the middle of
// the view: the post's beam runs from its tip, drawn over the sky (its points unlike the sky on either
// side of it).
TEST_F(LevelPlayAt720GlTest, LevelFiveShowsTheBeamOfItsFirstLaserPost) {
    const InputRecording recording = recordedkeys::read("level5-finish.qrec");
    ASSERT_FALSE(recording.stream.empty());
    auto keys = std::make_shared<recordedkeys::Keys>();
    golden::Image picture;
    size_t lasers = 0;
    std::vector<engine::Point> beam;
    // The first laser's beam start on screen (design points), x < 0 while there is none.
    auto beamStart = [] {
        const World* world = running::world();
        auto* laser = world && !world->m_lasers.all.empty()
                          ? static_cast<const q::Laser*>(world->m_lasers.all.front())
                          : nullptr;
        if (!laser || !laser->beamNode || !laser->beamNode->getParent() || laser->beamPoints.size() < 2)
            return engine::Point(-1.0f, 0.0f);
        const b2Vec2 at = laser->beamPoints.front();
        return programview::toWorld(*laser->beamNode->getParent(), engine::Point(at.x * 64.0f, at.y * 64.0f));
    };
    EXPECT_EQ(run({"--level", "5"},
                  {{"the first press of the recording",
                    [] {
                        return running::world() && running::world()->levelId() == 5 &&
                               running::world()->playState().state() == PlayState::Ready;
                    },
                    [&] { keys->holdTick(recording, 0); }},
                   {"the recorded keys until the first post is in the middle",
                    [&] {
                        const World* world = running::world();
                        if (!world || world->playState().state() == PlayState::Ready)
                            return false;
                        const engine::Point at = beamStart();
                        const float width = programview::director().getWindowSize().width;
                        if (world->playState().state() != PlayState::Playing ||
                            (at.x > width * 0.3f && at.x < width * 0.7f))
                            return true;
                        keys->holdTick(recording, static_cast<size_t>(world->m_tick) + 1);
                        return false;
                    },
                    [&] { keys->releaseAll(); }},
                   {"picture", [] { return true; },
                    [&] {
                        picture = screenshot("level-5-laser");
                        const World* world = running::world();
                        lasers = world->m_lasers.all.size();
                        auto* laser = static_cast<const q::Laser*>(world->m_lasers.all.front());
                        const engine::Node* layer = laser->beamNode->getParent();
                        const engine::Size window = programview::director().getWindowSize();
                        const b2Vec2 from = laser->beamPoints.front();
                        const b2Vec2 to = laser->beamPoints.back();
                        for (float t = 0.05f; t < 1.0f; t += 0.05f) {
                            const engine::Point gl = programview::toWorld(
                                *layer, engine::Point((from.x + (to.x - from.x) * t) * 64.0f,
                                                      (from.y + (to.y - from.y) * t) * 64.0f));
                            beam.emplace_back(gl.x * picture.width / window.width,
                                              picture.height - gl.y * picture.height / window.height);
                        }
                    }}}),
              0);
    ASSERT_EQ(driver->done.size(), 3u) << "stopped after: " << driver->reached();
    EXPECT_EQ(lasers, 2u) << "both lasers stay on their posts";
    ASSERT_EQ(picture.width, 1280);
    // Each point against the sky 40 pixels to either side of the beam.
    ASSERT_GE(beam.size(), 2u);
    const float along = std::hypot(beam.back().x - beam.front().x, beam.back().y - beam.front().y);
    ASSERT_GT(along, 0.0f);
    const int nx = static_cast<int>(std::lround(-(beam.back().y - beam.front().y) / along * 40.0f));
    const int ny = static_cast<int>(std::lround((beam.back().x - beam.front().x) / along * 40.0f));
    int drawn = 0;
    int onScreen = 0;
    for (const engine::Point& at : beam) {
        const int x = static_cast<int>(at.x);
        const int y = static_cast<int>(at.y);
        if (x < 40 || x >= picture.width - 40 || y < 40 || y >= picture.height - 40)
            continue;
        ++onScreen;
        const uint8_t* p = pixelAt(picture, x, y);
        drawn += difference(p, pixelAt(picture, x - nx, y - ny)) > 40 &&
                         difference(p, pixelAt(picture, x + nx, y + ny)) > 40
                     ? 1
                     : 0;
    }
    EXPECT_GE(onScreen, 3) << "the beam leaves the view at once";
    EXPECT_GE(drawn * 2, onScreen) << drawn << " of " << onScreen << " points of the beam drawn";
}

} // namespace

// Escape on a level opens the pause menu; the arrow keys step its tips and reach the options, which
// Escape closes again; Enter on resume goes on with the same attempt, and restart begins it anew.
TEST_F(LevelPlayAt720GlTest, ThePauseMenuStepsTipsOpensTheOptionsResumesAndRestarts) {
    golden::Image picture;
    int32_t tipAfterStep = -1;
    bool optionsOpened = false;
    bool menuBack = false;
    int32_t tickAtPause = 0;
    int32_t tickAfterResume = 0;
    int32_t tickAfterRestart = -1;
    PlayState stateAfterRestart = PlayState::None;
    const auto menu = [] {
        return running::game() ? dynamic_cast<const PauseMenuLayer*>(running::game()->findChildByTag(4))
                               : nullptr;
    };
    const auto tap = [](const std::string& what, int32_t code) {
        return std::vector<Driver::Step>{{what, [] { return true; }, [code] { key(code, true); }},
                                         {what + " up", [] { return true; }, [code] { key(code, false); }}};
    };
    std::vector<Driver::Step> steps = {
        {"ready",
         [] { return running::world() && running::world()->playState().state() == PlayState::Ready; }, [] {}},
        {"fly into play", [] { return true; }, [] { key(jumpKey(), true); }},
        {"playing", [] { return running::world()->playState().state() == PlayState::Playing; },
         [] { key(jumpKey(), false); }},
        wait("a moment of play", 0.5f),
    };
    const auto add = [&steps](std::vector<Driver::Step> more) {
        steps.insert(steps.end(), more.begin(), more.end());
    };
    add(tap("escape", 41));
    add({{"the menu is in", [&] { return menu() && !menu()->locked; },
          [&] {
              tickAtPause = running::world()->m_tick;
              picture = screenshot("pause-menu");
          }}});
    // From resume, up reaches the next-tip arrow.
    add(tap("up", 82));
    add(tap("enter", 40));
    add({wait("stepped", 0.1f),
         {"tip", [] { return true; }, [&] { tipAfterStep = menu()->tips()->currentIndex(); }}});
    // Left to the previous-tip arrow, up to the options.
    add(tap("left", 80));
    add(tap("up", 82));
    add(tap("enter", 40));
    add({{"options", [&] { return running::game()->findChildByTag(17) && !menu(); },
          [&] { optionsOpened = true; }},
         wait("options in", 0.3f)});
    add(tap("escape", 41));
    add({{"menu again", [&] { return menu() && !running::game()->findChildByTag(17) && !menu()->locked; },
          [&] { menuBack = running::world()->playState().paused(); }}});
    add(tap("enter", 40));
    add({wait("play goes on", 0.6f),
         {"ticks", [] { return true; }, [&] { tickAfterResume = running::world()->m_tick; }}});
    add(tap("escape again", 41));
    add({{"the menu is in again", [&] { return menu() && !menu()->locked; }, [] {}}});
    // Left from resume: restart from the checkpoint is not shown before one is reached.
    add(tap("left", 80));
    add(tap("enter on restart", 40));
    add({wait("restarted", 0.2f),
         {"after the restart", [] { return true; },
          [&] {
              tickAfterRestart = running::world()->m_tick;
              stateAfterRestart = running::world()->playState().state();
          }}});
    EXPECT_EQ(run({"--level", "1"}, steps), 0);
    EXPECT_EQ(driver->done.size(), steps.size());
    EXPECT_TRUE(golden::matchesGolden("pause-menu-level-1", picture, 8, 0.01));
    EXPECT_EQ(tipAfterStep, 1);
    EXPECT_TRUE(optionsOpened);
    EXPECT_TRUE(menuBack) << "the world stays paused while the options are open";
    EXPECT_GT(tickAfterResume, tickAtPause) << "the same attempt goes on";
    EXPECT_EQ(stateAfterRestart, PlayState::Ready);
    EXPECT_LT(tickAfterRestart, tickAtPause);
}

namespace {

// Co-op level 101 for two players: both join and play; the window loses the keyboard's focus (the
// players switch to another program) and the level stops under its pause menu; with the focus back,
// Escape resumes and play goes on. (The pause once came without its menu: the picture stood still
// and no key could end it.)
TEST_F(LevelPlayGlTest, LosingTheFocusPausesPlayUnderThePauseMenuWhichResumes) {
    bool menuShown = false;
    int32_t tickPaused = -1;
    int32_t tickBeforeBack = -1;
    int32_t tickAfter = -1;
    const std::vector<Driver::Step> steps{
        {"join screen",
         [] {
             return running::world() && running::world()->playState().state() == PlayState::Ready &&
                    running::hud()->joinPanels().size() == 2;
         },
         [] {}},
        wait("settled", 0.5f),
        {"player 1 jumps", [] { return true; }, [] { key(jumpKey(0), true); }},
        wait("held", 0.1f),
        {"let go", [] { return true; }, [] { key(jumpKey(0), false); }},
        {"player 2 jumps", [] { return true; }, [] { key(jumpKey(1), true); }},
        wait("held", 0.1f),
        {"let go", [] { return true; }, [] { key(jumpKey(1), false); }},
        {"the first press", [] { return true; }, [] { key(jumpKey(0), true); }},
        {"playing", [] { return running::world()->playState().state() == PlayState::Playing; },
         [] { key(jumpKey(0), false); }},
        wait("a moment of play", 0.5f),
        {"the focus goes to another program", [] { return true; },
         [] {
             if (!xkeyboard::focusAway())
                 ADD_FAILURE() << "the X server moved no focus";
         }},
        {"the pause menu",
         [] {
             auto* menu = running::overlay<PauseMenuLayer>(4);
             return menu && !menu->locked && running::world()->playState().paused();
         },
         [&] {
             menuShown = true;
             tickPaused = running::world()->m_tick;
         }},
        wait("paused a while", 0.5f),
        {"the focus comes back", [] { return true; },
         [&] {
             tickBeforeBack = running::world()->m_tick;
             if (!xkeyboard::focusBack())
                 ADD_FAILURE() << "the X server gave no focus back";
         }},
        wait("back", 0.2f),
        {"escape", [] { return true; }, [] { key(41, true); }},
        {"release", [] { return true; }, [] { key(41, false); }},
        {"play again",
         [] { return !running::overlay<PauseMenuLayer>(4) && !running::world()->playState().paused(); },
         [] {}},
        wait("a moment of play", 0.5f),
        {"later", [] { return true; }, [&] { tickAfter = running::world()->m_tick; }},
    };
    EXPECT_EQ(run({"--level", "101"}, steps), 0);
    ASSERT_EQ(driver->done.size(), steps.size()) << "stopped after " << driver->reached();
    EXPECT_TRUE(menuShown);
    EXPECT_EQ(tickBeforeBack, tickPaused) << "the world stood still while the pause menu showed";
    EXPECT_GT(tickAfter, tickPaused + 10) << "play went on after the resume";
}

} // namespace
