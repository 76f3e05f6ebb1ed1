/*
 * Feeds single events straight into the keypad dispatcher and compares the calls its delegates
 * receive, written as text in one shared log. The tests cover the mapping from kind and action to
 * a delegate call, the left stick acting as buttons, and registrations that change while an event
 * is being delivered. Such changes wait until the delivery is over, so many tests send a second
 * event to see their effect. Delegates are reference counted, and several checks depend on who
 * still holds one.
 */
#include "tests/support/InputTestSupport.h"

#include "engine/core/base/AutoreleasePool.h"
#include "engine/core/input/KeypadHandler.h"

#include <algorithm>

using namespace engine;
using E = InputEvent;

namespace {

class KeypadDispatcherTest : public InputStateFixture {
protected:
    // The dispatcher goes first and drops its registrations; the fixture then gives up the
    // reference that make kept for each delegate. A test that creates a delegate without make must
    // release it itself.
    void TearDown() override {
        dispatcher->release();
        for (RecordingDelegate* delegate : delegates)
            delegate->release();
        InputStateFixture::TearDown();
    }
    RecordingDelegate* make(const std::string& name) {
        delegates.push_back(new RecordingDelegate(name, &log));
        return delegates.back();
    }
    // This bypasses the input queue, so kinds arrive exactly as written and no repeat or device
    // handling takes place.
    void dispatch(const E& e) {
        dispatcher->dispatchInputEvent(e.player, e.kind, e.action, e.code, e.x, e.y);
    }

    KeypadDispatcher* dispatcher = new KeypadDispatcher();
    std::vector<RecordingDelegate*> delegates;
    std::vector<std::string> log;
};

TEST_F(KeypadDispatcherTest, EachKindAndActionReachesItsOperation) {
    struct Case {
        E event;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {{-1, 0, 0, 1, 0, 0}, {"a system 1"}},
        {{1, 1, 0, 4, 0, 0}, {"a down 1 4"}},
        {{1, 1, 1, 4, 0, 0}, {"a up 1 4"}},
        {{2, 1, 2, 8, 0.5f, 0}, {"a axis 2 8 0.5 0"}},
        {{0, 2, 0, 40, 0, 0}, {"a key-down 0 40"}},
        {{0, 2, 1, 40, 0, 0}, {"a key-up 0 40"}},
        {{0, 2, 2, 10, 0.9f, 0.9f}, {}}, // a keyboard axis reaches no delegate
        {{0, 3, 0, 0, 0, -12}, {"a scroll 0 -12 0"}},
        {{0, 3, 1, 0, 1.5f, 2}, {"a scroll 1.5 2 1"}},
        {{0, 4, 0, 4, 0, 0}, {}}, // the queue turns kind 4 into 1 before this point
        {{0, 7, 0, 4, 0, 0}, {}},
    };
    dispatcher->addDelegate(make("a"));
    for (const Case& c : cases) {
        log.clear();
        // The result is true even for events that reach no delegate, such as kind 7, so it cannot
        // be used to tell whether anyone was called.
        EXPECT_TRUE(dispatcher->dispatchInputEvent(c.event.player, c.event.kind, c.event.action, c.event.code,
                                                   c.event.x, c.event.y));
        EXPECT_EQ(log, c.calls) << "kind " << c.event.kind << " action " << c.event.action;
    }
}

// The left stick as buttons: a sequence of stick values for one player, each with the calls before the axis
// call.
TEST_F(KeypadDispatcherTest, StickLatchesPressAndReleaseWithHysteresis) {
    // The buttons field lists the calls expected before the axis call; the loop appends the axis
    // call itself, which follows at each step.
    struct Step {
        float x, y;
        std::vector<std::string> buttons;
    };
    struct Case {
        const char* name;
        int player;
        std::vector<Step> steps;
    };
    // Each axis has one latch, not one per direction. In the first case 0.8 sets it, 0.7 keeps it,
    // and 0.4 clears it and releases both directions, since the latch does not say which was
    // pressed. For the same reason going from -0.9 to 0.9 gives no second press. The 0.8f step on
    // y needs a comparison in float: as a double, 0.8f is slightly above 0.8 and would press.
    const std::vector<Case> cases = {
        {"x: press at 0.8, hold at 0.7, release at 0.4",
         0,
         {{0.8f, 0, {"a down 0 3"}}, {0.7f, 0, {}}, {0.4f, 0, {"a up 0 2", "a up 0 3"}}, {0.4f, 0, {}}}},
        {"x: thresholds are strict",
         1,
         {{0.75f, 0, {}},
          {-0.75f, 0, {}},
          {-0.76f, 0, {"a down 1 2"}},
          {-0.5f, 0, {}},
          {-0.49f, 0, {"a up 1 2", "a up 1 3"}}}},
        {"x: swinging across without the inner band presses once",
         2,
         {{-0.9f, 0, {"a down 2 2"}}, {0.9f, 0, {}}, {0.0f, 0, {"a up 2 2", "a up 2 3"}}}},
        {"y: down needs more than 0.8, up less than -0.75",
         3,
         {{0, 0.78f, {}},
          {0, 0.8f, {}},
          {0, -0.78f, {"a down 3 0"}},
          {0, 0.45f, {"a up 3 0", "a up 3 1"}},
          {0, 0.81f, {"a down 3 1"}},
          {0, 0.6f, {}},
          {0, -0.2f, {"a up 3 0", "a up 3 1"}}}},
        {"both axes at once",
         0,
         {{0.9f, -0.9f, {"a down 0 3", "a down 0 0"}},
          {0, 0, {"a up 0 2", "a up 0 3", "a up 0 0", "a up 0 1"}}}},
        {"players beyond 3 get no stick buttons", 4, {{0.9f, 0.9f, {}}, {0, 0, {}}}},
    };
    dispatcher->addDelegate(make("a"));
    for (const Case& c : cases) {
        resetInputState();
        for (const Step& step : c.steps) {
            log.clear();
            dispatch({c.player, 1, 2, 10, step.x, step.y});
            std::vector<std::string> expected = step.buttons;
            std::ostringstream axis;
            axis << "a axis " << c.player << " 10 " << step.x << ' ' << step.y;
            expected.push_back(axis.str());
            EXPECT_EQ(log, expected) << c.name << " at (" << step.x << ", " << step.y << ")";
        }
    }
}

TEST_F(KeypadDispatcherTest, StickButtonsOnlyForTheLeftStickAndWhenEnabled) {
    dispatcher->addDelegate(make("a"));
    // Code 11 gives an axis call without buttons, and code 10 sent as a press is an ordinary
    // button. The last event would press two directions if the flag were still on.
    dispatch({0, 1, 2, 11, 0.9f, 0.9f});
    dispatch({0, 1, 0, 10, 0.9f, 0.9f}); // a press, not an axis value
    dispatcher->stickButtonsEnabled = false;
    dispatch({0, 1, 2, 10, 0.9f, 0.9f});
    EXPECT_EQ(log, (std::vector<std::string>{"a axis 0 11 0.9 0.9", "a down 0 10", "a axis 0 10 0.9 0.9"}));
}

TEST_F(KeypadDispatcherTest, LatchesMoveEvenWithoutDelegates) {
    // With nobody registered this still sets the latch. The same value sent again therefore brings
    // no press to the new delegate, yet 0.4 brings it the releases.
    dispatch({0, 1, 2, 10, 0.8f, 0});
    dispatcher->addDelegate(make("a"));
    dispatch({0, 1, 2, 10, 0.8f, 0});
    dispatch({0, 1, 2, 10, 0.4f, 0});
    EXPECT_EQ(log,
              (std::vector<std::string>{"a axis 0 10 0.8 0", "a up 0 2", "a up 0 3", "a axis 0 10 0.4 0"}));
}

TEST_F(KeypadDispatcherTest, DelegateRemovingItselfGetsTheRestOfTheEventOnly) {
    RecordingDelegate* a = make("a");
    // The removal is asked for in the middle of one event, between the stick press and its axis
    // call. The delegate still gets that axis call, and the button press after it goes to b alone.
    a->onCall = [&](const std::string& call) {
        if (call == "a down 0 3")
            dispatcher->removeDelegate(a);
    };
    dispatcher->addDelegate(a);
    dispatcher->addDelegate(make("b"));
    EXPECT_EQ(a->retainCount(), 2u) << "the registration holds the delegate";
    dispatch({0, 1, 2, 10, 0.9f, 0});
    dispatch({0, 1, 0, 4, 0, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"a down 0 3", "a axis 0 10 0.9 0", "b down 0 3",
                                             "b axis 0 10 0.9 0", "b down 0 4"}));
    // Clearing the pool lets go of whatever was autoreleased during the dispatch, so the count can
    // be compared with the one reference the fixture keeps.
    PoolManager::instance()->currentPool()->clear(); // the end of the frame
    EXPECT_EQ(a->retainCount(), 1u) << "released when it left";
}

TEST_F(KeypadDispatcherTest, DelegateAddedDuringDeliveryGetsTheNextEvent) {
    RecordingDelegate* a = make("a");
    RecordingDelegate* b = make("b");
    a->onCall = [&](const std::string& call) {
        if (call == "a down 0 4")
            dispatcher->addDelegate(b);
    };
    dispatcher->addDelegate(a);
    dispatch({0, 1, 0, 4, 0, 0});
    dispatch({0, 1, 1, 4, 0, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"a down 0 4", "a up 0 4", "b up 0 4"}));
}

// Registrations changed from inside a delivery: how many times the delegate hears the next event.
TEST_F(KeypadDispatcherTest, DeferredChangesApplyRemovalsBeforeAdditions) {
    struct Case {
        const char* name;
        int registeredBefore;
        std::vector<char> duringDelivery; // '+' add, '-' remove
        int heardAfter;
    };
    // Waiting removals run first, whatever order they were asked for in. For add then remove, the
    // removal finds nothing and the addition follows, leaving one registration. For remove then
    // add, the old one goes and a new one comes, also leaving one. Registrations are counted, so
    // adding twice means hearing each event twice.
    const std::vector<Case> cases = {
        {"registered twice", 2, {}, 2},
        {"added twice", 0, {'+', '+'}, 2},
        {"added then removed stays registered", 0, {'+', '-'}, 1},
        {"removed then added is registered once more", 1, {'-', '+'}, 1},
        {"removed twice from two registrations", 2, {'-', '-'}, 0},
        {"removing one of two registrations", 2, {'-'}, 1},
    };
    for (const Case& c : cases) {
        // A dispatcher per case keeps registrations from carrying over. It is released at the end
        // of the iteration, before the host and case that the trigger's lambda refers to go out of
        // scope.
        auto* host = new KeypadDispatcher();
        RecordingDelegate* trigger = make("t");
        RecordingDelegate* subject = make("s");
        host->addDelegate(trigger);
        for (int i = 0; i < c.registeredBefore; ++i)
            host->addDelegate(subject);
        trigger->onCall = [&](const std::string& call) {
            if (call != "t down 0 4")
                return;
            for (char op : c.duringDelivery)
                op == '+' ? host->addDelegate(subject) : host->removeDelegate(subject);
        };
        host->dispatchInputEvent(0, 1, 0, 4, 0, 0);
        log.clear();
        host->dispatchInputEvent(0, 1, 0, 5, 0, 0);
        EXPECT_EQ(std::count(log.begin(), log.end(), "s down 0 5"), c.heardAfter) << c.name;
        host->release();
    }
}

TEST_F(KeypadDispatcherTest, OnlyEngineObjectsCanRegister) {
    // This delegate is not an engine object, so it has no reference count for a registration to
    // hold. It is refused without an error, just like null.
    struct PlainDelegate : KeypadDelegate {
        int presses = 0;
        void onButtonDown(int, PadButton) override { ++presses; }
    } plain;
    EXPECT_EQ(KeypadHandler::create(&plain), nullptr);
    EXPECT_EQ(KeypadHandler::create(nullptr), nullptr);
    dispatcher->addDelegate(&plain);
    dispatcher->addDelegate(nullptr);
    dispatcher->removeDelegate(nullptr);
    dispatch({0, 1, 0, 4, 0, 0});
    EXPECT_EQ(plain.presses, 0);
}

TEST_F(KeypadDispatcherTest, DelegateDroppedByItsOwnerWhileWaitingToBeAddedStaysValid) {
    // Created without make, so the test holds the sole reference and gives it up inside the
    // callback. From then on the waiting addition must keep the object alive, and after the
    // dispatch the registration does.
    auto* late = new RecordingDelegate("late", &log);
    RecordingDelegate* a = make("a");
    a->onCall = [&](const std::string& call) {
        if (call == "a down 0 4") {
            dispatcher->addDelegate(late);
            late->release(); // its owner lets go while it waits
        }
    };
    dispatcher->addDelegate(a);
    dispatch({0, 1, 0, 4, 0, 0});
    dispatch({0, 1, 0, 5, 0, 0});
    EXPECT_EQ(log.back(), "late down 0 5");
    dispatcher->removeDelegate(late); // the last reference goes; LeakSanitizer checks it is freed
}

} // namespace

namespace {

// A delegate reads what the event being delivered carries; outside a delivery it reads nothing.
TEST_F(KeypadDispatcherTest, DelegatesReadTheModifiersAndTheKeyOfTheEventBeingDelivered) {
    RecordingDelegate* delegate = make("a");
    std::vector<std::string> seen;
    delegate->onCall = [&seen](const std::string& call) {
        seen.push_back(call + " " + std::to_string(KeypadDispatcher::dispatchedModifiers()) + " " +
                       (KeypadDispatcher::dispatchedFromKey() ? "key" : "pad"));
    };
    dispatcher->addDelegate(delegate);
    // The flag is passed by the caller and not worked out from the kind: a keyboard event sent
    // with false reads as pad, and a controller event sent with true reads as key.
    dispatcher->dispatchInputEvent(0, E::kKeyboard, E::kRelease, 79, 0, 0, 4, false);
    dispatcher->dispatchInputEvent(0, E::kController, E::kPress, 3, 0, 0, 0, true);
    dispatcher->dispatchInputEvent(1, E::kController, E::kPress, 3, 0, 0);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"a key-up 0 79 4 pad", "a down 0 3 0 key", "a down 1 3 0 pad"}));
    // These values are static and shared by all dispatchers, so they must return to 0 and false
    // once a delivery ends.
    EXPECT_EQ(KeypadDispatcher::dispatchedModifiers(), 0u);
    EXPECT_FALSE(KeypadDispatcher::dispatchedFromKey());
}

} // namespace
