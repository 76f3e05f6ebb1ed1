#pragma once

#include <cstdint>

namespace engine {

// A time as seconds and microseconds, counted from an arbitrary origin: only differences between two
// readings mean anything.
struct TimeValue {
    int32_t seconds = 0;
    int32_t microseconds = 0;
};

// Fills the time with now from the installed monotonic clock; does nothing for null. Returns 0.
int getTimeOfDay(TimeValue* time);
// The same, as the director reads its frame times. Returns 0.
int readTimeOfDay(TimeValue* time);
// Now in milliseconds: microseconds / 1000 + seconds * 1000.
double getMilliseconds();

} // namespace engine
