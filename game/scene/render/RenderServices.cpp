/*
 * Hands the world its frame-rate meter and time-of-day graphics loader through WorldServices.
 */
#include "game/scene/render/RenderServices.h"

#include "game/scene/render/WorldRenderState.h"
#include "game/world/core/WorldServices.h"
#include "online/framerate/FrameRateCounter.h"

float CounterFrameRateMeter::average() const {
    return averageFrameRate();
}

void CounterFrameRateMeter::restart() {
    resetFrameTimer();
}

void installWorldRenderServices() {
    // Static because WorldServices keeps its address after this function returns.
    static CounterFrameRateMeter meter;
    WorldServices::frameRateMeter = &meter;
    WorldServices::loadTimeOfDayGraphics = [](int32_t timeOfDay) { loadTimeOfDayGraphics(timeOfDay); };
}
