// The HUD's replay controls over a recorded attempt of the fixture's level: the speed slider and its
// thumb, touches (taps, drags, menu items), pad buttons, the stick and the triggers, the fade on the
// engine's clock, the back key and the key-moments toggle.
#include "GameSceneFixture.h"

#include "engine/core/containers/Set.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/menus/MenuItemToggle.h"
#include "engine/scene/sprites/Sprite.h"
#include "ui/controls/ControlSlider.h"

#include <cmath>
#include <vector>

namespace {

using engine::ui::MenuPadNavigator;

// Tests drive the HUD through its handlers or the touch dispatcher and move time through the
// fixture's clock. The world steps only where a test updates it, so its tick otherwise stays where
// it was put.
class ReplayControlsGlTest : public GameSceneFixture {
public:
    void TearDown() override {
        // Releases the reference that touchAt got from new; the list is the owner of these
        // touches.
        for (engine::Touch* touch : touches)
            touch->release();
        touches.clear();
        GameSceneFixture::TearDown();
    }

    // A replay of ten recorded seconds of the level, in the given mode, waiting in its ready state
    // with the controls shown.
    void startReplay(int32_t mode = 0) {
        start();
        world->levelInfo()->setMode(gameModeFrom(mode));
        // 600 ticks at 60 per second make the ten seconds. The tick is set by hand and only the
        // recorder steps, so there is recorded input without the world being simulated.
        for (int32_t tick = 0; tick < 600; ++tick) {
            world->m_tick = tick;
            world->inputRecorder().step();
        }
        // Turns the recorded attempt into the replay, so it has to come after the recording.
        world->reset(ResetReplay);
        ASSERT_TRUE(world->replay().playing());
        ASSERT_EQ(world->playState().state(), PlayState::Ready);
        // The slider's parent tells whether the controls are shown: the HUD while they are, null
        // once they have left.
        ASSERT_EQ(slider()->getParent(), hud());
    }
    // The same, playing.
    void playReplay() {
        startReplay();
        // From the ready state this starts the replay; while playing, the same call pauses it.
        hud()->toggleReplayPlayback();
        ASSERT_EQ(world->playState().state(), PlayState::Playing);
        ASSERT_FALSE(world->playState().paused());
    }

    engine::ui::ControlSlider* slider() { return hud()->speedSlider(); }
    // Looked up on every call because a change of the icon makes a new thumb; a pointer kept
    // across a pause or a start may be stale.
    engine::Node* thumb() { return slider()->getThumbSprite(); }
    // One HUD frame of 1/60 s, the world left as it is.
    void hudFrame() { hud()->update(1.0f / 60.0f); }
    // Moves the engine's clock by ms but gives the HUD a single frame of 1/60 s. Anything that
    // depends on the clock jumps ahead, while the speed rate makes just one small step.
    void later(uint64_t ms) {
        clock.advanceMilliseconds(ms);
        hudFrame();
    }
    // The menu's opacity stands for all the controls; the fade test checks that the thumb has the
    // same.
    uint8_t opacity() { return hud()->keyMomentsMenu()->getOpacity(); }

    // A touch at a point in GL coordinates (the window is 240 × 160, y up).
    engine::Touch* touchAt(int32_t phase, engine::Touch* touch, float x, float y) {
        // Null begins a new touch. Later phases have to pass the returned one, so that the
        // dispatcher sees the same finger move and lift.
        if (!touch) {
            touch = new engine::Touch();
            touches.push_back(touch);
        }
        // Touch coordinates have y down, so GL y is turned over within the height of 160: 86
        // becomes 74.
        touch->setTouchInfo(0, x, 160.0f - y);
        engine::Set set;
        set.addObject(touch);
        director()->getTouchDispatcher()->dispatchTouches(&set, nullptr, phase);
        return touch;
    }
    // A touch from the first point through the others, released at the last.
    void stroke(const std::vector<engine::Point>& points) {
        // Needs at least one point. With just one there is no Moved phase, and the stroke is a
        // plain tap.
        engine::Touch* touch = touchAt(engine::TouchDispatcher::Began, nullptr, points[0].x, points[0].y);
        EXPECT_NEAR(touch->getLocation().y, points[0].y, 0.01f) << "the view turns y over";
        for (size_t i = 1; i < points.size(); ++i)
            touchAt(engine::TouchDispatcher::Moved, touch, points[i].x, points[i].y);
        touchAt(engine::TouchDispatcher::Ended, touch, points.back().x, points.back().y);
    }

    std::vector<engine::Touch*> touches;
};

TEST_F(ReplayControlsGlTest, SliderValueGivesTheSpeedAndButtonSixTheMiddle) {
    startReplay();
    struct Case {
        // The speed is the cube of twice the value: 0.75 gives 1.5 cubed, 3.375, and the middle
        // gives 1.
        float value;
        float speed;
    } cases[] = {{0.5f, 1.0f}, {1.0f, 8.0f}, {0.0f, 0.0f}, {0.75f, 3.375f}};
    for (const Case& c : cases) {
        slider()->setValue(c.value);
        EXPECT_FLOAT_EQ(world->replay().speed(), c.speed) << c.value;
    }
    // The last case left the slider at 0.75, so a return to 0.5 can only come from the button.
    hud()->onButtonDown(4, engine::PadButton::X);
    EXPECT_FLOAT_EQ(slider()->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(world->replay().speed(), 1.0f);
}

TEST_F(ReplayControlsGlTest, LevelCompletedPinsTheSpeedToOne) {
    startReplay();
    world->playState().assignState(PlayState::Done);
    slider()->setValue(1.0f);
    EXPECT_FLOAT_EQ(world->replay().speed(), 1.0f) << "the slider changes nothing";
    // Goes around the slider and sets the speed directly, so that the frame has something to put
    // back.
    world->replay().setSpeed(3.0f);
    hudFrame();
    EXPECT_FLOAT_EQ(world->replay().speed(), 1.0f) << "the update keeps it at 1";
}

TEST_F(ReplayControlsGlTest, TheReplaySpeedScalesTheStepsOfAFrame) {
    startReplay();
    hud()->toggleReplayPlayback();
    struct Case {
        float value;
        // At 60 ticks per second 0.1 s is 6 ticks at speed 1. Value 1 means speed 8 and would give
        // 48, but a frame is held to 30.
        int32_t ticks; // of a frame of 0.1 s
    } cases[] = {{0.5f, 6}, {0.0f, 0}, {1.0f, 30}};
    for (const Case& c : cases) {
        slider()->setValue(c.value);
        // Each case begins unpaused, whatever the one before left behind.
        world->playState().assignPaused(false);
        // The tick runs on from case to case, so only the difference counts.
        const int32_t before = world->m_tick;
        world->update(0.1f);
        EXPECT_EQ(world->m_tick - before, c.ticks) << c.value;
    }
}

TEST_F(ReplayControlsGlTest, ShortDragTogglesLongDragMovesTheSlider) {
    playReplay();
    // 8 points is still a tap: it pauses, and the next tap plays on.
    stroke({{100.0f, 80.0f}, {108.0f, 80.0f}});
    EXPECT_TRUE(world->playState().paused());
    EXPECT_FLOAT_EQ(slider()->getValue(), 0.5f);
    stroke({{100.0f, 80.0f}, {100.0f, 86.0f}});
    EXPECT_FALSE(world->playState().paused());

    // Past 10 points every point moved counts 1/400 of the range; no toggle.
    stroke({{100.0f, 80.0f}, {115.0f, 80.0f}, {140.0f, 80.0f}});
    EXPECT_FALSE(world->playState().paused());
    // The distance counts from the first point, including the part before the drag was recognised:
    // 40 points are 40/400 = 0.1, added to 0.5.
    EXPECT_NEAR(slider()->getValue(), 0.6f, 1e-5f);
    stroke({{140.0f, 80.0f}, {120.0f, 80.0f}});
    // A new drag continues from the present value: 20 points to the left take 0.05 off 0.6.
    EXPECT_NEAR(slider()->getValue(), 0.55f, 1e-5f);
    EXPECT_FALSE(world->playState().paused());
}

TEST_F(ReplayControlsGlTest, ATapOnAMenuItemNeverAlsoToggles) {
    playReplay();
    const engine::Point restart = hud()->restartMenu()->getPosition();
    // One point at the item's own position: began and ended, without a move.
    stroke({restart});
    // The restart button started the replay over (ready, not paused); a toggle would have played it.
    EXPECT_EQ(world->playState().state(), PlayState::Ready);
    EXPECT_FALSE(world->playState().paused());
    EXPECT_EQ(world->m_tick, 0);
}

TEST_F(ReplayControlsGlTest, HoldingRightOnTheThumbAndLettingGo) {
    playReplay();
    // Right steers the speed only while the thumb has the focus; on the toggle it would move the
    // focus.
    ASSERT_EQ(hud()->focusedItem(), thumb());
    const float dt = 1.0f / 60.0f;
    hud()->onButtonDown(4, engine::PadButton::Right);
    EXPECT_FLOAT_EQ(hud()->speedTarget(), 1.0f);
    EXPECT_FLOAT_EQ(hud()->speedResponse(), 1.0f);
    hudFrame();
    // Each frame the rate closes part of the gap to its target: (1 - 0) * response 1 * dt, about
    // 0.0167.
    EXPECT_NEAR(hud()->speedVelocity(), dt, 1e-6f) << "rate 1 per second towards +1";
    // The slider moves by rate * dt * 1.5, using the rate already updated in this frame: about
    // 0.0004 in the first.
    EXPECT_NEAR(slider()->getValue(), 0.5f + dt * dt * 1.5f, 1e-6f);
    // 59 more frames make 60 with the one above, one second in all.
    for (int i = 0; i < 59; ++i)
        hudFrame();
    const float held = hud()->speedVelocity();
    // The gap to 1 shrinks by the factor 59/60 in each frame; after 60 frames about 0.365 of it is
    // left, a rate of about 0.635.
    EXPECT_NEAR(held, 1.0f - std::pow(1.0f - dt, 60.0f), 1e-4f);
    EXPECT_GT(world->replay().speed(), 1.0f);

    // Released with a trigger held in the same frame: the rate falls towards the trigger's value
    // with response 20 per second; without one, towards 0.
    struct Case {
        const char* what;
        float trigger;
    } cases[] = {{"no trigger", 0.0f}, {"trigger at 0.5", 0.5f}};
    for (const Case& c : cases) {
        hud()->onButtonDown(4, engine::PadButton::Right);
        for (int i = 0; i < 30; ++i)
            hudFrame();
        // Sent directly before the release, with no frame between, because a trigger's value is
        // gone after the next frame.
        if (c.trigger != 0.0f)
            hud()->onAxisMoved(4, 8, c.trigger, 0.0f);
        const float before = hud()->speedVelocity();
        hud()->onButtonUp(4, engine::PadButton::Right);
        EXPECT_FLOAT_EQ(hud()->speedTarget(), c.trigger) << c.what;
        EXPECT_FLOAT_EQ(hud()->speedResponse(), 20.0f) << c.what;
        hudFrame();
        // 20 * dt is a third, so one frame covers a third of the way from the old rate to the
        // trigger's value. Without a trigger two thirds of the rate remain.
        EXPECT_NEAR(hud()->speedVelocity(), before + (c.trigger - before) * 20.0f * dt, 1e-5f) << c.what;
    }
}

TEST_F(ReplayControlsGlTest, TriggersSetTheRateAndBringTheControlsBack) {
    playReplay();
    hudFrame();
    // The controls are gone 2000 ms after the last input, so 2500 leaves them fully faded.
    later(2500);
    ASSERT_EQ(opacity(), 0);
    struct Case {
        // Axis 8 gives a positive target and axis 9 a negative one, for the same range of x.
        int32_t axis;
        float x;
        float target;
        // A slight pull of 0.05 gets the quick response of 20, like a release, and doesn't bring
        // the controls back. A pull of 0.5 gets the slow response of 1 and does.
        float response;
        bool shows;
    } cases[] = {
        {8, 0.05f, 0.05f, 20.0f, false},
        {8, 0.5f, 0.5f, 1.0f, true},
        {9, 0.5f, -0.5f, 1.0f, true},
        {9, 0.05f, -0.05f, 20.0f, false},
    };
    for (const Case& c : cases) {
        // Fades the controls out again after the case before, so that what shows comes from this
        // case alone.
        later(2500);
        hud()->onAxisMoved(4, c.axis, c.x, 0.0f);
        EXPECT_FLOAT_EQ(hud()->speedTarget(), c.target) << c.axis << " " << c.x;
        EXPECT_FLOAT_EQ(hud()->speedResponse(), c.response) << c.axis << " " << c.x;
        EXPECT_EQ(hud()->showRequest(), c.shows) << c.axis << " " << c.x;
        hudFrame();
        if (c.shows) {
            EXPECT_EQ(opacity(), 255) << c.axis << " " << c.x;
        }
        EXPECT_FLOAT_EQ(hud()->axisPeak(), 0.0f) << "a trigger's value holds for its frame only";
    }
    // The left trigger slows the replay down.
    hud()->onAxisMoved(4, 9, 1.0f, 0.0f);
    const float value = slider()->getValue();
    // The axis is sent anew before each frame, since its value holds for one frame only.
    for (int i = 0; i < 10; ++i) {
        hud()->onAxisMoved(4, 9, 1.0f, 0.0f);
        hudFrame();
    }
    EXPECT_LT(slider()->getValue(), value);
}

TEST_F(ReplayControlsGlTest, TheStickSteersTheSpeedAndItsVerticalMovesTheFocus) {
    playReplay();
    hud()->onAxisMoved(4, 10, 0.8f, 0.0f);
    EXPECT_FLOAT_EQ(hud()->speedTarget(), 0.8f);
    EXPECT_EQ(hud()->focusedItem(), thumb());
    // A y of -1 is up. From the thumb that leads to the toggle, as the Up button does.
    hud()->onAxisMoved(4, 10, 0.0f, -1.0f);
    EXPECT_EQ(hud()->focusedItem(), hud()->keyMomentsToggle()) << "up off the thumb";
    hudFrame();
    // With the focus on the toggle this sideways move is ignored, so the target stays at the 0.8
    // of the first move.
    hud()->onAxisMoved(4, 10, -0.9f, 0.0f);
    EXPECT_FLOAT_EQ(hud()->speedTarget(), 0.8f) << "the stick steers the speed only from the thumb";
}

TEST_F(ReplayControlsGlTest, NavigatorLinks) {
    playReplay();
    engine::Node* restart = hud()->restartItem();
    engine::Node* toggle = hud()->keyMomentsToggle();
    // A link is told by key, kind and target together. Activating leads nowhere, so those links
    // have a null target.
    struct Case {
        engine::Node* item;
        engine::PadButton key;
        int kind;
        engine::Node* target;
    } cases[] = {
        {thumb(), MenuPadNavigator::kKeyUp, MenuPadNavigator::kLinkMove, toggle},
        {restart, MenuPadNavigator::kKeyDown, MenuPadNavigator::kLinkMove, thumb()},
        {restart, MenuPadNavigator::kKeyLeft, MenuPadNavigator::kLinkMove, toggle},
        {restart, MenuPadNavigator::kKeyActivate, MenuPadNavigator::kLinkActivate, nullptr},
        {toggle, MenuPadNavigator::kKeyDown, MenuPadNavigator::kLinkMove, thumb()},
        {toggle, MenuPadNavigator::kKeyRight, MenuPadNavigator::kLinkMove, restart},
        {toggle, MenuPadNavigator::kKeyActivate, MenuPadNavigator::kLinkActivate, nullptr},
    };
    for (const Case& c : cases) {
        const MenuPadNavigator::Item* item = hud()->item(c.item);
        ASSERT_NE(item, nullptr);
        bool found = false;
        // Any link of the item may match; their order isn't part of the rule.
        for (const MenuPadNavigator::Link& link : item->links)
            found = found || (link.key == c.key && link.kind == c.kind && link.target == c.target);
        EXPECT_TRUE(found) << "item " << item->tag << " key " << engine::padCode(c.key);
    }
    // The tags are how an activation names its item: the key-moments test passes 2 for the toggle.
    EXPECT_EQ(hud()->item(thumb())->tag, 0);
    EXPECT_EQ(hud()->item(restart)->tag, 1);
    EXPECT_EQ(hud()->item(toggle)->tag, 2);

    // Up from the thumb goes back to where the focus came down from.
    hud()->onButtonDown(4, engine::PadButton::Up);
    // The focus goes up to the toggle and right to restart. Coming down from there, Up has to lead
    // back to restart, although the thumb's link led to the toggle at first.
    hud()->onButtonDown(4, engine::PadButton::Right);
    ASSERT_EQ(hud()->focusedItem(), restart);
    hud()->onButtonDown(4, engine::PadButton::Down);
    ASSERT_EQ(hud()->focusedItem(), thumb());
    hud()->onButtonDown(4, engine::PadButton::Up);
    EXPECT_EQ(hud()->focusedItem(), restart);

    // A new thumb (pause) keeps the record and the links that lead to it.
    hud()->onButtonDown(4, engine::PadButton::Down);
    // Puts a new node in the thumb's place. The focus, the record with its tag and the links from
    // the other items all have to change over to it, or they would point to the old node.
    hud()->setReplayPlayingIcon(true);
    EXPECT_EQ(hud()->focusedItem(), thumb());
    EXPECT_EQ(hud()->item(thumb())->tag, 0);
    bool downToNewThumb = false;
    for (const MenuPadNavigator::Link& link : hud()->item(toggle)->links)
        downToNewThumb = downToNewThumb || (link.key == MenuPadNavigator::kKeyDown && link.target == thumb());
    EXPECT_TRUE(downToNewThumb);
}

TEST_F(ReplayControlsGlTest, ThumbShowsPauseWhileStillAndPlayWhileRunning) {
    startReplay();
    // Asks for the thumb at each call, because every change of icon replaces it.
    auto shows = [&](engine::SpriteFrame* frame) {
        return static_cast<engine::Sprite*>(thumb())->isFrameDisplayed(frame);
    };
    auto* pause = engine::SpriteFrameCache::instance()->findFrame("UI Assets/replay-pause.png");
    auto* play = engine::SpriteFrameCache::instance()->findFrame("UI Assets/replay-play.png");
    ASSERT_NE(pause, nullptr);
    ASSERT_NE(play, nullptr);
    // The first press starts the replay from the ready state; the next ones pause it and play on.
    hud()->onButtonDown(4, engine::PadButton::A);
    EXPECT_EQ(world->playState().state(), PlayState::Playing);
    hud()->onButtonDown(4, engine::PadButton::A);
    EXPECT_TRUE(world->playState().paused());
    EXPECT_TRUE(shows(pause));
    hud()->onButtonDown(4, engine::PadButton::A);
    EXPECT_FALSE(world->playState().paused());
    EXPECT_TRUE(shows(play));
    EXPECT_FALSE(hud()->replayHint(0)->isVisible()) << "the first start hides the hints";
}

TEST_F(ReplayControlsGlTest, ControlsFadeOneSecondBeforeTheHideTime) {
    playReplay();
    hudFrame();
    struct Step {
        uint64_t ms; // after the last input
        // Full up to 1000 ms, then falling evenly to 0 at 2000, with fractions cut off: 1500 gives
        // 127.5, shown as 127, and 1750 gives 63.
        uint8_t opacity;
    } steps[] = {{0, 255}, {999, 255}, {1000, 255}, {1500, 127}, {1750, 63}, {2000, 0}, {3000, 0}};
    uint64_t at = 0;
    for (const Step& step : steps) {
        // The steps count from the last input, but later() takes a distance: from 999 to 1000 the
        // clock moves by 1 ms.
        later(step.ms - at);
        at = step.ms;
        EXPECT_EQ(opacity(), step.opacity) << step.ms;
        EXPECT_EQ(static_cast<engine::Sprite*>(thumb())->getOpacity(), step.opacity) << step.ms;
    }
    // Faded, a press on the restart button or the toggle only brings the controls back.
    const int32_t tick = world->m_tick;
    hud()->restartReplayPressed(hud()->restartItem());
    EXPECT_TRUE(hud()->showRequest());
    // A restart would have put the world into its ready state; still playing means that the press
    // was used up by showing the controls.
    EXPECT_EQ(world->playState().state(), PlayState::Playing);
    EXPECT_EQ(world->m_tick, tick);
    hudFrame();
    EXPECT_EQ(opacity(), 255);
    // The press brought the controls back, so they have to fade again before the toggle can be
    // tried.
    later(2500);
    hud()->keyMomentsToggled(hud()->keyMomentsToggle());
    EXPECT_TRUE(hud()->showRequest());
    EXPECT_FALSE(world->replay().keyMoments());
    hudFrame();
    EXPECT_EQ(opacity(), 255);

    // Standing still, they stay.
    hud()->toggleReplayPlayback();
    ASSERT_TRUE(world->playState().paused());
    // Well past the 2000 ms after which they would be gone if the replay were running.
    later(5000);
    EXPECT_EQ(opacity(), 255);
}

TEST_F(ReplayControlsGlTest, BackKeyLeavesForTheResultUnlessItIsOpenOrLocked) {
    playReplay();
    scene->addChildWithZAndTag(StandInOverlay::create("Result"), 3, 5);
    hud()->onSystemKey(1);
    EXPECT_EQ(slider()->getParent(), hud()) << "the result screen is open";
    // Removed so that the next press is held by the lock alone.
    scene->removeChildByTagWithCleanup(5, true);
    hud()->locked = true;
    hud()->onButtonDown(4, engine::PadButton::B);
    EXPECT_EQ(slider()->getParent(), hud()) << "the navigator is locked";
    hud()->locked = false;

    hud()->onButtonDown(4, engine::PadButton::B);
    EXPECT_EQ(slider()->getParent(), nullptr);
    // Leaving puts a result screen under the same tag, pauses the replay and locks the navigator.
    EXPECT_NE(scene->findChildByTag(5), nullptr);
    EXPECT_TRUE(world->playState().paused());
    EXPECT_TRUE(hud()->locked);
}

TEST_F(ReplayControlsGlTest, PlayInTheReadyStateOfAMultiplayerReplayStartsAtOnce) {
    startReplay(1);
    // Mode 1 waits with a countdown of at least 3 seconds, which the press has to cut to 0 for the
    // state to be Playing at once.
    ASSERT_GE(world->playState().countdown(), 3.0f);
    hud()->onButtonDown(4, engine::PadButton::A);
    EXPECT_EQ(world->playState().state(), PlayState::Playing);
    EXPECT_FLOAT_EQ(world->playState().countdown(), 0.0f);
    EXPECT_EQ(hud()->countdownLabel()->getParent(), nullptr) << "no countdown";
}

TEST_F(ReplayControlsGlTest, PlaybackResumesOnlyWhileRecordedInputRemains) {
    playReplay();
    hud()->toggleReplayPlayback();
    ASSERT_TRUE(world->playState().paused());
    // Far past the 600 recorded ticks, so the toggle finds no input left and the pause stays. Tick
    // 100 below lies within them.
    world->m_tick = 10000;
    hud()->toggleReplayPlayback();
    EXPECT_TRUE(world->playState().paused()) << "nothing left to play";
    world->m_tick = 100;
    hud()->toggleReplayPlayback();
    EXPECT_FALSE(world->playState().paused());
}

TEST_F(ReplayControlsGlTest, KeyMomentsWithAndWithoutASender) {
    startReplay();
    engine::MenuItemToggle* toggle = hud()->keyMomentsToggle();
    ASSERT_EQ(toggle->getSelectedIndex(), 0u);
    // The pad: the index flips.
    hud()->onPadItemActivated(2, engine::PadButton::A);
    // The item doesn't advance itself for the pad, so the handler has to flip the index from 0 to
    // 1.
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    EXPECT_TRUE(world->replay().keyMoments());
    // A tap: the item has advanced itself already.
    toggle->setSelectedIndex(0);
    // With the item as sender the handler only reads the index. Flipping it here as well would
    // undo the tap.
    hud()->keyMomentsToggled(toggle);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_FALSE(world->replay().keyMoments());
    // The next reset takes the mode from the toggle.
    toggle->setSelectedIndex(1);
    // Setting the index alone leaves the replay's mode off, so the mode found after the reset can
    // only come from the toggle.
    world->reset(ResetReplay);
    EXPECT_TRUE(world->replay().keyMoments());
}

TEST_F(ReplayControlsGlTest, ControlsLeaveWithANewAttempt) {
    startReplay();
    // A new attempt ends the replay: the controls leave the HUD and the focus is cleared with
    // them, so that the pad can't act on an item that is no longer shown.
    world->reset(ResetNewAttempt);
    EXPECT_EQ(slider()->getParent(), nullptr);
    EXPECT_EQ(hud()->keyMomentsMenu()->getParent(), nullptr);
    EXPECT_EQ(hud()->replayHint(2)->getParent(), nullptr);
    EXPECT_EQ(hud()->focusedItem(), nullptr);
}

} // namespace
