/*
 * Sends made-up window events for keys, text, wheel, mouse, fingers and controllers, and checks
 * what the game gets: queued input events, text field calls, hook calls or touches in design
 * points. Small helpers build the events, send() delivers them, and the tests compare the recorded
 * output with an expected list, so order counts as well as content. Keyboard and controller tests
 * use the plain view fixture, while pointer tests add a touch dispatcher and a delegate that notes
 * its calls. The input queue, the mouse-in-use flag and the engine hooks are reached through free
 * functions rather than the view, so tests clear or set them before the step they judge.
 */
#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/Object.h"
#include "tests/support/FakeViewFixture.h"

#include "engine/core/input/InputEvent.h"
#include "engine/core/input/KeyCodes.h"
#include "engine/core/input/KeypadDelegate.h"
#include "engine/core/input/KeypadDispatcher.h"
#include "engine/core/input/MouseInUse.h"
#include "engine/core/input/TextInputDelegate.h"
#include "engine/core/input/TouchDispatcher.h"

using namespace engine;
using platform::EventType;

namespace {

// Most keys keep their scancode as the key code, so the rows that matter are the exceptions.
// Keypad Enter (88) joins Enter at 40, right Shift (229) joins left Shift at 225, and a key the
// game has no code for becomes 255 instead of passing through.
TEST(KeyCodesTest, ScancodesBecomeTheGamesKeyCodes) {
    struct Case {
        const char* key;
        int32_t scancode;
        // Matters for the keypad: scancode 89 stays 89 with Num Lock on but turns into End (77)
        // with it off. Keypad 5 has no navigation key to turn into, so 93 gives 255.
        bool numLock;
        int32_t code;
    };
    const Case cases[] = {
        {"A", 4, true, 4},
        {"Z", 29, true, 29},
        {"1", 30, true, 30},
        {"0", 39, true, 39},
        {"Enter", 40, true, 40},
        {"keypad Enter", 88, true, 40},
        {"Escape", 41, true, 41},
        {"Backspace", 42, true, 42},
        {"Space", 44, true, 44},
        {"slash", 56, true, 56},
        {"non-US #", 50, true, 255},
        {"F1", 58, true, 58},
        {"F12", 69, true, 69},
        {"F13", 104, true, 104},
        {"Right", 79, true, 79},
        {"Up", 82, true, 82},
        {"keypad 1", 89, true, 89},
        {"keypad 1 without Num Lock is End", 89, false, 77},
        {"keypad 5 without Num Lock", 93, false, 255},
        {"keypad decimal", 99, true, 99},
        {"non-US backslash", 100, true, 255},
        {"Application", 101, true, 255},
        {"keypad =", 103, true, 255},
        {"left Ctrl", 224, true, 224},
        {"right Ctrl", 228, true, 228},
        {"left Shift", 225, true, 225},
        {"right Shift", 229, true, 225},
        {"left GUI", 227, true, 255},
        {"media key", 300, true, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyCodeForScancode(c.scancode, c.numLock), c.code) << c.key;
}

// Num Lock is on by default so that keypad scancodes keep their digit meaning. A test that passes
// other modifiers replaces this default rather than adding to it, so an event with ModLeftAlt
// carries no Num Lock.
platform::Event key(EventType type, int32_t scancode, uint32_t modifiers = platform::ModNumLock,
                    bool repeat = false) {
    platform::Event event;
    event.type = type;
    event.code = scancode;
    event.modifiers = modifiers;
    event.repeat = repeat;
    return event;
}

platform::Event text(const char* utf8, uint32_t modifiers = 0) {
    platform::Event event;
    event.type = EventType::TextInput;
    // The bounded copy cuts text that is too long for the event's fixed buffer and still ends it
    // with a null.
    std::snprintf(event.text, sizeof event.text, "%s", utf8);
    event.modifiers = modifiers;
    return event;
}

// A key as queued, with the modifier keys its event carried.
InputEvent keyboard(int32_t action, int32_t code, uint32_t modifiers = platform::ModNumLock) {
    // Action 0 is a press and 1 a release; a repeat is queued as another 0. The default modifiers
    // match those of key(), so a plain key() and a plain keyboard() with the same code belong
    // together.
    return InputEvent{0, InputEvent::kKeyboard, action, code, 0.0f, 0.0f, modifiers};
}

using KeyboardTest = FakeViewTest;

// Runs whole key sequences, since some results depend on more than one event: Backspace yields its
// back event after the release, and a repeat needs an earlier press.
TEST_F(KeyboardTest, KeysQueueKeyboardEvents) {
    ASSERT_NE(makeView(1280, 720), nullptr);
    struct Case {
        const char* name;
        std::vector<platform::Event> events;
        std::vector<InputEvent> queued;
    };
    // The back event differs from a key: its first field is -1 instead of 0, its type is kSystem,
    // and no modifiers are given although the Backspace that causes it carries Num Lock.
    const InputEvent back{-1, InputEvent::kSystem, 0, InputEvent::kBack, 0.0f, 0.0f};
    // Both Alt keys queue code 226, so the modifiers are what tells them apart: scancode 230
    // arrives as 226 with ModRightAlt. With Alt+Enter, neither the press nor the release of Enter
    // is queued, while Alt's own two events still are. Alt's release is sent with the default
    // modifiers because Alt is no longer held by then.
    const std::vector<Case> cases = {
        {"left Ctrl",
         {key(EventType::KeyDown, 224), key(EventType::KeyUp, 224)},
         {keyboard(0, 224), keyboard(1, 224)}},
        {"right Ctrl",
         {key(EventType::KeyDown, 228), key(EventType::KeyUp, 228)},
         {keyboard(0, 228), keyboard(1, 228)}},
        {"both Shifts",
         {key(EventType::KeyDown, 225), key(EventType::KeyDown, 229)},
         {keyboard(0, 225), keyboard(0, 225)}},
        {"held letter repeats",
         {key(EventType::KeyDown, 4), key(EventType::KeyDown, 4, platform::ModNumLock, true),
          key(EventType::KeyDown, 4, platform::ModNumLock, true), key(EventType::KeyUp, 4)},
         {keyboard(0, 4), keyboard(0, 4), keyboard(0, 4), keyboard(1, 4)}},
        {"Backspace: the key's press and release, then the back event",
         {key(EventType::KeyDown, 42), key(EventType::KeyUp, 42)},
         {keyboard(0, 42), keyboard(1, 42), back}},
        {"keypad Enter", {key(EventType::KeyDown, 88)}, {keyboard(0, 40)}},
        {"unmapped key",
         {key(EventType::KeyDown, 227), key(EventType::KeyUp, 227)},
         {keyboard(0, 255), keyboard(1, 255)}},
        {"Alt alone",
         {key(EventType::KeyDown, 226, platform::ModLeftAlt), key(EventType::KeyUp, 226)},
         {keyboard(0, 226, platform::ModLeftAlt), keyboard(1, 226)}},
        {"right Alt",
         {key(EventType::KeyDown, 230, platform::ModRightAlt), key(EventType::KeyUp, 230)},
         {keyboard(0, 226, platform::ModRightAlt), keyboard(1, 226)}},
        {"an arrow with Alt held: the arrow's events carry Alt",
         {key(EventType::KeyDown, 226, platform::ModLeftAlt),
          key(EventType::KeyDown, 79, platform::ModLeftAlt), key(EventType::KeyUp, 79, platform::ModLeftAlt),
          key(EventType::KeyUp, 226)},
         {keyboard(0, 226, platform::ModLeftAlt), keyboard(0, 79, platform::ModLeftAlt),
          keyboard(1, 79, platform::ModLeftAlt), keyboard(1, 226)}},
        {"Alt+Enter is the window's",
         {key(EventType::KeyDown, 226, platform::ModLeftAlt),
          key(EventType::KeyDown, 40, platform::ModLeftAlt), key(EventType::KeyUp, 40, platform::ModLeftAlt),
          key(EventType::KeyUp, 226)},
         {keyboard(0, 226, platform::ModLeftAlt), keyboard(1, 226)}},
    };
    for (const Case& c : cases) {
        // One view serves all the cases, so events left from the case before would otherwise count
        // towards this one.
        inputEventQueue().clear();
        for (const platform::Event& event : c.events)
            send(event);
        EXPECT_EQ(inputEventQueue(), c.queued) << c.name;
    }
}

// A held key repeats on the screen its press reached: once the keypad delegates change (a screen or
// an overlay takes the keys) its repeats go nowhere, though they still tell the keyboard is in use,
// until it is released and pressed again.
TEST_F(KeyboardTest, AHeldKeyRepeatsOnlyOnTheScreenItsPressReached) {
    ASSERT_NE(makeView(1280, 720), nullptr);
    // Object supplies the release() used at the end. The delegate overrides nothing, because its
    // arrival and departure are what the test needs, not its handling of keys.
    struct Screen : Object, KeypadDelegate {};
    auto* dispatcher = new KeypadDispatcher();
    auto* nextScreen = new Screen();
    inputEventQueue().clear();
    send(key(EventType::KeyDown, 40));
    // The delegates have not changed since the press, so the repeat is queued as a second press.
    send(key(EventType::KeyDown, 40, platform::ModNumLock, true));
    EXPECT_EQ(inputEventQueue(), (std::vector<InputEvent>{keyboard(0, 40), keyboard(0, 40)}))
        << "same screen";
    inputEventQueue().clear();
    // Enter is still held from the press above. Adding a delegate is enough to cut off its
    // repeats.
    dispatcher->addDelegate(nextScreen);
    *mouseInUseFlag() = true;
    // The flag was set just before, so finding it false afterwards proves that the dropped repeat
    // was still noticed as keyboard use.
    send(key(EventType::KeyDown, 40, platform::ModNumLock, true));
    EXPECT_TRUE(inputEventQueue().empty()) << "a repeat on the next screen";
    EXPECT_FALSE(*mouseInUseFlag());
    // The release is queued even though the repeat before it was not, so the game still learns
    // that the key went up. The fresh press then belongs to the new screen and may repeat there.
    send(key(EventType::KeyUp, 40));
    send(key(EventType::KeyDown, 40));
    send(key(EventType::KeyDown, 40, platform::ModNumLock, true));
    EXPECT_EQ(inputEventQueue(), (std::vector<InputEvent>{keyboard(1, 40), keyboard(0, 40), keyboard(0, 40)}))
        << "pressed again on the next screen";
    inputEventQueue().clear();
    // Removing a delegate counts as a change just as adding one does: the press reached the screen
    // that is now gone, so its repeats do not pass to the one beneath.
    dispatcher->removeDelegate(nextScreen);
    send(key(EventType::KeyDown, 40, platform::ModNumLock, true));
    EXPECT_TRUE(inputEventQueue().empty()) << "a repeat once that screen has gone";
    // Scancode 44 has had no press in this test, so its repeat has no screen to belong to and is
    // dropped.
    send(key(EventType::KeyDown, 44, platform::ModNumLock, true));
    EXPECT_TRUE(inputEventQueue().empty()) << "a repeat of a key pressed before the window saw it";
    dispatcher->release();
    nextScreen->release();
}

// Scancode 61 is F4. Closing takes the window down, ends the director once and posts a single Quit
// event with code 0, while F4 itself never reaches the input queue.
TEST_F(KeyboardTest, AltF4ClosesTheWindow) {
    ASSERT_NE(makeView(1280, 720), nullptr);
    send(key(EventType::KeyDown, 61, platform::ModLeftAlt));
    EXPECT_EQ(system.window, nullptr);
    EXPECT_EQ(directorEnds, 1);
    std::vector<platform::Event> posted = drainEvents();
    // A fatal check, because the lines below index the first posted event.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, EventType::Quit);
    EXPECT_EQ(posted[0].code, 0);
    EXPECT_TRUE(inputEventQueue().empty());
}

// Lives outside the test because the hook lambda captures nothing and needs somewhere to write.
std::vector<std::string> g_hookCalls;

// The hook gets Windows message numbers and virtual-key codes, not the game's key codes: 256 is a
// key press, 257 a release and 258 a character. Right arrow, scancode 79, is therefore heard as 39
// and comma, scancode 54, as 188. For a character the second number is the character itself, so
// "x" gives 120.
TEST_F(KeyboardTest, KeyHookHearsKeysAndCharactersWithVirtualKeys) {
    ASSERT_NE(makeView(1280, 720), nullptr);
    g_hookCalls.clear();
    view->setKeyHook([](uint32_t message, uint32_t keyCode, intptr_t) {
        g_hookCalls.push_back(std::to_string(message) + " " + std::to_string(keyCode));
    });
    send(key(EventType::KeyDown, 79)); // Right arrow
    send(key(EventType::KeyUp, 79));
    send(key(EventType::KeyDown, 54)); // comma
    send(text("x"));
    EXPECT_EQ(g_hookCalls, (std::vector<std::string>{"256 39", "257 39", "256 188", "258 120"}));
    // Takes the hook off again so that later events do not add to the shared list.
    view->setKeyHook(nullptr);
}

// The flag is set before each step that could clear it, so a false value can be put down to the
// event just sent. The release goes first, while the flag is still set, to show that it leaves it
// alone.
TEST_F(KeyboardTest, KeysAndCharactersClearTheMouseInUseFlagButReleasesDoNot) {
    ASSERT_NE(makeView(1280, 720), nullptr);
    *mouseInUseFlag() = true;
    send(key(EventType::KeyUp, 4));
    EXPECT_TRUE(*mouseInUseFlag());
    send(key(EventType::KeyDown, 4));
    EXPECT_FALSE(*mouseInUseFlag());
    *mouseInUseFlag() = true;
    send(text("a"));
    EXPECT_FALSE(*mouseInUseFlag());
}

// A text field that holds the keyboard and notes what it is typed.
class InputField : public TextInputDelegate {
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    // Uses the given length rather than a terminating null, so a character of several bytes is
    // noted as one call with all its bytes.
    void insertText(const char* typed, int length) override {
        calls.push_back("insert " + std::string(typed, static_cast<size_t>(length)));
    }
    void deleteBackward() override { calls.push_back("delete"); }
    std::vector<std::string> calls;
};

TEST_F(KeyboardTest, CharactersGoToTheTextField) {
    ASSERT_NE(makeView(1280, 720), nullptr);
    InputField field;
    // Typed characters reach the field only while it is attached; the end of the test detaches it
    // to compare the two states.
    ASSERT_TRUE(field.attachWithIME());
    struct Case {
        const char* name;
        platform::Event event;
        std::vector<std::string> calls;
    };
    // Each character arrives in a call of its own, whatever its length in bytes: "ab" gives two
    // calls, the four-byte sequence one. In the broken sequence the lead byte C3 expects a
    // continuation byte, but "z" is not one, so C3 is dropped and "z" is still typed. Enter and
    // Backspace act through their key events, not through text. The held Backspace case follows
    // the press in the case before it, which has not been released.
    const std::vector<Case> cases = {
        {"a letter", text("a"), {"insert a"}},
        {"two characters one by one", text("ab"), {"insert a", "insert b"}},
        {"e acute: its two UTF-8 bytes", text("\xC3\xA9"), {"insert \xC3\xA9"}},
        {"a character beyond 16 bits stays whole", text("\xF0\x9F\x98\x80"), {"insert \xF0\x9F\x98\x80"}},
        {"Backspace deletes backwards", key(EventType::KeyDown, 42), {"delete"}},
        {"held Backspace repeats", key(EventType::KeyDown, 42, platform::ModNumLock, true), {"delete"}},
        {"Enter inserts a newline", key(EventType::KeyDown, 40), {"insert \n"}},
        {"keypad Enter too", key(EventType::KeyDown, 88), {"insert \n"}},
        {"control characters are dropped", text("\x07\x1B"), {}},
        {"Tab types nothing", key(EventType::KeyDown, 43), {}},
        {"a broken sequence is skipped", text("\xC3z"), {"insert z"}},
        {"left Alt held: a system character", text("a", platform::ModLeftAlt), {}},
        {"right Alt (AltGr) types", text("@", platform::ModRightAlt), {"insert @"}},
    };
    for (const Case& c : cases) {
        // The field outlives the cases, so its notes are emptied before each one.
        field.calls.clear();
        send(c.event);
        EXPECT_EQ(field.calls, c.calls) << c.name;
    }
    // Backspace's release goes back only when no field has the keyboard: in a field it only deletes.
    inputEventQueue().clear();
    send(key(EventType::KeyUp, 42));
    EXPECT_EQ(inputEventQueue(), std::vector<InputEvent>{keyboard(1, 42)});
    field.detachWithIME();
    inputEventQueue().clear();
    send(key(EventType::KeyUp, 42));
    EXPECT_EQ(inputEventQueue(),
              (std::vector<InputEvent>{keyboard(1, 42),
                                       {-1, InputEvent::kSystem, 0, InputEvent::kBack, 0.0f, 0.0f}}));
}

// The delta is the wheel movement times -12, so the sign flips: one notch up gives -12, two down
// give +24. Half a notch gives -6, which shows that fractions are scaled and not rounded to whole
// notches. The expected strings have six decimals because std::to_string prints floats that way.
TEST_F(KeyboardTest, WheelNotchesBecomeScrollDeltasOfMinus12) {
    ASSERT_NE(makeView(1280, 720), nullptr);
    std::vector<std::string> scrolls;
    engineHooks().addScrollDelta = [&](float x, float y, int kind) {
        scrolls.push_back(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(kind));
    };
    platform::Event wheel;
    wheel.type = EventType::MouseWheel;
    wheel.wheelY = 1.0f;
    send(wheel);
    wheel.wheelY = -2.0f;
    send(wheel);
    wheel.wheelY = 0.5f; // a fine-grained wheel
    send(wheel);
    EXPECT_EQ(scrolls, (std::vector<std::string>{"0.000000 -12.000000 1", "0.000000 24.000000 1",
                                                 "0.000000 -6.000000 1"}));
}

// The director takes any scroll, even of nothing, as the wheel in use: it marks the mouse's player
// in use and ends pad navigation.
TEST_F(KeyboardTest, WheelWithoutVerticalMovementScrollsNothing) {
    ASSERT_NE(makeView(1280, 720), nullptr);
    // Not reset between cases: the total has to stay at zero through all of them.
    int scrolls = 0;
    engineHooks().addScrollDelta = [&](float, float, int) { ++scrolls; };
    struct Case {
        const char* name;
        float wheelY;
    };
    const Case cases[] = {
        {"sideways tilt only", 0.0f},
        {"less than one unit up", 0.004f},
        {"less than one unit down", -0.004f},
    };
    for (const Case& c : cases) {
        platform::Event wheel;
        wheel.type = EventType::MouseWheel;
        wheel.wheelY = c.wheelY;
        send(wheel);
        EXPECT_EQ(scrolls, 0) << c.name;
    }
}

// Mouse and touch input through the touch dispatcher, on a 1280 × 720 window with a design size of
// 640 × 360 (one point per two pixels).
class PointerTest : public FakeViewTest {
protected:
    void SetUp() override {
        // The base fixture has to be ready before a view can be made. The design size is then set
        // before any event is sent, since positions are converted with it.
        FakeViewTest::SetUp();
        ASSERT_NE(makeView(1280, 720), nullptr);
        view->setDesignSize(Size(640, 360));
        dispatcher = new TouchDispatcher();
        dispatcher->init();
        dispatcher->addTargetedDelegate(&delegate, 0, true);
        view->setTouchDelegate(dispatcher);
    }
    void TearDown() override {
        // Leave no touch behind in the process-wide slots.
        int id = 0;
        float zero = 0.0f;
        float value = 1.0f;
        // Runs while the delegate is still connected and before the base fixture is torn down,
        // because the cancels go through the view. Some tests end with a finger still down, and
        // its slot would otherwise stay taken for the next test.
        for (int i = 0; i < 16; ++i) {
            id = i;
            view->handleTouchesCancel(1, &id, &zero, &zero, &value);
        }
        // Detached before the release so that the view is not left pointing at a dispatcher this
        // test has given up.
        view->setTouchDelegate(nullptr);
        dispatcher->release();
        FakeViewTest::TearDown();
    }

    // Positions are window pixels. The button is the left one in each event, so tests vary the
    // buttons mask, which holds the buttons down after the event: a release of the last button
    // passes 0.
    platform::Event mouse(EventType type, float x, float y, uint32_t buttons, bool fromTouch = false) {
        platform::Event event;
        event.type = type;
        event.code = platform::MouseLeft;
        event.x = x;
        event.y = y;
        event.buttons = buttons;
        event.fromTouch = fromTouch;
        return event;
    }
    // Finger positions are fractions of the window, so pixels are divided by its current size: x
    // 1280 in a window 2560 wide becomes 0.5. Call it after any resize or switch to fullscreen, or
    // the fraction will be for the old size.
    platform::Event finger(EventType type, int32_t id, float x, float y) {
        platform::Event event;
        event.type = type;
        event.touchId = id;
        event.x = x / static_cast<float>(system.window->width);
        event.y = y / static_cast<float>(system.window->height);
        return event;
    }

    TouchDispatcher* dispatcher = nullptr;
    NotingTouchDelegate delegate;
    const uint32_t left = platform::buttonBit(platform::MouseLeft);
    const uint32_t right = platform::buttonBit(platform::MouseRight);
};

// At two pixels per point, 640,360 becomes 320,180. The mouse is captured from press to release,
// and positions outside the window are converted without clamping, so the release at 2000,-50 ends
// the touch at 1000,-25.
TEST_F(PointerTest, LeftButtonDragBecomesATouchInDesignPoints) {
    send(mouse(EventType::MouseButtonDown, 640, 360, left));
    EXPECT_TRUE(system.window->mouseCaptured);
    send(mouse(EventType::MouseMotion, 700, 400, left));
    send(mouse(EventType::MouseButtonUp, 2000, -50, 0)); // released outside: still the end of the touch
    EXPECT_FALSE(system.window->mouseCaptured);
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"began 0 320,180", "moved 0 350,200", "ended 0 1000,-25"}));
}

// Each rejected press is followed by a release, which must not report the end of a touch that
// never began.
TEST_F(PointerTest, ClicksThatStartNoTouch) {
    struct Case {
        const char* name;
        platform::Event down;
    };
    // The area includes its left and bottom edges but not its right and top ones: x runs from 0 up
    // to but not including 1280, and y from just above 0 up to and including 720.
    const Case cases[] = {
        {"another button held too", mouse(EventType::MouseButtonDown, 640, 360, left | right)},
        {"made up from touch input", mouse(EventType::MouseButtonDown, 640, 360, left, true)},
        {"right of the drawing area", mouse(EventType::MouseButtonDown, 1280, 360, left)},
        {"on its top edge", mouse(EventType::MouseButtonDown, 640, 0, left)},
    };
    for (const Case& c : cases) {
        send(c.down);
        send(mouse(EventType::MouseButtonUp, 640, 360, 0));
        EXPECT_TRUE(delegate.calls.empty()) << c.name;
        // Keeps a failure in one case from failing the following ones too.
        delegate.calls.clear();
    }
    // The bottom edge counts as inside.
    send(mouse(EventType::MouseButtonDown, 0, 720, left));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"began 0 0,360"}));
    send(mouse(EventType::MouseButtonUp, 0, 720, 0));
}

// A 960 × 540 design on a 2560 × 1080 screen is scaled by 2 to 1920 pixels wide, which leaves a
// bar of 320 on each side. A press at x 100 lies on the left bar. One at 1280 becomes (1280 - 320)
// / 2 = 480.
TEST_F(PointerTest, ClickOnAPillarBoxBarStartsNoTouch) {
    system.fakeDisplay.setDesktop(2560, 1080);
    view->setFrameSizeAndCenter(2560, 1080);
    ASSERT_TRUE(view->enterFullscreen());
    view->setDesignSize(Size(960, 540));
    send(mouse(EventType::MouseButtonDown, 100, 540, left));
    send(mouse(EventType::MouseButtonUp, 100, 540, 0));
    EXPECT_TRUE(delegate.calls.empty());
    send(mouse(EventType::MouseButtonDown, 1280, 540, left));
    send(mouse(EventType::MouseButtonUp, 1280, 540, 0));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"began 0 480,270", "ended 0 480,270"}));
}

TEST_F(PointerTest, MouseMovesAndPressesMarkTheMouseInUse) {
    // A release on its own does not count as using the mouse, while a plain move without buttons
    // does.
    send(mouse(EventType::MouseButtonUp, 10, 10, 0));
    EXPECT_FALSE(*mouseInUseFlag());
    send(mouse(EventType::MouseMotion, 10, 10, 0));
    EXPECT_TRUE(*mouseInUseFlag());
    *mouseInUseFlag() = false;
    send(mouse(EventType::MouseButtonDown, 10, 10, left));
    EXPECT_TRUE(*mouseInUseFlag());
    send(mouse(EventType::MouseButtonUp, 10, 10, 0));
}

// Two conditions are combined: the game's wish, given by setCursorVisible, and the mouse-in-use
// flag. The cursor is hidden first so that the move has something to change.
TEST_F(PointerTest, CursorShowsOnlyWhileWantedAndTheMouseIsInUse) {
    system.window->cursorShown = false;
    send(mouse(EventType::MouseMotion, 10, 10, 0));
    EXPECT_TRUE(system.window->cursorShown);
    view->setCursorVisible(false);
    EXPECT_FALSE(system.window->cursorShown);
    // Places the fake pointer over the window before the cursor is asked for again.
    system.window->mouseOver = true;
    system.window->mouseX = 100;
    system.window->mouseY = 100;
    view->setCursorVisible(true);
    EXPECT_TRUE(system.window->cursorShown);
    send(key(EventType::KeyDown, 4)); // the keyboard takes over
    // Asking for the cursor is not enough once a key press has cleared the flag: the same call
    // that showed it above now hides it.
    view->setCursorVisible(true);
    EXPECT_FALSE(system.window->cursorShown);
}

// Uses the same 320-pixel bars as the pillar box click test. The drawing area decides whether a
// touch may begin, but not whether it may move or end: x 200 becomes (200 - 320) / 2 = -60 and is
// still reported.
TEST_F(PointerTest, FingersBecomeTouchesAndALiftOverABarStillEndsThem) {
    system.fakeDisplay.setDesktop(2560, 1080);
    view->setFrameSizeAndCenter(2560, 1080);
    ASSERT_TRUE(view->enterFullscreen());
    view->setDesignSize(Size(960, 540));

    send(finger(EventType::FingerDown, 7, 100, 540)); // on the bar
    EXPECT_TRUE(delegate.calls.empty());
    // Reported as touch 0, not 8: the delegate sees slot numbers instead of finger ids, and the
    // finger refused on the bar took no slot.
    send(finger(EventType::FingerDown, 8, 1280, 540));
    send(finger(EventType::FingerMotion, 8, 200, 540)); // slides onto the bar
    send(finger(EventType::FingerUp, 8, 200, 540));
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"began 0 480,270", "moved 0 -60,270", "ended 0 -60,270"}));
    delegate.calls.clear();
    // A new finger id gets slot 0 again, which shows that the lift over the bar freed it.
    send(finger(EventType::FingerDown, 9, 1280, 540)); // the slot is free again
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"began 0 480,270"}));
    EXPECT_FALSE(*mouseInUseFlag()); // touches leave the flag alone
}

} // namespace

namespace {

using ControllerEventTest = FakeViewTest;

// Controller events are passed to a hook unchanged and do not depend on a view, unlike the
// keyboard and pointer events in the other tests.
TEST_F(ControllerEventTest, ControllerEventsGoToTheGameWithOrWithoutAWindow) {
    std::vector<std::string> received;
    engineHooks().controllerEvent = [&received](const platform::Event& event) {
        received.push_back(std::to_string(static_cast<int>(event.type)) + " " + std::to_string(event.device) +
                           " " + std::to_string(event.code));
    };
    platform::Event event;
    event.type = EventType::ControllerAdded;
    event.device = 2;
    // The code has not been set yet, so it is expected as 0.
    send(event); // before the window exists
    ASSERT_NE(makeView(800, 450), nullptr);
    event.type = EventType::ControllerButtonDown;
    event.device = 7;
    event.code = 3;
    send(event);
    event.type = EventType::ControllerButtonUp;
    send(event);
    // The same event object is reused, so device 7 and code 3 are still in it and appear in the
    // expected line for the removal.
    event.type = EventType::ControllerRemoved;
    send(event);
    // Builds the expected text in the same format as the hook above; the two have to change
    // together.
    auto line = [](EventType type, int device, int code) {
        return std::to_string(static_cast<int>(type)) + " " + std::to_string(device) + " " +
               std::to_string(code);
    };
    EXPECT_EQ(received, (std::vector<std::string>{line(EventType::ControllerAdded, 2, 0),
                                                  line(EventType::ControllerButtonDown, 7, 3),
                                                  line(EventType::ControllerButtonUp, 7, 3),
                                                  line(EventType::ControllerRemoved, 7, 3)}));
    EXPECT_TRUE(inputEventQueue().empty()); // the window itself does nothing with them

    // Also drops the hook's reference to the local list before that list goes out of scope.
    engineHooks().controllerEvent = nullptr;
    send(event); // without the hook they are dropped
    EXPECT_EQ(received.size(), 4u);
}

} // namespace
