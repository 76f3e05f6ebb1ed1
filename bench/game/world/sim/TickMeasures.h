#pragma once
// The measures of the tick benchmarks: a tick run once per iteration with its allocations (operator
// new, and malloc, calloc and realloc with it) and, through the world's step clock, the time of the
// Box2D step inside that same tick. The world's contact callbacks run inside the step but are the
// game's work: a listener put between Box2D and the world's own times them, and their time counts as
// the tick's, not the step's. The ratio of the two is what the game's tick adds on top of the physics,
// for the very bodies, joints and contacts the world steps.
//
// Inside a tick the spans are read on the monotonic clock, as the program's world reads its own: about
// 30 ns a reading, without entering the kernel. The thread's CPU clock is a system call, over a
// microsecond a reading on some machines, and the code after each such call runs slower for a while
// (caches, branch history): of the four readings a tick holds, three fall before work of the tick and
// one before the step, so the tick's share came out about two hundredths too high even with the
// readings' own cost taken out. The CPU clock still watches the runs as a whole, every 256 ticks: the
// share of the time the thread was not running ("off_cpu") tells a run that a loaded machine kept
// waiting, whose spans then hold those waits.
#include "bench/support/CpuTime.h"
#include "bench/support/TickShares.h"
#include "platform/Clock.h"
#include "tools/common/AllocationCounter.h"

#include <box2d/box2d.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

namespace bench {

// The world reads its step clock just before and just after its Box2D step; this clock adds up the
// time between each such pair of readings.
class StepTimingClock : public platform::Clock {
public:
    uint64_t nowNanoseconds() const override {
        const uint64_t now = platform::systemNanoseconds();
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

// Stands between Box2D and the world's contact listener while it lives: hands every report on and adds
// up the time the world's callbacks take, and how many there were.
class TimedContactListener : public b2ContactListener {
public:
    TimedContactListener(b2World& physics, b2ContactListener* game) : m_physics(physics), m_game(game) {
        physics.SetContactListener(this);
    }
    ~TimedContactListener() override { m_physics.SetContactListener(m_game); }
    TimedContactListener(const TimedContactListener&) = delete;
    TimedContactListener& operator=(const TimedContactListener&) = delete;

    void BeginContact(b2Contact* contact) override {
        const uint64_t start = platform::systemNanoseconds();
        m_game->BeginContact(contact);
        add(start);
    }
    void EndContact(b2Contact* contact) override {
        const uint64_t start = platform::systemNanoseconds();
        m_game->EndContact(contact);
        add(start);
    }
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override {
        const uint64_t start = platform::systemNanoseconds();
        m_game->PreSolve(contact, oldManifold);
        add(start);
    }
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override {
        const uint64_t start = platform::systemNanoseconds();
        m_game->PostSolve(contact, impulse);
        add(start);
    }
    uint64_t spent() const { return m_spent; }
    uint64_t calls() const { return m_calls; }

private:
    void add(uint64_t start) {
        m_spent += platform::systemNanoseconds() - start;
        ++m_calls;
    }
    b2World& m_physics;
    b2ContactListener* m_game;
    uint64_t m_spent = 0;
    uint64_t m_calls = 0;
};

// The calls of the malloc family so far, where the program counts them (0 elsewhere).
inline long mallocCallsSoFar() {
    return tools::countsMallocCalls() ? tools::mallocCalls() : 0;
}

// The time one reading of the monotonic clock takes: the average of a batch of reads.
inline double clockReadNanoseconds(int reads = 2000) {
    const uint64_t start = platform::systemNanoseconds();
    for (int i = 0; i < reads; ++i) {
        benchmark::DoNotOptimize(platform::systemNanoseconds());
    }
    return static_cast<double>(platform::systemNanoseconds() - start) / (reads + 1);
}

// Runs `tick` once per benchmark iteration and reports the allocations per tick: "new/tick", the calls
// of operator new, "malloc/tick", those of malloc, calloc and realloc, and "allocs/tick", the larger
// of the two (operator new takes its memory from malloc, but an optimised build may call the C
// library's malloc for it past the counting one, so neither count holds the other for sure). Given the
// world's step clock, also the time of the whole ticks against that of their Box2D steps ("tick/step") and
// the step's time per tick; given the timed contact listener too, the contact callbacks' time is taken out of
// the step and left in the tick ("contacts_us", and "calls/tick" of them).
//
// The readings of the clock are taken out of all (see TickShares.h). What a reading costs drifts with
// the machine's load, so it is measured again every 256 ticks, between ticks, and the average taken.
template <typename Tick>
void runTicks(benchmark::State& state, Tick&& tick, const StepTimingClock* stepClock = nullptr,
              const TimedContactListener* contacts = nullptr) {
    double readCosts = 0.0;
    int readBatches = 0;
    long ticks = 0;
    const long mallocBefore = mallocCallsSoFar();
    const long newBefore = tools::heapAllocations();
    const uint64_t steppedBefore = stepClock ? stepClock->stepped() : 0;
    const uint64_t spentBefore = contacts ? contacts->spent() : 0;
    const uint64_t callsBefore = contacts ? contacts->calls() : 0;
    uint64_t ticking = 0;
    // The batches of ticks between the pauses, on both clocks.
    uint64_t batchesCpu = 0;
    uint64_t batchesWall = 0;
    uint64_t batchCpu = 0;
    uint64_t batchWall = 0;
    auto endBatch = [&] {
        if (ticks > 0) {
            batchesCpu += threadCpuNanoseconds() - batchCpu;
            batchesWall += platform::systemNanoseconds() - batchWall;
        }
    };
    for (auto _ : state) {
        if (ticks % 256 == 0) {
            endBatch();
            state.PauseTiming();
            readCosts += clockReadNanoseconds(ticks == 0 ? 2000 : 200);
            ++readBatches;
            state.ResumeTiming();
            batchWall = platform::systemNanoseconds();
            batchCpu = threadCpuNanoseconds();
        }
        const uint64_t start = platform::systemNanoseconds();
        tick();
        ticking += platform::systemNanoseconds() - start;
        ++ticks;
    }
    endBatch();
    const double readCost = readBatches > 0 ? readCosts / readBatches : clockReadNanoseconds();
    const double count = static_cast<double>(ticks > 0 ? ticks : 1);
    const auto newCalls = static_cast<double>(tools::heapAllocations() - newBefore);
    const auto mallocCalls = static_cast<double>(mallocCallsSoFar() - mallocBefore);
    state.counters["new/tick"] = newCalls / count;
    state.counters["malloc/tick"] = mallocCalls / count;
    state.counters["allocs/tick"] = std::max(newCalls, mallocCalls) / count;
    TickSpans spans;
    spans.ticking = static_cast<double>(ticking);
    spans.ticks = count;
    if (stepClock) {
        spans.stepTimed = true;
        spans.stepped = static_cast<double>(stepClock->stepped() - steppedBefore);
    }
    if (stepClock && contacts) {
        spans.callbacksTimed = true;
        spans.callbacksSpent = static_cast<double>(contacts->spent() - spentBefore);
        spans.calls = static_cast<double>(contacts->calls() - callsBefore);
    }
    const TickShares shares = tickShares(spans, readCost);
    const double ticked = shares.tick;
    if (stepClock) {
        const double stepped = shares.step;
        if (contacts) {
            state.counters["contacts_us"] = shares.callbacks / 1.0e3 / count;
            state.counters["calls/tick"] = spans.calls / count;
        }
        state.counters["step_us"] = stepped / 1.0e3 / count;
        state.counters["tick/step"] = stepped > 0.0 ? ticked / stepped : 0.0;
    }
    state.counters["tick_us"] = ticked / 1.0e3 / count;
    state.counters["clock_read_ns"] = readCost;
    state.counters["off_cpu"] =
        batchesWall > 0
            ? std::max(0.0, 1.0 - static_cast<double>(batchesCpu) / static_cast<double>(batchesWall))
            : 0.0;
}

} // namespace bench
