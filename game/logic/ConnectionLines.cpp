#include "game/logic/ConnectionLines.h"

#include "game/world/core/World.h"

namespace q::SignalSystem {

bool ConnectionLines::editing() {
    const World* world = World::instance();
    return world && world->m_editor;
}

void ConnectionLines::createForProperty(GameObject* source, GameObject* target, int32_t propertyId) {
    if (editing() && createHook) {
        createHook(source, target, propertyId);
    }
}

void ConnectionLines::removeLine(GameObject* source, GameObject* target, int32_t propertyId) {
    if (editing() && removeHook) {
        removeHook(source, target, propertyId);
    }
}

} // namespace q::SignalSystem
