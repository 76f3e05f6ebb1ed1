#include "play/render/RenderServices.h"

#include "game/world/core/WorldServices.h"
#include "online/content/OnlineContent.h"
#include "play/render/WorldRenderState.h"
#include "services/framerate/FrameRateCounter.h"

float CounterFrameRateMeter::average() const {
    return averageFrameRate();
}

void CounterFrameRateMeter::restart() {
    resetFrameTimer();
}

FrameRateStatistics& CounterFrameRateMeter::statistics() {
    return OnlineContent::instance().frameRateStatistics;
}

void installWorldRenderServices() {
    static CounterFrameRateMeter meter;
    WorldServices::frameRateMeter = &meter;
    WorldServices::loadTimeOfDayGraphics = [](int32_t timeOfDay) { loadTimeOfDayGraphics(timeOfDay); };
}
