#pragma once

#include "engine/core/input/InputEvent.h"

namespace engine {

// Receiver of keys, controller buttons and axes, the wheel and system keys. Every
// operation does nothing unless overridden. A registered delegate must also be an
// engine::Object, which the dispatcher keeps alive while it is registered.
class KeypadDelegate {
public:
    virtual ~KeypadDelegate();
    // code 1 is the back event
    virtual void onSystemKey(int code);
    // a keyboard usage code, or the code a key is bound to
    virtual void onKeyDown(int player, int keyCode);
    virtual void onKeyUp(int player, int keyCode);
    virtual void onButtonDown(int player, PadButton button);
    virtual void onButtonUp(int player, PadButton button);
    virtual void onAxisMoved(int player, int axis, float x, float y);
    // kind 0 is the mouse wheel
    virtual void onScroll(float x, float y, int kind);
};

} // namespace engine
