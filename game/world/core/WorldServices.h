#pragma once

#include <cstdint>
#include <functional>

class FrameRateMeter;
class TimeStopOverlay;

namespace q {
class GameObject;
}

// What the world asks of the subsystems above it. They install these at start-up; without them
// the time stop has no tint and freezes every dynamic object, the editor is in no mode and no
// frame rate has been measured.
struct WorldServices {
    // Makes the time stop's tint, not yet in the world (the level elements' toner).
    static inline std::function<TimeStopOverlay*()> makeTimeStopOverlay;
    // True for an object that keeps running while time stands still (the level logic's triggers
    // made with mode 1).
    static inline std::function<bool(const q::GameObject*)> runsDuringTimeStop;
    // The level editor's mode: 2 test play, 4 publish validation play.
    static inline std::function<int32_t()> editorMode;
    static inline FrameRateMeter* frameRateMeter = nullptr;

    static void clear() {
        makeTimeStopOverlay = nullptr;
        runsDuringTimeStop = nullptr;
        editorMode = nullptr;
        frameRateMeter = nullptr;
    }
};
