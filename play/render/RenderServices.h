#pragma once

#include "game/world/core/FrameRateMeter.h"

// The frame-rate counter as the world reads it: its average and restart, and the statistics kept
// by whoever installed it.
class CounterFrameRateMeter : public FrameRateMeter {
public:
    explicit CounterFrameRateMeter(FrameRateStatistics& statistics) : m_statistics(statistics) {}

    float average() const override;
    void restart() override;
    FrameRateStatistics& statistics() override;

private:
    FrameRateStatistics& m_statistics;
};

// Installs what the world asks of the render layer's library: the frame-rate meter, whose readings
// go into the statistics given (the program's are the online content's), and the loading of a time
// of day's sheets.
void installWorldRenderServices(FrameRateStatistics& statistics);
