/*
 * Stores a target, a member function and an event bit, and makes the call later with the stored
 * bit as its argument.
 */
#include "ui/controls/Invocation.h"

#include "engine/core/base/Create.h"

namespace engine::ui {

Invocation* Invocation::create(Object* target, ControlHandler action, int32_t event) {
    return initAndAutorelease(new Invocation(target, action, event), alreadyInitialised);
}

void Invocation::invoke(Object* sender) const {
    if (m_target && m_action)
        (m_target->*m_action)(sender, static_cast<uint32_t>(m_event));
}

} // namespace engine::ui
