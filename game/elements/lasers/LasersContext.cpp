#include "game/elements/lasers/LasersContext.h"

#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"

namespace q::lasers {

World* world() {
    return World::instance();
}

bool editing() {
    World* w = world();
    if (!w || !w->m_editor) {
        return false;
    }
    return !WorldServices::editorPlays();
}

bool inPlay() {
    return !editing();
}

bool timeStopped() {
    World* w = world();
    return w && w->m_timeStopped;
}

int32_t runningTick() {
    World* w = world();
    return w ? w->m_tick - w->m_stoppedTicks : 0;
}

int32_t worldTick() {
    World* w = world();
    return w ? w->m_tick : 0;
}

WorldRenderer* renderLayer() {
    World* w = world();
    return w ? w->renderLayer() : nullptr;
}

} // namespace q::lasers
