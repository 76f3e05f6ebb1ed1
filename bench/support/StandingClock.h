#pragma once
// The clock a screen benchmark installs: it stands still, a second past zero, unless the benchmark
// moves it; one per program.
#include "platform/Clock.h"

namespace bench {

inline platform::FakeClock& standingClock() {
    static platform::FakeClock clock = [] {
        platform::FakeClock made;
        made.now = 1000000000u;
        return made;
    }();
    return clock;
}

} // namespace bench
