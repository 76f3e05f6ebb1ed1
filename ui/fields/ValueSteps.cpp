/*
 * Does the arithmetic of stepped values: rounding and clamping, choosing the decimals to print,
 * and running a value while an arrow is held. The run keeps its state in HoldRun: start sets it to
 * the current value, and advance is then called once a frame with the value reached so far.
 */
#include "ui/fields/ValueSteps.h"

#include "engine/core/runtime/TimeValue.h"
#include "engine/scene/node/Node.h"
#include "ui/format/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine::ui {

float snapToStep(float value, float step) {
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(step > 0))
        return value;
    const float magnitude = std::fabs(value);
    // With a step of 5, 7 leaves 2 and goes to 5, 8 leaves 3 and goes to 10, and 7.5 stays.
    const float rest = std::fmod(magnitude, step);
    float snapped = magnitude;
    if (rest > step / 2)
        snapped = magnitude - rest + step;
    else if (rest < step / 2)
        snapped = magnitude - rest;
    return value < 0 ? -snapped : snapped;
}

float limitToRange(float value, float minimum, float maximum, float step, Node* decrease, Node* increase) {
    if (value <= minimum)
        value = minimum;
    // Visibility is decided on the clamped value, before it is snapped.
    decrease->setVisible(value > minimum);
    if (value >= maximum)
        value = maximum;
    increase->setVisible(value < maximum);
    return snapToStep(value, step);
}

int decimalsForStep(float step) {
    // The decimals that show every multiple of the step exactly, at most 3: 0 for 1 and 2, 1 for 0.1
    // and 0.5, 2 for 0.01 and 0.25. Tested on the step in single precision, as it is stored.
    double scaled = std::fabs(static_cast<double>(step));
    // 0.25 is tried as 0.25, 2.5 and 25, which is whole, so it gets 2 decimals. The tolerance
    // absorbs the error of steps such as 0.1 that a float cannot hold exactly.
    for (int decimals = 0; decimals < 3; ++decimals, scaled *= 10)
        if (std::fabs(scaled - std::round(scaled)) < 1e-4 * std::max(1.0, scaled))
            return decimals;
    return 3;
}

std::string valueText(float value, float step) {
    static const char* const kFormats[] = {"%.0f", "%.1f", "%.2f", "%.3f"};
    return formatString(kFormats[decimalsForStep(step)], static_cast<double>(value));
}

double spinnerMilliseconds() {
    return getMilliseconds();
}

std::optional<float> HoldRun::advance(float value, float step, float direction, float dt) {
    // With a step of 1 and frames of 0.1 s, the speed goes 3, 6, 9 and the position leads by 0.3,
    // 0.9, 1.8: the third frame moves the value by 1, and the remaining 0.8 counts toward later
    // steps.
    velocity += direction * kHoldAcceleration * step * dt;
    position += velocity * dt;
    if (direction > 0 && value + step <= position) {
        const auto steps = static_cast<int64_t>((position - value) / step);
        return value + static_cast<float>(steps) * step;
    }
    if (direction < 0 && value - step >= position) {
        const auto steps = static_cast<int64_t>((value - position) / step);
        return value - static_cast<float>(steps) * step;
    }
    return std::nullopt;
}

} // namespace engine::ui
