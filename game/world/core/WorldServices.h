#pragma once

#include <cstdint>
#include <functional>

class TimeStopOverlay;

namespace q {
class GameObject;
}

// What the world asks of the subsystems above it. They install these at start-up; without them
// the time stop has no tint and freezes every dynamic object.
struct WorldServices {
    // Makes the time stop's tint, not yet in the world (the level elements' toner).
    static inline std::function<TimeStopOverlay*()> makeTimeStopOverlay;
    // True for an object that keeps running while time stands still (the level logic's triggers
    // made with mode 1).
    static inline std::function<bool(const q::GameObject*)> runsDuringTimeStop;

    static void clear() {
        makeTimeStopOverlay = nullptr;
        runsDuringTimeStop = nullptr;
    }
};
