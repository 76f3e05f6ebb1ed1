// A key held as a player holds it, with the X server's auto-repeat on: the server sends the key again
// and again at its own pace while it is held, and the window passes every repeat to the game. The
// roads press and release keys with the repeat off (a key held across frames must not repeat by the
// wall clock); here the repeats come as they come, and each step waits for what the program shows.
// A key held across a screen change acts on the screen its press reached, not on those that follow.
#include "engine/core/input/MouseInUse.h"
#include "engine/scene/director/Director.h"
#include "game/world/core/World.h"
#include "menus/front/MainMenuScene.h"
#include "menus/pause/PauseMenuLayer.h"
#include "services/config/DesktopConfig.h"
#include "tests/app/gpu/ProgramRunFixture.h"
#include "tests/app/gpu/RecordedKeys.h"
#include "tests/app/gpu/RunningScreens.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace held_key_road {

int32_t jumpKey() {
    int32_t scancode = 0;
    DesktopConfig::instance()->keyCodeForAction(1, scancode);
    return scancode;
}

// A menu screen at rest: the main menu runs and no transition to another is under way.
bool onTheMainMenu() {
    return dynamic_cast<const MainMenuScene*>(running::scene()) &&
           !engine::Director::instance()->getNextScene();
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
    // Once the screen after the change is at rest: the mouse moved (the program then counts the
    // mouse as in use), then a wait until a key press has reached the window since (a key press
    // tells it the keyboard is in use again); with the held key the only key down, that press is
    // one of its repeats. Twice, so that a repeat also comes to the screen at rest. `kept` turns
    // false when the screen leaves its rest meanwhile.
    void untilTheKeyRepeats(std::vector<Step>& steps, const std::function<bool()>& atRest, bool& kept) {
        auto seen = std::make_shared<bool>(false);
        auto stillAtRest = [atRest, seen, &kept] {
            const bool now = atRest();
            if (*seen && !now)
                kept = false;
            *seen = *seen || now;
            return now;
        };
        for (int repeat = 0; repeat < 2; ++repeat) {
            auto moves = std::make_shared<int>(0);
            steps.push_back({"the mouse moved, as seen by the program",
                             [stillAtRest, moves] {
                                 if (!stillAtRest())
                                     return false;
                                 if (*engine::mouseInUseFlag())
                                     return true;
                                 // Every tenth frame the pointer goes somewhere else, until the
                                 // program has taken a move between two repeats.
                                 if ((*moves)++ % 10 == 0) {
                                     const std::string to = *moves % 20 == 1 ? "10 10" : "20 20";
                                     if (std::system(("xdotool mousemove " + to).c_str()) != 0)
                                         ADD_FAILURE() << "xdotool moved no pointer";
                                 }
                                 return false;
                             },
                             [] {}});
            steps.push_back({"a repeat of the held key",
                             [stillAtRest] { return !*engine::mouseInUseFlag() && stillAtRest(); }, [] {}});
        }
    }
    // The server's auto-repeat on and the key pressed, to be held.
    static void holdKey(int32_t scancode) {
        if (!xkeyboard::autoRepeat(true))
            ADD_FAILURE() << "the X server's auto-repeat stays off";
        key(scancode, true);
    }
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
    untilTheKeyRepeats(steps, onTheMainMenu, kept);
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
        {"ready", [] { return running::world() && running::world()->playState().state() == 2; },
         [] { key(jumpKey(), true); }},
        {"playing", [] { return running::world()->playState().state() == 3; }, [] { key(jumpKey(), false); }},
        wait("a moment of play", 0.3f),
        {"Escape held", [] { return true; }, [] { holdKey(kEscape); }}};
    untilTheKeyRepeats(steps, pausedAtRest, kept);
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
