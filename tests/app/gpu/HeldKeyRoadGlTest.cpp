// A key held as a player holds it, with the X server's auto-repeat on: the server sends the key again
// and again at its own pace while it is held. The roads press and release keys with the repeat off
// (a key held across frames must not repeat by the wall clock); here the repeats come as they come,
// by the server's clock. A key held across a screen change acts on the screen its press reached, not
// on those that follow.
#include "engine/scene/director/Director.h"
#include "game/world/core/World.h"
#include "menus/front/MainMenuScene.h"
#include "menus/packs/LevelPackScene.h"
#include "menus/pause/PauseMenuLayer.h"
#include "services/config/DesktopConfig.h"
#include "tests/app/gpu/ProgramRunFixture.h"
#include "tests/app/gpu/RecordedKeys.h"
#include "tests/app/gpu/RunningScreens.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace held_key_road {

int32_t jumpKey() {
    int32_t scancode = 0;
    programview::config().keyCodeForAction(1, scancode);
    return scancode;
}

// A menu screen at rest: the main menu runs and no transition to another is under way.
bool onTheMainMenu() {
    return dynamic_cast<const MainMenuScene*>(running::scene()) && !programview::nextScene();
}

class HeldKeyRoadGlTest : public ProgramRunFixture {
protected:
    HeldKeyRoadGlTest() : ProgramRunFixture(640, 360, "held-") {}
    void SetUp() override {
        ProgramRunFixture::SetUp();
        if (!HasFatalFailure())
            drawWithoutBloom();
    }
    void TearDown() override {
        xkeyboard::autoRepeat(false);
        ProgramRunFixture::TearDown();
    }
    // Once the screen after the change is at rest, the key stays held for a second and a half of
    // the wall clock: the server repeats it by that clock (the first repeat after 660 ms, then 25
    // a second), so the screen takes its repeats whatever the machine's speed. `kept` turns false
    // when the screen leaves its rest meanwhile.
    void whileTheKeyRepeats(std::vector<Step>& steps, const std::function<bool()>& atRest, bool& kept) {
        using Clock = std::chrono::steady_clock;
        auto since = std::make_shared<Clock::time_point>();
        steps.push_back({"the screen after the change", atRest, [since] { *since = Clock::now(); }});
        steps.push_back({"held while the server repeats it",
                         [atRest, since, &kept] {
                             kept = kept && atRest();
                             // A frame that draws nothing takes well under a millisecond: each
                             // waits a little, so that the run's frame bound holds the wait.
                             std::this_thread::sleep_for(std::chrono::milliseconds(5));
                             return Clock::now() - *since > std::chrono::milliseconds(1500);
                         },
                         [] {}});
    }
    // The server's auto-repeat on and the key pressed, to be held.
    static void holdKey(int32_t scancode) {
        if (!xkeyboard::autoRepeat(true))
            ADD_FAILURE() << "the X server's auto-repeat stays off";
        key(scancode, true);
    }
    static constexpr int32_t kEnter = 40;
    static constexpr int32_t kEscape = 41;
};

// Level 1549 played to its end on the recording that finishes it; the jump key (the menus' activate
// key) is pressed as the creature arrives and held on through the level's end onto the main menu,
// repeating there: the repeats of a key held from play start nothing there, and once the key is
// let go the menu still shows.
TEST_F(HeldKeyRoadGlTest, AJumpKeyHeldFromPlayRepeatsOnTheMenuAndStartsNothing) {
    bool kept = true;
    bool levelStarted = true;
    bool stillOnMenu = false;
    std::vector<Step> steps =
        recordedkeys::playToTheEnd(recordedkeys::read("level1549-finish.qrec"), [] { holdKey(jumpKey()); });
    whileTheKeyRepeats(steps, onTheMainMenu, kept);
    steps.push_back({"released", [] { return true; }, [] { key(jumpKey(), false); }});
    steps.push_back(wait("a transition's time", 1.5f));
    steps.push_back({"look", [] { return true; },
                     [&] {
                         levelStarted = running::world() != nullptr;
                         stillOnMenu = onTheMainMenu();
                     }});
    const size_t count = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true, {"--level", "1549"}), 0);
    EXPECT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached();
    EXPECT_TRUE(kept) << "the menu stayed while the key repeated";
    EXPECT_FALSE(levelStarted) << "the held jump key's repeats started a level from the menu";
    EXPECT_TRUE(stillOnMenu);
}

// Enter held on the main menu's story button: the press opens the level packs, and its repeats
// there open no pack (nor a level behind it).
TEST_F(HeldKeyRoadGlTest, EnterHeldOnTheMainMenuOpensThePacksAndNoMore) {
    bool kept = true;
    bool onPacks = false;
    const auto packsAtRest = [] {
        return dynamic_cast<const LevelPackScene*>(running::scene()) && !programview::nextScene();
    };
    std::vector<Step> steps{{"main menu", [] { return running::menuLayer() != nullptr; }, [] {}},
                            wait("slid in", 0.6f),
                            {"Enter held", [] { return true; }, [] { holdKey(kEnter); }}};
    whileTheKeyRepeats(steps, packsAtRest, kept);
    steps.push_back({"released", [] { return true; }, [] { key(kEnter, false); }});
    steps.push_back(wait("a transition's time", 1.0f));
    steps.push_back({"look", [] { return true; }, [&] { onPacks = packsAtRest(); }});
    const size_t count = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true), 0);
    EXPECT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached();
    EXPECT_TRUE(kept) << "the packs stayed while Enter repeated";
    EXPECT_TRUE(onPacks);
}

// Escape held in play: the press pauses under the pause menu, and its repeats there do not resume
// (nor pause again): the menu stays while the key repeats and after it is let go.
TEST_F(HeldKeyRoadGlTest, EscapeHeldInPlayPausesOnce) {
    bool kept = true;
    bool paused = false;
    const auto pausedAtRest = [] {
        const auto* menu = running::overlay<PauseMenuLayer>(4);
        return menu && !menu->locked && running::world()->playState().paused();
    };
    std::vector<Step> steps{
        {"ready",
         [] { return running::world() && running::world()->playState().state() == PlayState::Ready; },
         [] { key(jumpKey(), true); }},
        {"playing", [] { return running::world()->playState().state() == PlayState::Playing; },
         [] { key(jumpKey(), false); }},
        wait("a moment of play", 0.3f),
        {"Escape held", [] { return true; }, [] { holdKey(kEscape); }}};
    whileTheKeyRepeats(steps, pausedAtRest, kept);
    steps.push_back({"released", [] { return true; }, [] { key(kEscape, false); }});
    steps.push_back(wait("a while", 0.5f));
    steps.push_back({"look", [] { return true; }, [&] { paused = pausedAtRest(); }});
    const size_t count = steps.size();
    EXPECT_EQ(runProgram(std::move(steps), true, {"--level", "1"}), 0);
    EXPECT_EQ(driver->done.size(), count) << "stopped after: " << driver->reached();
    EXPECT_TRUE(kept) << "the pause menu stayed while Escape repeated";
    EXPECT_TRUE(paused);
}

} // namespace held_key_road
