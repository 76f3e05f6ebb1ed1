/*
 * Turns SDL's queue into the program's own events, one for each call of poll. SDL events go first,
 * and a quit asked for through postQuit is handed out once the queue is empty. Between calls it
 * remembers the held mouse buttons and the fingers that are down, since button events don't carry
 * the full button state and SDL's finger ids are too wide for the event's touch id. SDL events
 * without a translation still make poll return true, so false means there is nothing left to read.
 */
#include "platform/SdlEventSource.h"

#include <SDL.h>

#include <cstring>

namespace platform {

namespace {

// Left and right Shift, Ctrl and Gui are merged, while the two Alt keys keep separate bits.
uint32_t modifiersFrom(uint16_t sdlModifiers) {
    uint32_t modifiers = 0;
    if (sdlModifiers & KMOD_SHIFT)
        modifiers |= ModShift;
    if (sdlModifiers & KMOD_CTRL)
        modifiers |= ModCtrl;
    if (sdlModifiers & KMOD_LALT)
        modifiers |= ModLeftAlt;
    if (sdlModifiers & KMOD_RALT)
        modifiers |= ModRightAlt;
    if (sdlModifiers & KMOD_GUI)
        modifiers |= ModGui;
    if (sdlModifiers & KMOD_NUM)
        modifiers |= ModNumLock;
    return modifiers;
}

uint32_t buttonsFrom(uint32_t sdlState) {
    uint32_t buttons = 0;
    if (sdlState & SDL_BUTTON_LMASK)
        buttons |= buttonBit(MouseLeft);
    if (sdlState & SDL_BUTTON_MMASK)
        buttons |= buttonBit(MouseMiddle);
    if (sdlState & SDL_BUTTON_RMASK)
        buttons |= buttonBit(MouseRight);
    if (sdlState & SDL_BUTTON_X1MASK)
        buttons |= buttonBit(MouseX1);
    if (sdlState & SDL_BUTTON_X2MASK)
        buttons |= buttonBit(MouseX2);
    return buttons;
}

EventType windowEventType(uint8_t sdlWindowEvent) {
    switch (sdlWindowEvent) {
    case SDL_WINDOWEVENT_CLOSE:
        return EventType::WindowClose;
    case SDL_WINDOWEVENT_MINIMIZED:
        return EventType::WindowMinimized;
    case SDL_WINDOWEVENT_MAXIMIZED:
        return EventType::WindowMaximized;
    case SDL_WINDOWEVENT_RESTORED:
        return EventType::WindowRestored;
    // SDL reports this for every change of size, including those the program makes itself, unlike
    // SDL_WINDOWEVENT_RESIZED, which falls to Other here.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        return EventType::WindowSizeChanged;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        return EventType::WindowFocusGained;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        return EventType::WindowFocusLost;
    default:
        return EventType::Other;
    }
}

} // namespace

// Only notes the request; poll delivers it. A second call before that replaces the code, and one
// Quit comes out.
void SdlEventSource::postQuit(int32_t code) {
    m_quitPending = true;
    m_quitCode = code;
}

// Gives a finger the same small id from down to up. The first finger gets 1 and a second one 2; if
// the first lifts and touches again it gets 3. An unknown finger yields 0 unless create is set.
int32_t SdlEventSource::touchIdFor(int64_t device, int64_t finger, bool create) {
    auto key = std::make_pair(device, finger);
    auto found = m_fingers.find(key);
    if (found != m_fingers.end())
        return found->second;
    if (!create)
        return 0;
    int32_t id = m_nextTouchId;
    // Wraps to 1 and not 0, because 0 stands for no finger.
    m_nextTouchId = m_nextTouchId == INT32_MAX ? 1 : m_nextTouchId + 1;
    m_fingers[key] = id;
    return id;
}

bool SdlEventSource::poll(Event& event) {
    event = Event{};
    SDL_Event sdl;
    // While SDL's video part isn't running there is no queue to read, but a pending quit still
    // gets through.
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_PollEvent(&sdl)) {
        if (!m_quitPending)
            return false;
        m_quitPending = false;
        event.type = EventType::Quit;
        event.code = m_quitCode;
        return true;
    }
    switch (sdl.type) {
    case SDL_QUIT: // a signal or the session asking the program to end: treated as closing the window
        event.type = EventType::WindowClose;
        break;
    case SDL_WINDOWEVENT:
        event.type = windowEventType(sdl.window.event);
        // These are the new width and height for a size change; for other window events they are
        // passed on just as SDL filled them in.
        event.width = sdl.window.data1;
        event.height = sdl.window.data2;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        event.type = sdl.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
        // The scancode names the physical key, independent of the keyboard layout.
        event.code = sdl.key.keysym.scancode;
        event.repeat = sdl.key.repeat != 0;
        event.modifiers = modifiersFrom(sdl.key.keysym.mod);
        break;
    case SDL_TEXTINPUT:
        event.type = EventType::TextInput;
        // Lets the copy take SDL's whole text array without running past the event's own.
        static_assert(sizeof event.text >= sizeof sdl.text.text);
        std::memcpy(event.text, sdl.text.text, sizeof sdl.text.text);
        event.text[sizeof event.text - 1] = '\0';
        // SDL's text event has no modifiers of its own, so the current state is asked for.
        event.modifiers = modifiersFrom(static_cast<uint16_t>(SDL_GetModState()));
        break;
    case SDL_MOUSEMOTION:
        event.type = EventType::MouseMotion;
        event.x = static_cast<float>(sdl.motion.x);
        event.y = static_cast<float>(sdl.motion.y);
        event.fromTouch = sdl.motion.which == SDL_TOUCH_MOUSEID;
        // Motion events carry the full button state, so they also correct the remembered mask if a
        // press or release was missed.
        m_buttons = buttonsFrom(sdl.motion.state);
        event.buttons = m_buttons;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        event.type = sdl.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseButtonDown : EventType::MouseButtonUp;
        event.code = sdl.button.button;
        event.x = static_cast<float>(sdl.button.x);
        event.y = static_cast<float>(sdl.button.y);
        event.fromTouch = sdl.button.which == SDL_TOUCH_MOUSEID;
        // Buttons beyond X2 are still reported by code but have no bit in the mask.
        if (sdl.button.button >= MouseLeft && sdl.button.button <= MouseX2) {
            if (sdl.type == SDL_MOUSEBUTTONDOWN)
                m_buttons |= buttonBit(sdl.button.button);
            else
                m_buttons &= ~buttonBit(sdl.button.button);
        }
        event.buttons = m_buttons;
        break;
    case SDL_MOUSEWHEEL:
        event.type = EventType::MouseWheel;
        // With flipped scrolling SDL reports the opposite sign, so negating it gives one meaning
        // of up and down for both settings.
        event.wheelY =
            sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -sdl.wheel.preciseY : sdl.wheel.preciseY;
        event.fromTouch = sdl.wheel.which == SDL_TOUCH_MOUSEID;
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        bool down = sdl.type == SDL_FINGERDOWN;
        // Only a finger going down may create an id; motion and up must find an existing one.
        int32_t id = touchIdFor(sdl.tfinger.touchId, sdl.tfinger.fingerId, down);
        if (id == 0)
            break; // a finger that went down before the program saw it
        event.type = down ? EventType::FingerDown
                          : (sdl.type == SDL_FINGERUP ? EventType::FingerUp : EventType::FingerMotion);
        event.touchId = id;
        // SDL gives finger positions as fractions of the window, usually 0 to 1, whereas mouse
        // positions are in window coordinates.
        event.x = sdl.tfinger.x;
        event.y = sdl.tfinger.y;
        // Forgotten only after the id was copied into the event, so the up event still carries it.
        if (sdl.type == SDL_FINGERUP)
            m_fingers.erase(std::make_pair(sdl.tfinger.touchId, sdl.tfinger.fingerId));
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        event.type =
            sdl.type == SDL_CONTROLLERDEVICEADDED ? EventType::ControllerAdded : EventType::ControllerRemoved;
        // For an added controller SDL puts the device index here, for a removed one the instance
        // id, so the two numbers can't be compared directly.
        event.device = sdl.cdevice.which;
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        event.type = sdl.type == SDL_CONTROLLERBUTTONDOWN ? EventType::ControllerButtonDown
                                                          : EventType::ControllerButtonUp;
        event.device = sdl.cbutton.which;
        event.code = sdl.cbutton.button;
        break;
    default:
        break;
    }
    return true;
}

} // namespace platform
