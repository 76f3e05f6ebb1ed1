/*
 * Forwards line requests to the installed hooks. Both conditions matter: a null source or one
 * without a world counts as not editing, and calling an empty std::function would throw.
 */
#include "game/logic/ConnectionLines.h"

#include "game/world/core/World.h"

namespace q::SignalSystem {

bool ConnectionLines::editing(const GameObject* source) {
    const World* world = source ? source->world() : nullptr;
    return world && world->m_editor;
}

void ConnectionLines::createForProperty(GameObject* source, GameObject* target, int32_t propertyId) {
    if (editing(source) && createHook) {
        createHook(source, target, propertyId);
    }
}

void ConnectionLines::removeLine(GameObject* source, GameObject* target, int32_t propertyId) {
    if (editing(source) && removeHook) {
        removeHook(source, target, propertyId);
    }
}

} // namespace q::SignalSystem
