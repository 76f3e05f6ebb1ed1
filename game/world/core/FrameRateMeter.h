#pragma once

#include <cstdint>

// The frame rates measured during editor test play.
struct FrameRateStatistics {
    float maximum = 0.0f;
    float minimum = 0.0f;
    float mean = 0.0f;
    int32_t count = 0;
};

// The meter that counts the frames drawn per second (kept by the online services, which install
// it in WorldServices::frameRateMeter), and the test-play statistics kept beside it.
class FrameRateMeter {
public:
    virtual ~FrameRateMeter() = default;
    // The average frame rate since the last restart: -1 until two whole seconds were measured.
    virtual float average() const = 0;
    // Measures anew from now: the counters at 0 and no average.
    virtual void restart() = 0;
    virtual FrameRateStatistics& statistics() = 0;
};
