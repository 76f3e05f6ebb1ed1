#pragma once

#include "game/world/core/FrameRateMeter.h"

// The frame-rate counter as the world reads it: its average and restart, and the statistics the
// online content keeps.
class CounterFrameRateMeter : public FrameRateMeter {
public:
    float average() const override;
    void restart() override;
    FrameRateStatistics& statistics() override;
};

// Installs what the world asks of the render layer's library: the frame-rate meter and the loading
// of a time of day's sheets.
void installWorldRenderServices();
