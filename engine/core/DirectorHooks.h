#pragma once

#include "engine/core/Point.h"

#include <functional>

namespace engine {

// The director's operations that the run loop, the window and the touches call. Whoever owns the
// director installs them; an empty hook does nothing, and an empty convertViewToGL leaves points as
// they are.
struct DirectorHooks {
    // Director::mainLoop: one frame.
    std::function<void()> mainLoop;
    // Director::end: the director shuts down at its next frame.
    std::function<void()> end;
    // Director::addScrollDelta: wheel movement (x, y) of a kind.
    std::function<void(float x, float y, int kind)> addScrollDelta;
    // Director::convertViewToGL: design points with y downward to GL coordinates.
    std::function<Point(const Point& point)> convertViewToGL;
};

DirectorHooks& directorHooks();

} // namespace engine
