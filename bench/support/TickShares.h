#pragma once
// What the tick benchmarks make of their clock spans: the tick's time and its Box2D step's, with the
// clock's own readings taken out of both and the contact callbacks' time moved from the step to the
// tick.
//
// A reading costs `readCost`; the instant it gives falls about halfway through it. So a span between
// two readings holds half of each, one reading in all, and a span around a reading holds it whole:
// - a tick's span: its own two readings' halves, the step clock's two readings whole and, with the
//   callbacks timed, both readings of each callback whole;
// - the step's span: its two readings' halves and each timed callback whole, its two readings with it;
// - a callback's span: its two readings' halves.
namespace bench {

// The sums of the spans over a run, in nanoseconds, and how many there were.
struct TickSpans {
    double ticking = 0.0;
    double ticks = 0.0;
    // The step clock's spans; none when the step was not timed.
    bool stepTimed = false;
    double stepped = 0.0;
    // The callbacks' spans; none when they were not timed (they then count as the step's).
    bool callbacksTimed = false;
    double callbacksSpent = 0.0;
    double calls = 0.0;
};

// The same with the readings taken out: the whole ticks, their Box2D steps without the callbacks,
// and the callbacks.
struct TickShares {
    double tick = 0.0;
    double step = 0.0;
    double callbacks = 0.0;
};

inline TickShares tickShares(const TickSpans& spans, double readCost) {
    TickShares shares;
    shares.tick = spans.ticking - readCost * spans.ticks;
    if (!spans.stepTimed) {
        return shares;
    }
    shares.tick -= 2.0 * readCost * spans.ticks;
    shares.step = spans.stepped - readCost * spans.ticks;
    if (spans.callbacksTimed) {
        shares.callbacks = spans.callbacksSpent - readCost * spans.calls;
        shares.tick -= 2.0 * readCost * spans.calls;
        shares.step -= shares.callbacks + 2.0 * readCost * spans.calls;
    }
    return shares;
}

} // namespace bench
