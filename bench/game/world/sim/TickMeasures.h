#pragma once
// The measures of the tick benchmarks: a tick run once per iteration with its heap allocations and,
// through the world's step clock, the time of the Box2D step inside that same tick. The ratio of the
// two is what the game's tick adds on top of the physics, for the very bodies, joints and contacts the
// world steps.
#include "bench/support/CpuTime.h"
#include "platform/Clock.h"
#include "tools/common/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace bench {

// The world reads its step clock just before and just after its Box2D step; this clock reads the
// thread's CPU time and adds up the time between each such pair of readings.
class StepTimingClock : public platform::Clock {
public:
    uint64_t nowNanoseconds() const override {
        const uint64_t now = threadCpuNanoseconds();
        if (m_open) {
            m_stepped += now - m_openedAt;
        } else {
            m_openedAt = now;
        }
        m_open = !m_open;
        return now;
    }
    uint64_t stepped() const { return m_stepped; }

private:
    mutable bool m_open = false;
    mutable uint64_t m_openedAt = 0;
    mutable uint64_t m_stepped = 0;
};

// Runs `tick` once per benchmark iteration and reports the heap allocations per tick. Given the
// world's step clock, also the CPU time of the whole ticks against that of their Box2D steps
// ("tick/step") and the step's time per tick.
template <typename Tick>
void runTicks(benchmark::State& state, Tick&& tick, const StepTimingClock* stepClock = nullptr) {
    long ticks = 0;
    const long before = tools::heapAllocations();
    const uint64_t steppedBefore = stepClock ? stepClock->stepped() : 0;
    uint64_t ticking = 0;
    for (auto _ : state) {
        const uint64_t start = threadCpuNanoseconds();
        tick();
        ticking += threadCpuNanoseconds() - start;
        ++ticks;
    }
    const double count = static_cast<double>(ticks > 0 ? ticks : 1);
    state.counters["allocs/tick"] = static_cast<double>(tools::heapAllocations() - before) / count;
    if (stepClock) {
        const auto stepped = static_cast<double>(stepClock->stepped() - steppedBefore);
        state.counters["step_us"] = stepped / 1.0e3 / count;
        state.counters["tick/step"] = stepped > 0.0 ? static_cast<double>(ticking) / stepped : 0.0;
    }
}

} // namespace bench
