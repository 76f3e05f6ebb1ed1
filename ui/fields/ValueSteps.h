#pragma once

#include <string>

namespace engine::ui {

// The value rules the spinners share.

// v moved to the nearest multiple of the step, away from zero or toward it; an exact half step
// stays where it is, and the sign never changes.
float snapToStep(float value, float step);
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

} // namespace engine::ui
