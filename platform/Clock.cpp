/*
 * Reads the kernel's monotonic and per-thread CPU clocks as nanosecond counts, and holds the
 * process-wide pointer through which clock() reaches the installed clock.
 */
#include "platform/Clock.h"

#include <time.h>

namespace platform {

uint64_t systemNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds are widened to 64 bits before the multiplication: 2 s and 5 ns give 2000000005.
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t threadCpuNanoseconds() {
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0)
        return 0;
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

namespace {
class SystemClock : public Clock {
public:
    uint64_t nowNanoseconds() const override { return systemNanoseconds(); }
};

SystemClock g_systemClock;
Clock* g_clock = &g_systemClock;
} // namespace

Clock& clock() {
    return *g_clock;
}

void setClock(Clock* clock) {
    g_clock = clock ? clock : &g_systemClock;
}

} // namespace platform
