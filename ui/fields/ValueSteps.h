#pragma once

#include <optional>
#include <string>

namespace engine {
class Node;
} // namespace engine

namespace engine::ui {

// The value rules the spinners share.

// v moved to the nearest multiple of the step, away from zero or toward it; an exact half step
// stays where it is, and the sign never changes.
float snapToStep(float value, float step);
// The value kept to [minimum, maximum], then snapped to the step. The decrease part shows only while
// the value is above the minimum, the increase part only while it is below the maximum.
float limitToRange(float value, float minimum, float maximum, float step, Node* decrease, Node* increase);
// The decimals a step shows: as many as its multiples need, at most 3.
int decimalsForStep(float step);
// The value with the decimals its step shows.
std::string valueText(float value, float step);
// The spinners' clock: milliseconds of the engine's time source, which tests can drive.
double spinnerMilliseconds();

// How long an arrow is held before the value starts to run, and how fast the run speeds up in
// steps per second every second.
inline constexpr double kHoldDelayMilliseconds = 500.0;
inline constexpr float kHoldAcceleration = 30.0f;

// The run of a held arrow: a speed that grows every frame and a position that runs ahead of the
// value; the value follows it in whole steps.
struct HoldRun {
    float velocity = 0.0f;
    float position = 0.0f;

    void start(float value) {
        velocity = 0.0f;
        position = value;
    }
    // One frame of the run in the direction (+1 or -1): the value the spinner moves to, or nothing
    // while the position is less than a step away.
    std::optional<float> advance(float value, float step, float direction, float dt);
};

} // namespace engine::ui
