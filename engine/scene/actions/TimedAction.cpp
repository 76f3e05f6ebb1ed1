#include "engine/scene/actions/TimedAction.h"

#include "engine/scene/actions/ActionCopy.h"

namespace engine {

Object* TimedAction::makeCopy(CopyTarget* target) {
    // Every class with fields of its own copies the same way: fill the given object,
    // or a new one of its own class, let the base classes copy their fields into it,
    // then copy its own.
    CopyTarget own;
    TimedAction* copy = copyObject<TimedAction>(target, own);
    Action::makeCopy(target);
    copy->m_duration = m_duration;
    return copy;
}

TimedAction* TimedAction::reverse() {
    return nullptr;
}

} // namespace engine
