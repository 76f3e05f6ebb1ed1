#pragma once

#include <cstdint>

// The community rating rows of the result screen: a value from 0 to 1 in quarter steps, shown as
// one to five stars.

// The value snapped to its quarter step: (k − 1) / 4 for the first k of 1..5 with
// value < k / 4 − 1/8; values from 1.125 up stay as they are.
float snapRating(float value);

// The stars shown for a value, less one: k − 1 for the first k of 1..5 with value < k / 4 (0 to 4).
int32_t ratingStarIndex(float value);

// The value a drag on a track gives: the touch's share of the track's width, 0 left of it and 1
// right of it.
float ratingAtTrack(float touchX, float trackLeft, float trackWidth);
