/*
 * Checks the path of an input event from the window or a pad to the delegates. Pushing an event
 * translates bound keys, notes which device the player used and appends to a queue; flushing hands
 * the queue to the dispatcher and empties it. Bindings, queue and device flags are shared state
 * behind free functions, so the table-driven tests reset them before each case. The delivery tests
 * read the text that a recording delegate writes for each call.
 */
#include "engine/core/base/EngineHooks.h"
#include "tests/support/InputTestSupport.h"

#include <map>
#include <optional>

using namespace engine;
using E = InputEvent;

namespace {

class InputEventQueueTest : public InputStateFixture {
protected:
    void SetUp() override {
        InputStateFixture::SetUp();
        recorder = new RecordingDelegate("a", &log);
        dispatcher->addDelegate(recorder);
        // From here on the recorder lives as long as the dispatcher keeps it, so the tear-down
        // releases only the dispatcher.
        recorder->release(); // the dispatcher holds it now
    }
    void TearDown() override {
        dispatcher->release();
        InputStateFixture::TearDown();
    }

    KeypadDispatcher* dispatcher = new KeypadDispatcher();
    RecordingDelegate* recorder = nullptr;
    std::vector<std::string> log;
};

TEST_F(InputEventQueueTest, KeyboardEventsAreTranslatedThroughTheBindings) {
    // Maps a key to the player, kind and code of the event that it should produce.
    struct Binding {
        int key, player, kind, code;
    };
    struct Case {
        const char* name;
        std::vector<Binding> bindings;
        std::vector<int> unbind;
        E pushed;
        std::vector<E> queued;
    };
    // Events are written as player, kind, action, code, x, y, modifiers and a flag for events made
    // from a key. In the first case key 4 is bound to player 1, kind 1, code 4, so the press {0,
    // 2, 0, 4} queues {1, 1, 0, 4} with the flag set, then itself. Keys 300 and 511 equal 44 and
    // 255 modulo 256, so their cases show that a code outside the table doesn't wrap round into
    // it.
    const std::vector<Case> cases = {
        {"bound key: translated first, then raw",
         {{4, 1, 1, 4}},
         {},
         {0, 2, 0, 4, 0, 0},
         {{1, 1, 0, 4, 0, 0, 0, true}, {0, 2, 0, 4, 0, 0}}},
        {"the modifiers held travel with both",
         {{4, 1, 1, 4}},
         {},
         {0, 2, 0, 4, 0, 0, 4},
         {{1, 1, 0, 4, 0, 0, 4, true}, {0, 2, 0, 4, 0, 0, 4}}},
        {"release keeps its action",
         {{40, 2, 1, 4}},
         {},
         {0, 2, 1, 40, 0, 0},
         {{2, 1, 1, 4, 0, 0, 0, true}, {0, 2, 1, 40, 0, 0}}},
        {"unbound key only raw", {{4, 1, 1, 4}}, {}, {0, 2, 0, 5, 0, 0}, {{0, 2, 0, 5, 0, 0}}},
        {"unbinding restores the raw key", {{4, 1, 1, 4}}, {4}, {0, 2, 0, 4, 0, 0}, {{0, 2, 0, 4, 0, 0}}},
        {"a binding above 255 is ignored", {{300, 1, 1, 4}}, {}, {0, 2, 0, 44, 0, 0}, {{0, 2, 0, 44, 0, 0}}},
        {"a key code outside the table has no binding",
         {{255, 3, 1, 7}},
         {},
         {0, 2, 0, 511, 0, 0},
         {{0, 2, 0, 511, 0, 0}}},
        {"the last key of the table",
         {{255, 3, 1, 7}},
         {},
         {0, 2, 0, 255, 0, 0},
         {{3, 1, 0, 7, 0, 0, 0, true}, {0, 2, 0, 255, 0, 0}}},
        {"x and y travel with the translation",
         {{9, 0, 4, 10}},
         {},
         {0, 2, 0, 9, 0.5f, -0.5f},
         {{0, 4, 0, 10, 0.5f, -0.5f, 0, true}, {0, 2, 0, 9, 0.5f, -0.5f}}},
    };
    for (const Case& c : cases) {
        // Removes the bindings and the queued events of the previous case.
        resetInputState();
        for (const Binding& b : c.bindings)
            bindInputKey(b.key, b.player, b.kind, b.code);
        for (int key : c.unbind)
            unbindInputKey(key);
        pushInputEvent(c.pushed.player, c.pushed.kind, c.pushed.action, c.pushed.code, c.pushed.x, c.pushed.y,
                       false, c.pushed.modifiers);
        // Read without a flush, because the translation happens when the event is pushed.
        EXPECT_EQ(inputEventQueue(), c.queued) << c.name;
    }
    resetInputState();
    bindInputKey(4, 1, 1, 4);
    EXPECT_EQ(getBoundCode(4), 4);
    EXPECT_EQ(getBoundPlayer(4), 1);
    // 256 is the first code past the table and −1 lies before it; both read as 0 instead of
    // reaching outside.
    EXPECT_EQ(getBoundCode(256), 0);
    EXPECT_EQ(getBoundPlayer(-1), 0);
}

// The release the queue adds for a held direction button stands for the key when a key held it, and
// for the pad when a pad did.
TEST_F(InputEventQueueTest, TheReleaseOfAHeldDirectionSaysWhetherAKeyHeldIt) {
    bindInputKey(79, 0, E::kController, engine::padCode(engine::PadButton::Right));
    pushInputEvent(0, E::kKeyboard, E::kPress, 79, 0, 0, false);
    pushInputEvent(1, E::kController, E::kPress, engine::padCode(engine::PadButton::Right), 0, 0, false);
    // Takes the presses out of the queue, so that what is counted below begins with the releases.
    flushInputEvents(dispatcher);
    pushInputEvent(0, E::kKeyboard, E::kRelease, 79, 0, 0, false);
    pushInputEvent(1, E::kController, E::kRelease, engine::padCode(engine::PadButton::Right), 0, 0, false);
    processInputRepeats();
    const std::vector<E> queued = inputEventQueue();
    // The key's release queues its translation and itself, and the pad's release adds one more,
    // which makes three. processInputRepeats then appends one release for each held direction, at
    // indexes 3 and 4.
    ASSERT_EQ(queued.size(), 5u);
    EXPECT_EQ(queued[3],
              (E{0, E::kController, E::kRelease, engine::padCode(engine::PadButton::Right), 0, 0, 0, true}));
    EXPECT_EQ(queued[4],
              (E{1, E::kController, E::kRelease, engine::padCode(engine::PadButton::Right), 0, 0, 0, false}));
    flushInputEvents(dispatcher);
}

// What one event does to the device flags of its player and to the menus' pad-in-use flag.
TEST_F(InputEventQueueTest, DeviceUseFollowsTheLastInputOfEachPlayer) {
    struct Flags {
        bool keyboard, controller, kindFour;
    };
    struct Case {
        const char* name;
        E event;
        bool synthesised;
        std::optional<Flags> flags; // none: the maps are not touched at all
        bool padInUse;              // after the flush, starting from cleared
    };
    // The wheel and the back event count as controller use but don't set the pad-in-use flag,
    // while a synthesised pad button does the reverse. Codes 8 to 11 are ignored when x and y are
    // both 0, yet 0.01 is enough to count. Code 12 isn't treated as an axis with a rest position,
    // so it counts even at 0.
    const std::vector<Case> cases = {
        {"keyboard key", {0, 2, 0, 4, 0, 0}, false, Flags{true, false, false}, false},
        {"synthesised keyboard key still counts", {0, 2, 0, 4, 0, 0}, true, Flags{true, false, false}, false},
        {"pad button of player 2", {2, 1, 0, 4, 0, 0}, false, Flags{false, true, false}, true},
        {"pad button of the second kind", {1, 4, 0, 4, 0, 0}, false, Flags{false, true, true}, true},
        {"wheel counts as controller use", {0, 3, 0, 0, 0, -12}, false, Flags{false, true, false}, false},
        {"back event", {-1, 0, 0, 1, 0, 0}, false, Flags{false, true, false}, false},
        {"synthesised pad button", {3, 1, 0, 4, 0, 0}, true, std::nullopt, true},
        {"right trigger at rest", {0, 1, 2, 8, 0, 0}, false, std::nullopt, false},
        {"left trigger at rest", {0, 4, 2, 9, 0, 0}, false, std::nullopt, false},
        {"left stick at rest", {0, 1, 2, 10, 0, 0}, false, std::nullopt, false},
        {"right stick at rest", {0, 4, 2, 11, 0, 0}, false, std::nullopt, false},
        {"stick a little off rest", {0, 1, 2, 10, 0.01f, 0}, false, Flags{false, true, false}, true},
        {"axis 12 at rest is not an analogue axis",
         {0, 1, 2, 12, 0, 0},
         false,
         Flags{false, true, false},
         true},
        {"controller event without a player", {-1, 1, 0, 4, 0, 0}, false, Flags{false, true, false}, false},
    };
    for (const Case& c : cases) {
        resetInputState();
        // A different device history for every player, so that any change shows.
        for (int player = -1; player < 4; ++player) {
            // Player −1 is included because the back event and a controller event without a player
            // are filed under it.
            keyboardInUseByPlayer()[player] = true;
            controllerInUseByPlayer()[player] = false;
            controllerKindFourByPlayer()[player] = true;
        }
        // These are copies, taken before the push, so the whole maps can be compared afterwards
        // and a change to any player is noticed.
        const auto keyboardBefore = keyboardInUseByPlayer();
        const auto controllerBefore = controllerInUseByPlayer();
        const auto kindFourBefore = controllerKindFourByPlayer();
        // The pad flag is set at the start, so it has to be cleared before a case can show that
        // its event sets it.
        resetPadFocus();

        pushInputEvent(c.event.player, c.event.kind, c.event.action, c.event.code, c.event.x, c.event.y,
                       c.synthesised);
        if (c.flags) {
            EXPECT_EQ(keyboardInUseByPlayer()[c.event.player], c.flags->keyboard) << c.name;
            EXPECT_EQ(controllerInUseByPlayer()[c.event.player], c.flags->controller) << c.name;
            EXPECT_EQ(controllerKindFourByPlayer()[c.event.player], c.flags->kindFour) << c.name;
        } else {
            EXPECT_EQ(keyboardInUseByPlayer(), keyboardBefore) << c.name;
            EXPECT_EQ(controllerInUseByPlayer(), controllerBefore) << c.name;
            EXPECT_EQ(controllerKindFourByPlayer(), kindFourBefore) << c.name;
        }
        flushInputEvents(dispatcher);
        EXPECT_EQ(isPadInUse(), c.padInUse) << c.name;
    }
}

// A key of a player's binding group makes that player a keyboard player (for the hints and the
// restart offer), whatever player the window's event came with; a menu key or an unbound key
// counts for the event's player.
TEST_F(InputEventQueueTest, AKeyOfAPlayersGroupMarksThatPlayersKeyboard) {
    struct Case {
        const char* name;
        int bindPlayer; // -1: the key is left unbound
        int bindKind;
        int markedPlayer;
    };
    // The event comes in as player 0's each time. Groups 1 to 4 therefore override the event's
    // player, while the menu group and the unbound key fall back to player 0.
    const std::vector<Case> cases = {
        {"group 1", 0, E::kController, 0},    {"group 2", 1, E::kController, 1},
        {"group 3", 2, E::kController, 2},    {"group 4", 3, E::kController, 3},
        {"menu group", 4, E::kController, 0}, {"unbound key", -1, E::kController, 0},
    };
    for (const Case& c : cases) {
        resetInputState();
        // Goes up to index 4, so that a mark wrongly given to the menu group's own number would be
        // seen too.
        for (int player = 0; player < 5; ++player) {
            keyboardInUseByPlayer()[player] = false;
            controllerInUseByPlayer()[player] = true;
        }
        if (c.bindPlayer >= 0)
            bindInputKey(22, c.bindPlayer, c.bindKind, 4);
        pushInputEvent(0, E::kKeyboard, E::kPress, 22, 0, 0, false);
        for (int player = 0; player < 5; ++player) {
            // Exactly one player may change. The flags start the opposite way round, so the marked
            // player has to gain the keyboard and lose the controller together.
            EXPECT_EQ(keyboardInUseByPlayer()[player], player == c.markedPlayer)
                << c.name << " player " << player;
            EXPECT_EQ(controllerInUseByPlayer()[player], player != c.markedPlayer)
                << c.name << " player " << player;
        }
        flushInputEvents(dispatcher);
    }
}

TEST_F(InputEventQueueTest, FlushDeliversInOrderAndEmptiesTheQueue) {
    bindInputKey(44, 0, 1, 4);
    pushInputEvent(0, 2, 0, 44, 0, 0, false);  // Space bound to player 0's activate
    pushInputEvent(1, 4, 0, 5, 0, 0, false);   // second-kind pad: delivered as kind 1
    pushInputEvent(-1, 0, 0, 1, 0, 0, false);  // the back event
    pushInputEvent(0, 3, 0, 0, 0, -12, false); // one wheel notch
    pushInputEvent(2, 4, 2, 11, 0.25f, -0.5f, false);
    flushInputEvents(dispatcher);
    // Five pushes give six calls, since the bound key is delivered as a button and as a raw key.
    EXPECT_EQ(log, (std::vector<std::string>{"a down 0 4", "a key-down 0 44", "a down 1 5", "a system 1",
                                             "a scroll 0 -12 0", "a axis 2 11 0.25 -0.5"}));
    EXPECT_TRUE(inputEventQueue().empty());

    log.clear();
    flushInputEvents(dispatcher);
    EXPECT_TRUE(log.empty()) << "nothing is delivered twice";

    pushInputEvent(0, 1, 0, 4, 0, 0, false);
    flushInputEvents(nullptr);
    EXPECT_TRUE(inputEventQueue().empty()) << "without a dispatcher the events are still consumed";
}

TEST_F(InputEventQueueTest, EverythingIsDroppedWhileATransitionRuns) {
    // Static, so the lambda below can read it without a capture.
    static bool transitionRunning = false;
    engineHooks().transitionRunning = [] { return transitionRunning; };
    // With this binding the key press would queue two events, so both the translated and the raw
    // one have to be dropped.
    bindInputKey(4, 1, 1, 4);

    transitionRunning = true;
    // Clears the pad flag, so that the dropped pad press would show if it still set it.
    resetPadFocus();
    pushInputEvent(0, 2, 0, 4, 0, 0, false);
    pushInputEvent(1, 1, 0, 5, 0, 0, false);
    pushInputEvent(-1, 0, 0, 1, 0, 0, false);
    pushInputEvent(0, 3, 0, 0, 0, -12, false);
    flushInputEvents(dispatcher);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(inputEventQueue().empty());
    EXPECT_FALSE(isPadInUse());

    transitionRunning = false;
    flushInputEvents(dispatcher);
    EXPECT_TRUE(log.empty()) << "dropped events are not kept for later";
    pushInputEvent(1, 1, 0, 5, 0, 0, false);
    flushInputEvents(dispatcher);
    EXPECT_EQ(log, std::vector<std::string>{"a down 1 5"});
}

TEST_F(InputEventQueueTest, EventsQueuedDuringDeliveryWaitForTheNextFrame) {
    // Answers the press with a release pushed in the middle of the flush. Only the press is
    // matched, so the release doesn't queue anything further.
    recorder->onCall = [](const std::string& call) {
        if (call == "a down 0 4")
            pushInputEvent(0, 1, 1, 4, 0, 0, true);
    };
    pushInputEvent(0, 1, 0, 4, 0, 0, false);
    flushInputEvents(dispatcher);
    EXPECT_EQ(log, std::vector<std::string>{"a down 0 4"});
    // The flush stops at the events it started with. If it went on to new ones, a delegate that
    // answers every event with another would keep it from ending.
    EXPECT_EQ(inputEventQueue().size(), 1u);
    flushInputEvents(dispatcher);
    EXPECT_EQ(log, (std::vector<std::string>{"a down 0 4", "a up 0 4"}));
}

TEST_F(InputEventQueueTest, ResetPadFocusLetsTheMenusForgetTheirFocus) {
    static int releases = 0;
    // The static keeps its value when the test is repeated in the same process, so it is set back
    // here.
    releases = 0;
    engineHooks().padFocusRelease = [] { ++releases; };
    EXPECT_TRUE(isPadInUse()) << "set at start";
    resetPadFocus();
    EXPECT_FALSE(isPadInUse());
    // Resetting does two things: it clears the flag and calls the menus' release hook once.
    // Setting the flag again needs a separate call.
    EXPECT_EQ(releases, 1);
    setPadInUse();
    EXPECT_TRUE(isPadInUse());
}

} // namespace
