/*
 * Computes the value sources whose result depends on stored inputs and not on the clock: a
 * function of one number, an operation on two, and a toggle that holds a state. Property handlers
 * store an input and publish, which leads to computeValue and from there to the plain functions
 * functionValue and operationValue. Those two replace most undefined cases, such as division by
 * zero, with 0, so that such inputs do not spread infinities or NaNs along a chain. Function and
 * operation keep their last value while switched off.
 */
#include "game/logic/ValueSourceInputs.h"

#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>
#include <cmath>

namespace q::SignalSystem {

namespace {

constexpr float kFunctionPi = 3.1415927f;

float degreesToRadians(float x) {
    return x * kFunctionPi / 180.0f;
}

float radiansToDegrees(double x) {
    return static_cast<float>(x) * 180.0f / kFunctionPi;
}

// The argument of the arc functions: clamped to [-1, 1], a NaN counting as -1.
double arcArgument(float x) {
    return x > 1.0f ? 1.0 : (x >= -1.0f ? x : -1.0);
}

} // namespace

// Angles are in degrees on both sides: the sine of 90 is 1 and the arc sine of 1 is 90. An unknown
// function number gives 0.
float functionValue(int32_t function, float x) {
    switch (function) {
    case 0:
        return -x;
    case 1:
        return std::fabs(x);
    case 2:
        return std::trunc(x + 0.5f);
    case 3:
        return std::floor(x);
    case 4:
        return std::ceil(x);
    case 5:
        // A NaN fails both comparisons and gives 0.
        return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
    case 6:
        return static_cast<float>(std::sin(static_cast<double>(degreesToRadians(x))));
    case 7:
        return static_cast<float>(std::cos(static_cast<double>(degreesToRadians(x))));
    case 8:
        return static_cast<float>(std::tan(static_cast<double>(degreesToRadians(x))));
    case 9:
        // The clamp in arcArgument makes an input of 2 give 90 here instead of a NaN.
        return radiansToDegrees(std::asin(arcArgument(x)));
    case 10:
        return radiansToDegrees(std::acos(arcArgument(x)));
    case 11:
        return radiansToDegrees(std::atan(static_cast<double>(x)));
    case 12:
        // The natural logarithm; zero, negative numbers and NaN give 0.
        return x > 0.0f ? static_cast<float>(std::log(static_cast<double>(x))) : 0.0f;
    case 13:
        return x >= 0.0f ? static_cast<float>(std::sqrt(static_cast<double>(x))) : 0.0f;
    default:
        return 0.0f;
    }
}

// Comparisons answer 1 or 0 and are exact, without tolerance. An unknown operation number gives 0.
float operationValue(int32_t operation, float a, float b) {
    switch (operation) {
    case 0:
        return a + b;
    case 1:
        return a - b;
    case 2:
        return a * b;
    case 3:
        return b == 0.0f ? 0.0f : a / b;
    case 4:
        return a > b ? a : b;
    case 5:
        return b > a ? a : b;
    case 6:
        // The remainder takes the sign of a: -7 and 3 give -1.
        return b == 0.0f ? 0.0f : std::fmod(a, b);
    case 7:
        if (a < 0.0f) {
            // A negative base has no real power for a fractional exponent, so the exponent is cut
            // to a whole number: -2 to the power 2.7 is computed as -2 squared, 4.
            return static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(std::trunc(b))));
        }
        if (a == 0.0f) {
            // A zero base gives 0 for every exponent, which avoids the infinity of a negative one;
            // 0 to the power 0 is 0 as well, where std::pow would give 1.
            return 0.0f;
        }
        return static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b)));
    case 8:
        return a == b ? 1.0f : 0.0f;
    case 9:
        return a != b ? 1.0f : 0.0f;
    case 10:
        return a > b ? 1.0f : 0.0f;
    case 11:
        return a < b ? 1.0f : 0.0f;
    case 12:
        return a >= b ? 1.0f : 0.0f;
    case 13:
        return a <= b ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

ValueSourceFunction::ValueSourceFunction() : ValueSource(8) {
    loadDefaults();
}

void ValueSourceFunction::loadDefaults() {
    input = propertyDefaultValue(342);
    function = defaultInt(341);
}

GameObject* ValueSourceFunction::clone() const {
    auto* copy = new ValueSourceFunction();
    copy->input = input;
    copy->function = function;
    copyBaseInto(*copy);
    return copy;
}

void ValueSourceFunction::computeValue() {
    // While off, the value stays as it is, so publishing finds no change. After a restart, which
    // sets it to 0 first, it therefore stays 0.
    if (enabled) {
        value = functionValue(function, input);
    }
}

int32_t ValueSourceFunction::writeKindFields(ByteBuffer& buffer, const SaveMap&) const {
    buffer.appendByte(static_cast<uint8_t>(function));
    buffer.appendFloat(input);
    return 0;
}

// The kind is refused before version 26, so no old position has to be skipped here, unlike in the
// operation.
int32_t ValueSourceFunction::readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable&) {
    if (version < 26) {
        return 1;
    }
    function = buffer.readByte();
    input = CheckedRead::value(buffer);
    return 0;
}

ValueSourceOperation::ValueSourceOperation() : ValueSource(4) {
    loadDefaults();
}

void ValueSourceOperation::loadDefaults() {
    operandA = propertyDefaultValue(145);
    operandB = propertyDefaultValue(146);
    operation = defaultInt(144);
}

GameObject* ValueSourceOperation::clone() const {
    auto* copy = new ValueSourceOperation();
    copy->operandA = operandA;
    copy->operandB = operandB;
    copy->operation = operation;
    copyBaseInto(*copy);
    return copy;
}

void ValueSourceOperation::computeValue() {
    if (enabled) {
        value = operationValue(operation, operandA, operandB);
    }
}

int32_t ValueSourceOperation::writeKindFields(ByteBuffer& buffer, const SaveMap&) const {
    buffer.appendByte(static_cast<uint8_t>(operation));
    buffer.appendFloat(operandA);
    buffer.appendFloat(operandB);
    return 0;
}

int32_t ValueSourceOperation::readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable&) {
    if (version < 26) {
        // Older layouts store a position ahead of the fields; it must be consumed first or every
        // later read would be misaligned.
        readOldPosition(buffer);
    }
    operation = buffer.readByte();
    operandA = CheckedRead::value(buffer);
    operandB = CheckedRead::value(buffer);
    return 0;
}

ValueSourceToggle::ValueSourceToggle() : ValueSource(9) {
    loadDefaults();
}

void ValueSourceToggle::loadDefaults() {
    // Both are set together so that the toggle starts out in its initial state.
    initialValue = state = propertyDefaultValue(343);
}

GameObject* ValueSourceToggle::clone() const {
    auto* copy = new ValueSourceToggle();
    copy->initialValue = initialValue;
    // The current state is copied separately, since it may have moved away from the initial value.
    copy->state = state;
    copyBaseInto(*copy);
    return copy;
}

// Setting the state it already has publishes nothing; initialValue is untouched, so a restart
// undoes the change.
void ValueSourceToggle::setState(float newState) {
    if (newState != state) {
        state = newState;
        publishValue();
    }
}

void ValueSourceToggle::restartState(bool) {
    // Replaces the base's reset to 0, so the value begins at the initial value as well.
    value = state = initialValue;
}

// Only the initial value is saved; reading it back sets the state too, so a state reached in play
// is not kept.
int32_t ValueSourceToggle::writeKindFields(ByteBuffer& buffer, const SaveMap&) const {
    buffer.appendFloat(initialValue);
    return 0;
}

int32_t ValueSourceToggle::readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable&) {
    if (version < 27) {
        return 1;
    }
    initialValue = state = CheckedRead::value(buffer);
    return 0;
}

} // namespace q::SignalSystem
