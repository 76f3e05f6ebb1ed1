/*
 * Turns elapsed signal-clock ticks into a number that travels between two ends along an easing
 * shape. computeValue derives the progress from startTick, delay and duration, folds it for
 * looping and ping-pong, and scales the result of curveEasing. The two ticks are the run state the
 * methods share: restartState sets both, setEnabled moves them so that time spent off does not
 * count, and update moves startTick on when a looping pass ends. update publishes before it looks
 * for a completed pass, so targets hold the new value when output 1 fires.
 */
#include "game/logic/ValueSourceCurve.h"

#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "services/bytes/ByteBuffer.h"

#include <cmath>

namespace q::SignalSystem {

namespace {

constexpr float kCurvePi = 3.14159265358979323846f;

float fsin(double x) {
    return static_cast<float>(std::sin(x));
}
float fsqrt(double x) {
    return static_cast<float>(std::sqrt(x));
}
float fpow2(double x) {
    return static_cast<float>(std::pow(2.0, x));
}

// A sine of period 0.3 under an envelope that grows to 1 at the end. The ends are returned as they
// are because the formula misses the start slightly: at x = 0 it gives about -0.0005.
float elasticIn(float x) {
    if (x == 0.0f || x == 1.0f) {
        return x;
    }
    const float y = x - 1.0f;
    return -(fsin((y - 0.075f) * kCurvePi * 2.0f / 0.3f) * fpow2(10.0f * y));
}

float elasticOut(float x) {
    if (x == 0.0f || x == 1.0f) {
        return x;
    }
    // The shift of 0.075 is a quarter period, so the sine starts at -1 and the sum at 0. At x = 1
    // the formula would leave about 1.0005, hence the early return above.
    return fsin((x - 0.075f) * kCurvePi * 2.0f / 0.3f) * fpow2(-10.0f * x) + 1.0f;
}

// Four parabolas of the same steepness that meet at height 1. The later three bottom out at 0.75,
// 0.9375 and 0.984375, so each rebound is a quarter as deep as the one before.
float bounceOut(float x) {
    const double d = x;
    if (d < 1.0 / 2.75) {
        return 7.5625f * x * x;
    }
    if (d < 2.0 / 2.75) {
        const float u = x - 0.54545456f;
        return 7.5625f * u * u + 0.75f;
    }
    if (d < 2.5 / 2.75) {
        const float u = x - 0.8181818f;
        return 7.5625f * u * u + 0.9375f;
    }
    const float u = x - 0.95454544f;
    return 7.5625f * u * u + 0.984375f;
}

float bounceIn(float x) {
    return 1.0f - bounceOut(1.0f - x);
}

} // namespace

// The two-part kinds scale each half to 0.5 so that the pieces meet at p = 0.5. The circular kinds
// 6 to 9 take square roots that turn into NaN for p above 1, so callers must keep p within 0 to 1.
float curveEasing(int32_t kind, float p) {
    switch (kind) {
    case 1:
        // The sine is shifted back a quarter turn to start at its lowest point: p = 0.25 gives
        // 0.5, p = 0.5 gives 1 and p = 1 is back at 0.
        return (fsin(2.0f * kCurvePi * p - kCurvePi / 2.0f) + 1.0f) / 2.0f;
    case 2:
        return p * p;
    case 3:
        return (2.0f - p) * p;
    case 4:
        return p < 0.5f ? 2.0f * p * p : 2.0f * p * (2.0f - p) - 1.0f;
    case 5:
        if (p < 0.5f) {
            return (2.0f - 2.0f * p) * 2.0f * p / 2.0f;
        } else {
            const float u = 2.0f * p - 1.0f;
            return u * u / 2.0f + 0.5f;
        }
    case 6:
        return 1.0f - fsqrt(1.0f - p * p);
    case 7:
        return fsqrt(1.0f - (p - 1.0f) * (p - 1.0f));
    case 8: {
        const float t = 2.0f * p;
        if (t < 1.0f) {
            return (fsqrt(1.0f - t * t) - 1.0f) * -0.5f;
        }
        return (fsqrt(1.0f - (t - 2.0f) * (t - 2.0f)) + 1.0f) * 0.5f;
    }
    case 9: {
        const float u = 2.0f * p - 1.0f;
        if (p < 0.5f) {
            return fsqrt(1.0f - u * u) * 0.5f;
        }
        return (1.0f - fsqrt(1.0f - u * u)) * 0.5f + 0.5f;
    }
    case 10:
        return p * p * p * p;
    case 11: {
        const float u = p - 1.0f;
        return 1.0f - u * u * u * u;
    }
    case 12: {
        if (p < 0.5f) {
            return 8.0f * p * p * p * p;
        }
        const float u = p - 1.0f;
        return 1.0f - 8.0f * u * u * u * u;
    }
    case 13: {
        const float u = 2.0f * p - 1.0f;
        const float u4 = u * u * u * u;
        return p < 0.5f ? (1.0f - u4) * 0.5f : u4 * 0.5f + 0.5f;
    }
    case 14:
        return bounceIn(p);
    case 15:
        return bounceOut(p);
    case 16:
        return p < 0.5f ? (1.0f - bounceOut(1.0f - 2.0f * p)) * 0.5f
                        : bounceOut(2.0f * p - 1.0f) * 0.5f + 0.5f;
    case 17:
        return p < 0.5f ? bounceOut(2.0f * p) * 0.5f : bounceIn(2.0f * p - 1.0f) * 0.5f + 0.5f;
    case 18:
        return elasticIn(p);
    case 19:
        return elasticOut(p);
    case 20: {
        if (p == 0.0f || p == 1.0f) {
            return p;
        }
        const float u = 2.0f * p - 1.0f;
        const float a = (u - 0.075f) * kCurvePi * 2.0f / 0.3f;
        if (u < 0.0f) {
            return fsin(a) * fpow2(10.0f * u) * -0.5f;
        }
        return fsin(a) * fpow2(-10.0f * u) * 0.5f + 1.0f;
    }
    case 21:
        return p < 0.5f ? elasticOut(2.0f * p) * 0.5f : elasticIn(2.0f * p - 1.0f) * 0.5f + 0.5f;
    case 22:
        // Kinds 22 to 24 overshoot the range: here p = 0.4 gives about -0.1, so a curve from 10 to
        // 20 dips to about 9 first.
        return p * p * (2.70158f * p - 1.70158f);
    case 23: {
        const float u = p - 1.0f;
        return u * u * (2.70158f * u + 1.70158f) + 1.0f;
    }
    case 24: {
        const float t = 2.0f * p;
        if (t < 1.0f) {
            return t * t * (3.5949094f * t - 2.5949094f) * 0.5f;
        }
        const float w = t - 2.0f;
        return w * w * (3.5949094f * w + 2.5949094f) * 0.5f + 1.0f;
    }
    case 25: {
        const float u = 2.0f * p - 1.0f;
        if (p < 0.5f) {
            return ((2.70158f * u + 1.70158f) * u * u + 1.0f) * 0.5f;
        }
        return (2.70158f * u - 1.70158f) * u * u * 0.5f + 0.5f;
    }
    case 26:
        return p < 0.5f ? 0.0f : 1.0f;
    default:
        return p;
    }
}

ValueSourceCurve::ValueSourceCurve() : ValueSource(0) {
    loadDefaults();
}

// The numbers are the property ids whose handlers write the same fields. The run ticks are left
// alone, and the duration is raised to 1 because computeValue and update divide by it.
void ValueSourceCurve::loadDefaults() {
    easing = defaultInt(13);
    from = propertyDefaultValue(14);
    to = propertyDefaultValue(15);
    duration = std::max(1, defaultInt(16));
    loop = defaultFlag(17);
    delay = defaultInt(29);
    phaseShift = defaultFlag(209);
    pingPong = defaultFlag(18);
    rewindOnStop = false;
}

int32_t ValueSourceCurve::outputPropertyId(int32_t slot) const {
    switch (slot) {
    case 0:
        return 20;
    case 1:
        return 19;
    default:
        return NoProperty;
    }
}

GameObject* ValueSourceCurve::clone() const {
    auto* copy = new ValueSourceCurve();
    copy->easing = easing;
    copy->from = from;
    copy->to = to;
    // The run ticks are copied too, so the copy stands at the same point of its pass as the
    // original.
    copy->startTick = startTick;
    copy->pauseTick = pauseTick;
    copy->duration = duration;
    copy->loop = loop;
    copy->delay = delay;
    copy->phaseShift = phaseShift;
    copy->pingPong = pingPong;
    copy->rewindOnStop = rewindOnStop;
    copyBaseInto(*copy);
    return copy;
}

void ValueSourceCurve::computeValue() {
    // While off, the clock is read as frozen at pauseTick, so the value holds. The 64-bit type
    // keeps the subtractions below from overflowing.
    const int64_t now = enabled ? runningTick(world()) : pauseTick;
    const int64_t t = now - startTick - delay;
    float p = static_cast<float>(t) / static_cast<float>(duration);
    if (p < 0.0f) {
        // With phaseShift the delay becomes a head start within the pass: delay 30 and duration
        // 120 give -0.25 at the start, which becomes 0.75. Without it the curve waits at its
        // beginning.
        p = phaseShift ? p + 1.0f : 0.0f;
    }
    if (loop) {
        p = p - std::trunc(p);
    } else {
        float cap = 1.0f;
        if (phaseShift && t > 0) {
            // A shifted single pass ends where it began, after one full duration. In the same
            // example it runs from 0.75 to the end, wraps to 0 at t = 0 and stops at 0.75, when t
            // is 90.
            cap = 1.0f - std::fmod(static_cast<float>(delay) / static_cast<float>(duration), 1.0f);
        }
        if (!(p > 0.0f)) {
            p = 0.0f;
        }
        if (!(cap > p)) {
            p = cap;
        }
    }
    if (pingPong) {
        // There and back share one duration, so each way takes half of it: 0.25 and 0.75 both
        // become 0.5.
        p = p < 0.5f ? 2.0f * p : 2.0f - 2.0f * p;
    }
    value = from + (to - from) * curveEasing(easing, p);
}

void ValueSourceCurve::update() {
    publishValue();
    if (!enabled) {
        return;
    }
    const int64_t now = runningTick(world());
    const int64_t elapsed = now - delay - startTick;
    // A pass ends only on an exact multiple of the duration; the check for 0 keeps the start
    // itself from counting as an end.
    if (elapsed <= 0 || elapsed % duration != 0) {
        return;
    }
    if (loop) {
        // The delay is subtracted so that it is not waited for again. With start 100, delay 30 and
        // duration 120 the pass ends at tick 250; the start becomes 220 and the next pass ends at
        // 370.
        startTick = static_cast<int32_t>(now - delay);
        send(1, 0);
    } else if (elapsed / duration <= 1) {
        // Without looping, later multiples of the duration pass silently.
        send(1, 0);
    }
}

void ValueSourceCurve::setEnabled(bool flag) {
    if (flag == enabled) {
        return;
    }
    const int32_t now = runningTick(world());
    if (flag) {
        // Moves the start by the length of the pause: started at 100, stopped at 160 and resumed
        // at 200, it becomes 140, and 60 ticks have still elapsed.
        startTick = static_cast<int32_t>(int64_t{now} + startTick - pauseTick);
        enabled = true;
    } else if (rewindOnStop) {
        // Equal ticks mean no time has elapsed, so switching on again begins a new pass, delay
        // included.
        startTick = pauseTick = now;
        enabled = false;
    } else {
        pauseTick = now;
        enabled = false;
    }
    publishValue();
}

// Both ticks are set so that a curve that is switched off also shows its beginning. A checkpoint
// restart is treated like any other.
void ValueSourceCurve::restartState(bool) {
    startTick = pauseTick = runningTick(world());
}

// The order must match readKindFields. The run ticks are not written.
int32_t ValueSourceCurve::writeKindFields(ByteBuffer& buffer, const SaveMap&) const {
    buffer.appendByte(static_cast<uint8_t>(easing));
    buffer.appendFloat(from);
    buffer.appendFloat(to);
    buffer.appendInt(duration);
    buffer.appendInt(delay);
    buffer.appendByte(phaseShift ? 1 : 0);
    buffer.appendByte(loop ? 1 : 0);
    buffer.appendByte(pingPong ? 1 : 0);
    buffer.appendByte(rewindOnStop ? 1 : 0);
    return 0;
}

int32_t ValueSourceCurve::readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable&) {
    phaseShift = false;
    if (version < 24) {
        return 1;
    }
    if (version < 26) {
        readOldPosition(buffer);
    }
    easing = buffer.readByte();
    from = CheckedRead::value(buffer);
    to = CheckedRead::value(buffer);
    // A pass shorter than one tick would divide by zero at its end: it takes one tick.
    duration = std::max(1, CheckedRead::tickOffset(buffer));
    delay = CheckedRead::tickOffset(buffer);
    phaseShift = buffer.readByte() != 0;
    loop = buffer.readByte() != 0;
    pingPong = buffer.readByte() != 0;
    rewindOnStop = buffer.readByte() != 0;
    return 0;
}

} // namespace q::SignalSystem
