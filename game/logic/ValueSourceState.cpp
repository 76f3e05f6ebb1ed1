/*
 * Produces values that depend on what happened before: a repeatable random draw, a variable that
 * can glide to its target, and a delayed copy of another source. Each keeps its own progress
 * between calls (`drawCount`, `lastStepTick`, `history`), and a restart must reset that progress
 * together with the value, or the next run would begin from the previous one's state. The random
 * source and the variable take their time from runningTick, the delay from the world's tick. Field
 * order in each write method must match its read method.
 */
#include "game/logic/ValueSourceState.h"

#include "engine/core/runtime/TimeValue.h"
#include "game/logic/ConnectionLines.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/World.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace q::SignalSystem {

namespace {

constexpr int32_t kDelayInputProperty = 344;

int32_t worldTick(const World* world) {
    return world ? world->m_tick : 0;
}

} // namespace

// The generator's initial seed does not affect the draws, because computeValue seeds it again
// before each one.
ValueSourceRandom::ValueSourceRandom()
    : ValueSource(1), SignalReceiver(this, this), generator(static_cast<uint32_t>(-1)) {
    loadDefaults();
}

int32_t ValueSourceRandom::defaultSeed() {
    engine::TimeValue now;
    engine::getTimeOfDay(&now);
    // In 64 bits: seconds × 1000 leaves 32 bits after some 24 days of a counter.
    const double milliseconds =
        static_cast<double>(now.seconds) * 1000.0 + static_cast<double>(now.microseconds / 1000);
    const int64_t whole =
        milliseconds >= 0.0 && milliseconds < 9.0e18 ? static_cast<int64_t>(milliseconds) : 0;
    const int64_t modulus = truncatedInt(propertyMaxValue(23));
    // Without a usable largest seed the milliseconds are kept within 31 bits.
    return static_cast<int32_t>(whole % (modulus >= 1 ? modulus : int64_t{0x7FFFFFFF}));
}

void ValueSourceRandom::loadDefaults() {
    seed = defaultSeed();
    maximum = propertyDefaultValue(23);
    minimum = propertyDefaultValue(22);
    onSignal = defaultFlag(24);
    interval = std::max(1, defaultInt(25));
}

GameObject* ValueSourceRandom::clone() const {
    auto* copy = new ValueSourceRandom();
    copy->seed = seed;
    copy->maximum = maximum;
    copy->minimum = minimum;
    copy->onSignal = onSignal;
    copy->interval = interval;
    // The copy continues at the same place in the sequence instead of starting over.
    copy->drawCount = drawCount;
    copyBaseInto(*copy);
    return copy;
}

void ValueSourceRandom::update() {
    // The count advances on each of these calls, including those between two intervals, so in this
    // mode the seed of a draw follows the number of updates, not the number of earlier draws.
    if (!onSignal) {
        ++drawCount;
        publishValue();
    }
}

uint8_t ValueSourceRandom::receive() {
    // A changed draw sends on output 0 as every publish does, and the signal goes on through
    // output 0 by the mask as well: two signals. A loop back to the source doubles its work on every
    // round, which the bound on a tick's deliveries ends.
    if (onSignal) {
        ++drawCount;
        publishValue();
    }
    // Returned in both modes: without onSignal the signal passes through and draws nothing.
    return 1;
}

void ValueSourceRandom::computeValue() {
    if (!enabled) {
        return;
    }
    // Added as unsigned numbers, where overflow wraps in a defined way. With seed 100 and a count
    // of 3 the generator starts from 103, whatever was drawn before.
    generator.seed(static_cast<uint32_t>(seed) + static_cast<uint32_t>(drawCount));
    if (!onSignal) {
        // A reversed range has nothing to draw from, so the value is pinned to `minimum` without
        // waiting for the interval.
        if (minimum > maximum) {
            value = minimum;
            return;
        }
        // With interval 10 a new number is drawn at ticks 0, 10, 20 and so on; in between the old
        // value stays. The remainder needs `interval` to be at least 1.
        if (runningTick(world()) % interval != 0) {
            return;
        }
    }
    // For a range of 5 to 8 this asks for a number of extent 3 and shifts it by 5.
    value = generator.nextFloat(maximum - minimum) + minimum;
}

void ValueSourceRandom::restartState(bool) {
    // Going back to zero makes the same sequence of seeds come round again, after a checkpoint
    // restart as after a full one.
    drawCount = 0;
    value = 0.0f;
}

int32_t ValueSourceRandom::writeKindFields(ByteBuffer& buffer, const SaveMap&) const {
    buffer.appendInt(seed);
    buffer.appendFloat(maximum);
    buffer.appendFloat(minimum);
    buffer.appendByte(onSignal ? 1 : 0);
    buffer.appendInt(interval);
    return 0;
}

int32_t ValueSourceRandom::readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable&) {
    if (version < 26) {
        readOldPosition(buffer);
    }
    seed = buffer.readInt();
    maximum = CheckedRead::value(buffer);
    minimum = CheckedRead::value(buffer);
    onSignal = buffer.readByte() != 0;
    // No draw interval is shorter than one tick (0 would divide by zero).
    interval = std::max(1, CheckedRead::tickOffset(buffer));
    return 0;
}

ValueSourceVariable::ValueSourceVariable() : ValueSource(2) {
    loadDefaults();
}

void ValueSourceVariable::loadDefaults() {
    smoothing = defaultFlag(32);
    smoothingMode = defaultInt(33);
    factor = propertyDefaultValue(34);
    step = propertyDefaultValue(35);
    maxStep = propertyDefaultValue(36);
    target = propertyDefaultValue(31);
    resetAtCheckpoint = defaultFlag(251);
}

GameObject* ValueSourceVariable::clone() const {
    auto* copy = new ValueSourceVariable();
    copy->smoothing = smoothing;
    copy->smoothingMode = smoothingMode;
    copy->factor = factor;
    copy->step = step;
    copy->maxStep = maxStep;
    copy->startValue = startValue;
    copy->target = target;
    copy->resetAtCheckpoint = resetAtCheckpoint;
    copyBaseInto(*copy);
    return copy;
}

void ValueSourceVariable::resetAtRestart(bool checkpointRestart) {
    // Returning here keeps the target, the value and any glide in progress across the checkpoint.
    if (checkpointRestart && !resetAtCheckpoint) {
        return;
    }
    // Target and value are set together; with only the value reset, smoothing would pull it back
    // towards the old target.
    target = value = startValue;
    lastStepTick = -1;
    computeValue();
    pushToTargets();
    // computeValue may just have marked this tick as done. Clearing the mark again lets a target
    // set later in the same tick still make its step.
    lastStepTick = -1;
    refreshLabel();
}

void ValueSourceVariable::computeValue() {
    if (!smoothing) {
        value = target;
        return;
    }
    const int32_t now = runningTick(world());
    // computeValue may run several times in one tick; without this check each call would move the
    // value a further step.
    if (lastStepTick == now) {
        return;
    }
    if (smoothingMode == 0) {
        // `d` works out as factor × (target - value), and its size is then capped. From 0 towards
        // 10 with factor 0.5 and maxStep 2, `d` is 5 but the value moves only to 2.
        const float d = ((1.0f - factor) * value + factor * target) - value;
        const float m = maxStep > std::fabs(d) ? std::fabs(d) : maxStep;
        value = value + (d >= 0.0f ? 1.0f : -1.0f) * m;
    } else if (smoothingMode == 1) {
        // The step is clipped at the target so that it cannot overshoot and swing around it: from
        // 0 towards 10 by 3 the value runs 3, 6, 9, 10.
        if (target > value) {
            const float n = value + step;
            value = target > n ? n : target;
        } else {
            const float n = value - step;
            value = n > target ? n : target;
        }
    } else {
        value = target;
    }
    lastStepTick = now;
}

int32_t ValueSourceVariable::writeKindFields(ByteBuffer& buffer, const SaveMap&) const {
    buffer.appendFloat(target);
    buffer.appendByte(smoothing ? 1 : 0);
    buffer.appendFloat(factor);
    buffer.appendFloat(step);
    buffer.appendFloat(maxStep);
    buffer.appendByte(resetAtCheckpoint ? 1 : 0);
    buffer.appendByte(static_cast<uint8_t>(smoothingMode));
    return 0;
}

int32_t ValueSourceVariable::readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable&) {
    if (version < 26) {
        readOldPosition(buffer);
    }
    target = CheckedRead::value(buffer);
    smoothing = buffer.readByte() != 0;
    factor = CheckedRead::value(buffer);
    step = CheckedRead::value(buffer);
    maxStep = CheckedRead::value(buffer);
    // Older records lack this byte; reading it anyway would take the smoothing mode in its place.
    // The setting then keeps what it had, which is the default on a new object.
    if (version >= 27) {
        resetAtCheckpoint = buffer.readByte() != 0;
    }
    smoothingMode = buffer.readByte();
    return 0;
}

ValueSourceDelay::ValueSourceDelay() : ValueSource(7) {
    loadDefaults();
}

void ValueSourceDelay::loadDefaults() {
    delayTicks = defaultInt(345);
}

GameObject* ValueSourceDelay::clone() const {
    auto* copy = new ValueSourceDelay();
    copy->delayTicks = delayTicks;
    copy->setDelayInput(delayInput);
    copyBaseInto(*copy);
    return copy;
}

void ValueSourceDelay::setDelayInput(ValueSource* input) {
    // Uses the old input before the pointer is overwritten, since the line is identified by both
    // of its ends.
    if (delayInput) {
        ConnectionLines::removeLine(this, delayInput, kDelayInputProperty);
    }
    delayInput = input;
    if (input) {
        ConnectionLines::createForProperty(this, input, kDelayInputProperty);
    }
}

void ValueSourceDelay::replaceLink(GameObject* from, GameObject* to) {
    if (delayInput && delayInput == from) {
        // A replacement that is null or not a value source leaves the delay without input.
        setDelayInput(dynamic_cast<ValueSource*>(to));
    }
}

void ValueSourceDelay::computeValue() {
    if (!delayInput) {
        return;
    }
    const int32_t now = worldTick(world());
    // Records what the input holds at this moment; an input that changes later in the tick is not
    // seen until the next call.
    history[now] = delayInput->value;
    float result = 0.0f;
    // The map is ordered by tick, so the due entries come first and the newest of them wins. With
    // a delay of 3, a 5 stored at tick 10 is replayed at tick 13. Used entries are erased, which
    // keeps the history short, and the 64-bit sum cannot overflow for a large delay.
    for (auto it = history.begin(); it != history.end() && int64_t{it->first} + delayTicks <= now;) {
        result = it->second;
        it = history.erase(it);
    }
    value = result;
}

void ValueSourceDelay::restartState(bool) {
    // Entries from before the restart would otherwise fall due in the new run.
    history.clear();
    value = 0.0f;
}

int32_t ValueSourceDelay::writeKindFields(ByteBuffer& buffer, const SaveMap& saveMap) const {
    buffer.appendInt(delayTicks);
    auto index = delayInput ? saveMap.find(delayInput) : saveMap.end();
    // An input that is not part of this save is written as -1, just like no input.
    buffer.appendShort(index == saveMap.end() ? int16_t{-1} : static_cast<int16_t>(index->second));
    return 0;
}

int32_t ValueSourceDelay::readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable& objects) {
    if (version < 27) {
        return 1;
    }
    delayTicks = CheckedRead::interval(buffer);
    const int16_t index = buffer.readShort();
    if (buffer.failed()) {
        return 1;
    }
    // A negative index means no input and leaves `delayInput` untouched; other indices are checked
    // against the table before use.
    if (index >= 0) {
        if (static_cast<size_t>(index) >= objects.size()) {
            return 1;
        }
        // Only a value source has a value to replay; anything else leaves the delay without input.
        setDelayInput(dynamic_cast<ValueSource*>(objects[static_cast<size_t>(index)]));
    }
    return 0;
}

} // namespace q::SignalSystem
