#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "platform/AudioEvents.h"

#include <cstdint>

// The looping background of a time of day (0 dawn, 1 day, 2 evening, 3 night): the time of day's
// base loop (project id 3t + 1, or 3t + 2 on a device of the poor class), the common loop (id 0)
// and, in menus, the time of day's layer (3t + 3). Only the event group of the playing time of day
// is loaded. Time stop plays its own ambience (id 13) from the "timestop" group. Nothing happens
// without an event project.

struct AmbienceState {
    TimeOfDay timeOfDay = TimeOfDay::None;
    bool withLayer = false;
    bool playing = false;
    platform::EventHandle base;
    platform::EventHandle common;
    platform::EventHandle layer;
    platform::EventHandle timestop;
};

// Switches to the time of day's ambience; the same ambience again while it plays does nothing.
// Outside 0..3 the night group is loaded and only the common loop plays.
void playAmbience(TimeOfDay timeOfDay, bool withLayer);
// Stops the loops; the group stays loaded, so the next playAmbience starts them again.
void stopAmbience(bool immediate);
void startTimestopAmbience();
void stopTimestopAmbience();

const AmbienceState& ambienceState();
// For tests and after the sound was released: forgets the handles and the loaded group.
void resetAmbience();
