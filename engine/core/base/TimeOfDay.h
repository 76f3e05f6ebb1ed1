#pragma once

#include <cstdint>

// The time of day of a level: its backgrounds, colours, ambience and the popups' dimming follow it.
// A level file or a reply of the level service may carry any number; the readers keep it as it came
// (the underlying type holds every number) and each use treats a number past night as it always has,
// most of them as night. None stands for no time of day at all (no level runs, nothing loaded).
enum class TimeOfDay : int32_t { None = -1, Dawn = 0, Day = 1, Dusk = 2, Night = 3 };

// The one way from a stored or received number to a time of day: the number is kept whole.
constexpr TimeOfDay timeOfDayFrom(int32_t number) {
    return static_cast<TimeOfDay>(number);
}

// The number a time of day is stored and sent as (and the index of its group in the level lists).
constexpr int32_t numberOf(TimeOfDay timeOfDay) {
    return static_cast<int32_t>(timeOfDay);
}

// Dawn, day, dusk or night, not a number from outside past them nor None.
constexpr bool isKnown(TimeOfDay timeOfDay) {
    return timeOfDay >= TimeOfDay::Dawn && timeOfDay <= TimeOfDay::Night;
}
