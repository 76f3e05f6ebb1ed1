#pragma once

#include <cstdint>

// The process-wide count of frames drawn per wall-clock second and their average since the last
// reset. The world render layer ticks it once per drawn frame; the world reads the average to judge
// the machine (and the editor while it plays a level through).
//
// Seconds are counted on a millisecond clock that wraps after about 49.7 days; differences are taken
// unsigned, so a wrap still ends a second. A counted second ends at the first tick at least 1000 ms
// after it began, so it may be longer: a pause of several seconds counts as one long second whose
// frames are those of the whole pause.

namespace frame_rate {

// A millisecond clock; only differences between two readings mean anything.
using MillisecondClock = uint32_t (*)();

// The clock read by the ticks and the reset: the engine's monotonic milliseconds unless a test
// installs its own. Null puts the engine's clock back.
void setClock(MillisecondClock clock);

// The frames of the current second, of the last whole second, of all whole seconds since the reset,
// and the whole seconds since the reset.
uint32_t framesThisSecond();
uint32_t framesLastSecond();
uint32_t totalFrames();
uint32_t wholeSeconds();

} // namespace frame_rate

// Called once per drawn frame.
void frameRateTick();
// Starts measuring anew from now: every counter at 0 and no average.
void resetFrameTimer();
// -1 after a reset; from the second whole second on, total frames / whole seconds.
float averageFrameRate();
