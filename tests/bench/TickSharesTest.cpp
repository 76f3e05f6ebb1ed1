#include "bench/support/TickShares.h"

#include <gtest/gtest.h>

namespace {

// A run whose parts are known: each tick spends `game` in the game outside the step, `box2d` in
// Box2D's step and `callback` in each of its `callsPerTick` callbacks. The spans are laid out as the
// clock would give them, each reading costing `read` with its instant halfway through it.
struct KnownRun {
    const char* name;
    double game;
    double box2d;
    double callback;
    double callsPerTick;
    double read;
};

bench::TickSpans spansOf(const KnownRun& run, double ticks, bool callbacksTimed) {
    const double calls = run.callsPerTick * ticks;
    const double callbacks = run.callback * calls;
    const double callbackReads = callbacksTimed ? 2.0 * run.read * calls : 0.0;
    bench::TickSpans spans;
    spans.ticks = ticks;
    spans.stepTimed = true;
    spans.ticking = ticks * (run.game + run.box2d + run.read + 2.0 * run.read) + callbacks + callbackReads;
    spans.stepped = ticks * (run.box2d + run.read) + callbacks + callbackReads;
    spans.callbacksTimed = callbacksTimed;
    if (callbacksTimed) {
        spans.calls = calls;
        spans.callbacksSpent = callbacks + run.read * calls;
    }
    return spans;
}

// Whatever the readings cost and however many callbacks there are, the shares come out as the work
// was: the callbacks in the tick and out of the step, no reading in either.
TEST(TickShares, ReadingsAreTakenOutAndTheCallbacksCountAsTheTicks) {
    const KnownRun runs[] = {
        {"free readings", 8000.0, 80000.0, 20.0, 113.0, 0.0},
        {"costly readings, many callbacks", 8000.0, 80000.0, 20.0, 113.0, 26.5},
        {"costly readings, no callbacks", 8000.0, 80000.0, 20.0, 0.0, 26.5},
        {"callbacks cheaper than a reading", 500.0, 2000.0, 5.0, 40.0, 30.0},
    };
    constexpr double kTicks = 1000.0;
    for (const KnownRun& run : runs) {
        SCOPED_TRACE(run.name);
        const double callbacks = run.callback * run.callsPerTick * kTicks;
        const bench::TickShares timed = bench::tickShares(spansOf(run, kTicks, true), run.read);
        EXPECT_NEAR(timed.step, run.box2d * kTicks, 1e-6);
        EXPECT_NEAR(timed.callbacks, callbacks, 1e-6);
        EXPECT_NEAR(timed.tick, (run.game + run.box2d) * kTicks + callbacks, 1e-6);
        // Untimed, the callbacks stay in the step, and the tick is the same.
        const bench::TickShares untimed = bench::tickShares(spansOf(run, kTicks, false), run.read);
        EXPECT_NEAR(untimed.step, run.box2d * kTicks + callbacks, 1e-6);
        EXPECT_NEAR(untimed.tick, timed.tick, 1e-6);
    }
}

} // namespace
