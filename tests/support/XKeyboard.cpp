/*
 * Fakes key events through XTest on one lazily opened X connection that all the calls share. A key
 * goes from its USB usage to a keysym and from there to the keycode the server's current keymap
 * gives it, so the same usage works under different keymaps; text starts from the keysym of each
 * character instead. Calls that change something on the server end in delivered(), which lets the
 * caller count on the change having been taken. The focus pair shares one remembered window, so
 * focusAway has to come before focusBack.
 */
#include "tests/support/XKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace xkeyboard {

namespace {

// The connection stays open for the process: each key is a round trip on it, not a new connection.
Display* display() {
    // Opened on the first call only. A failure is kept as well: a null result is not tried again
    // later in the process.
    static Display* const opened = [] {
        Display* shown = XOpenDisplay(nullptr);
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        if (shown && !XTestQueryExtension(shown, &event, &error, &major, &minor)) {
            XCloseDisplay(shown);
            return static_cast<Display*>(nullptr);
        }
        if (shown) {
            XAutoRepeatOff(shown);
            XSync(shown, False);
        }
        return shown;
    }();
    return opened;
}

// Two round trips after the events: the server hands a faked event to the focused client before it
// takes the next request, and writes out every client's pending output before it reads another; so
// once the second reply is here, the event waits in the program's connection for its next frame.
void delivered(Display* shown) {
    XSync(shown, False);
    XSync(shown, False);
}

} // namespace

unsigned long keysymOf(int32_t usage) {
    // The usages of a to z follow each other as their keysyms do, so an offset is enough: usage 6
    // gives XK_a + 2, which is XK_c.
    if (usage >= 4 && usage <= 29)
        return XK_a + static_cast<unsigned long>(usage - 4);
    // Only 1 to 9 run in step. HID puts 0 after 9 (usage 39) while its keysym comes before XK_1,
    // so it has a case of its own below; the keypad's 0 at usage 98 is the same.
    if (usage >= 30 && usage <= 38)
        return XK_1 + static_cast<unsigned long>(usage - 30);
    if (usage >= 58 && usage <= 69)
        return XK_F1 + static_cast<unsigned long>(usage - 58);
    if (usage >= 89 && usage <= 97)
        return XK_KP_1 + static_cast<unsigned long>(usage - 89);
    switch (usage) {
    case 39:
        return XK_0;
    case 40:
        return XK_Return;
    case 41:
        return XK_Escape;
    case 42:
        return XK_BackSpace;
    case 43:
        return XK_Tab;
    case 44:
        return XK_space;
    case 45:
        return XK_minus;
    case 46:
        return XK_equal;
    case 47:
        return XK_bracketleft;
    case 48:
        return XK_bracketright;
    case 49:
        return XK_backslash;
    case 51:
        return XK_semicolon;
    case 52:
        return XK_apostrophe;
    case 53:
        return XK_grave;
    case 54:
        return XK_comma;
    case 55:
        return XK_period;
    case 56:
        return XK_slash;
    case 57:
        return XK_Caps_Lock;
    case 70:
        return XK_Print;
    case 71:
        return XK_Scroll_Lock;
    case 72:
        return XK_Pause;
    case 73:
        return XK_Insert;
    case 74:
        return XK_Home;
    case 75:
        return XK_Prior;
    case 76:
        return XK_Delete;
    case 77:
        return XK_End;
    case 78:
        return XK_Next;
    case 79:
        return XK_Right;
    case 80:
        return XK_Left;
    case 81:
        return XK_Down;
    case 82:
        return XK_Up;
    case 83:
        return XK_Num_Lock;
    case 84:
        return XK_KP_Divide;
    case 85:
        return XK_KP_Multiply;
    case 86:
        return XK_KP_Subtract;
    case 87:
        return XK_KP_Add;
    case 88:
        return XK_KP_Enter;
    case 98:
        return XK_KP_0;
    case 99:
        return XK_KP_Decimal;
    case 224:
        return XK_Control_L;
    case 225:
        return XK_Shift_L;
    case 226:
        return XK_Alt_L;
    case 228:
        return XK_Control_R;
    case 229:
        return XK_Shift_R;
    case 230:
        return XK_Alt_R;
    default:
        return 0;
    }
}

bool key(int32_t usage, bool down) {
    Display* shown = display();
    const unsigned long symbol = keysymOf(usage);
    if (!shown || symbol == 0)
        return false;
    // The keymap may lack a keysym the table knows; the code 0 stands for that, and no event is
    // sent.
    const KeyCode code = XKeysymToKeycode(shown, symbol);
    if (code == 0)
        return false;
    XTestFakeKeyEvent(shown, code, down ? True : False, CurrentTime);
    delivered(shown);
    return true;
}

bool autoRepeat(bool on) {
    Display* shown = display();
    if (!shown)
        return false;
    if (on)
        XAutoRepeatOn(shown);
    else
        XAutoRepeatOff(shown);
    delivered(shown);
    return true;
}

bool tap(int32_t usage) {
    // The release is sent only when the press went out, and each waits for its own delivery.
    return key(usage, true) && key(usage, false);
}

bool type(const char* text) {
    Display* shown = display();
    if (!shown)
        return false;
    for (const char* at = text; *at; ++at) {
        const char typed[2] = {*at, '\0'};
        // XStringToKeysym takes names: a letter or digit is its own name, but a space is called
        // "space".
        KeySym symbol = *at == ' ' ? XK_space : XStringToKeysym(typed);
        // Punctuation goes by its keysym's name, which XStringToKeysym does not take as the character.
        if (symbol == NoSymbol && static_cast<unsigned char>(*at) >= 0x20 &&
            static_cast<unsigned char>(*at) < 0x7f)
            symbol =
                static_cast<KeySym>(static_cast<unsigned char>(*at)); // Latin-1 keysyms are the characters
        const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(shown, symbol);
        // The characters before this one have been typed already and stay typed.
        if (code == 0)
            return false;
        // Shift when the character is the key's second level.
        const bool shifted = XkbKeycodeToKeysym(shown, code, 0, 0) != symbol;
        // For 'A' the keycode is that of the a key, whose first level is XK_a and not XK_A, so
        // Shift goes down around the tap; for 'a' the two match and Shift is left alone.
        const KeyCode shift = XKeysymToKeycode(shown, XK_Shift_L);
        if (shifted)
            XTestFakeKeyEvent(shown, shift, True, CurrentTime);
        XTestFakeKeyEvent(shown, code, True, CurrentTime);
        XTestFakeKeyEvent(shown, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(shown, shift, False, CurrentTime);
        delivered(shown);
    }
    return true;
}

} // namespace xkeyboard

namespace xkeyboard {

namespace {
// Set by focusAway and not cleared by focusBack, so the focus can be given back to the same window
// again.
Window focusedBefore = None;
} // namespace

bool focusAway() {
    Display* shown = display();
    if (!shown)
        return false;
    int revert = 0;
    Window focused = None;
    XGetInputFocus(shown, &focused, &revert);
    // Neither value is a window that could get the focus back, and a window remembered earlier is
    // left as it was.
    if (focused == None || focused == PointerRoot)
        return false;
    focusedBefore = focused;
    // With the focus on None the server discards key events until a focus is set again.
    XSetInputFocus(shown, None, RevertToNone, CurrentTime);
    delivered(shown);
    return true;
}

bool focusBack() {
    Display* shown = display();
    if (!shown || focusedBefore == None)
        return false;
    XSetInputFocus(shown, focusedBefore, RevertToParent, CurrentTime);
    delivered(shown);
    return true;
}

} // namespace xkeyboard
