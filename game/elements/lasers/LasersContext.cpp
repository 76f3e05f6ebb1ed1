/*
 * Answers what portals and lasers ask about a world's mode, clock and renderer, with a fixed
 * answer when the world is null.
 */
#include "game/elements/lasers/LasersContext.h"

#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"

namespace q::lasers {

bool editing(const World* w) {
    if (!w || !w->m_editor) {
        return false;
    }
    return !WorldServices::editorPlays();
}

bool inPlay(const World* world) {
    return !editing(world);
}

bool timeStopped(const World* w) {
    return w && w->m_timeStopped;
}

int32_t runningTick(const World* w) {
    // At tick 100 with 30 stopped ticks this is 70.
    return w ? w->m_tick - w->m_stoppedTicks : 0;
}

int32_t worldTick(const World* w) {
    return w ? w->m_tick : 0;
}

WorldRenderer* renderLayer(const World* w) {
    return w ? w->renderLayer() : nullptr;
}

} // namespace q::lasers
