#pragma once

#include "engine/core/math/Rect.h"

namespace engine {

// What an on-screen keyboard notification tells a text-input delegate: where the keyboard is before
// and after its move (in pixels) and how long the move takes, in seconds.
struct KeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f;
};

} // namespace engine
