/*
 * Gives the world its frame-rate meter and sheet loader through static hooks; the meter is held in
 * a function-local static, so installing again replaces it, and the statistics passed in must
 * outlive it.
 */
#include "play/render/RenderServices.h"

#include "game/world/core/WorldServices.h"
#include "play/render/WorldRenderState.h"
#include "services/framerate/FrameRateCounter.h"

#include <memory>

float CounterFrameRateMeter::average() const {
    return averageFrameRate();
}

void CounterFrameRateMeter::restart() {
    resetFrameTimer();
}

FrameRateStatistics& CounterFrameRateMeter::statistics() {
    return m_statistics;
}

void installWorldRenderServices(FrameRateStatistics& statistics) {
    static std::unique_ptr<CounterFrameRateMeter> meter;
    meter = std::make_unique<CounterFrameRateMeter>(statistics);
    WorldServices::frameRateMeter = meter.get();
    WorldServices::loadTimeOfDayGraphics = [](TimeOfDay timeOfDay) { loadTimeOfDayGraphics(timeOfDay); };
}
