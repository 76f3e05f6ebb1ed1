#pragma once

#include <cstdint>

// The frame rates measured while a level is test played or a downloaded level is played. The
// start values let the first sample become both the lowest and the highest.
struct FrameRateStatistics {
    float minimum = 10000.0f;
    float maximum = -10000.0f;
    float mean = 0.0f;
    float count = 0.0f;
};

// The meter that counts the frames drawn per second (installed in WorldServices::frameRateMeter),
// and the statistics it is read into, which the online content keeps.
class FrameRateMeter {
public:
    virtual ~FrameRateMeter() = default;
    // The average frame rate since the last restart: -1 until two whole seconds were measured.
    virtual float average() const = 0;
    // Measures anew from now: the counters at 0 and no average.
    virtual void restart() = 0;
    virtual FrameRateStatistics& statistics() = 0;
};
