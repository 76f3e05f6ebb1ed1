/*
 * Supplies the base behaviour of actions: done at once, with steps that change nothing.
 */
#include "engine/scene/actions/Action.h"

namespace engine {

Object* Action::makeCopy(CopyTarget* target) {
    // When an object is passed in, only its tag is written.
    Action* copy = target && target->object ? static_cast<Action*>(target->object) : new Action();
    copy->m_tag = m_tag;
    return copy;
}

bool Action::isDone() const {
    return true;
}

void Action::startWithTarget(Object* target) {
    m_ownerTarget = target;
    m_target = target;
}

void Action::stop() {
    m_target = nullptr;
}

void Action::step(float) {}

} // namespace engine
