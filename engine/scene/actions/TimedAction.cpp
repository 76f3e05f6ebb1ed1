#include "engine/scene/actions/TimedAction.h"

namespace engine {

Object* TimedAction::makeCopy(CopyTarget* target) {
    // Every class with fields of its own copies the same way: fill the given object,
    // or a new one of its own class, let the base classes copy their fields into it,
    // then copy its own.
    CopyTarget own;
    TimedAction* copy;
    if (target && target->object) {
        copy = static_cast<TimedAction*>(target->object);
    } else {
        copy = new TimedAction();
        own.object = copy;
        target = &own;
    }
    Action::makeCopy(target);
    copy->m_duration = m_duration;
    return copy;
}

TimedAction* TimedAction::reverse() {
    return nullptr;
}

} // namespace engine
