#pragma once

#include <cstdint>

namespace platform {

// The monotonic clock that everything timed reads (frames, input repeats, tap
// counting, spinners). Tests install a fake one.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t nowNanoseconds() const = 0;
};

// The system's monotonic clock itself, whatever clock is installed.
uint64_t systemNanoseconds();

// Processor time (user and system) the calling thread has used since it began.
uint64_t threadCpuNanoseconds();
inline double threadCpuMilliseconds() {
    return static_cast<double>(threadCpuNanoseconds()) / 1.0e6;
}

// The installed clock; the system's monotonic clock unless a test set another.
Clock& clock();
// Installs a clock (not owned); null restores the system clock.
void setClock(Clock* clock);

inline uint64_t nowNanoseconds() {
    return clock().nowNanoseconds();
}

// A clock that only moves when told to.
class FakeClock : public Clock {
public:
    uint64_t nowNanoseconds() const override { return now; }
    void advanceMilliseconds(uint64_t ms) { now += ms * 1000000u; }
    void advanceNanoseconds(uint64_t ns) { now += ns; }

    uint64_t now = 0;
};

} // namespace platform
