#pragma once

#include "engine/core/base/Copying.h"

namespace engine {

// The object an action's copy is written into: the one the caller allocated, or a new T
// that `own` then holds so that the base classes copy into it too.
template <class T> T* copyObject(CopyTarget*& target, CopyTarget& own) {
    if (target && target->object)
        return static_cast<T*>(target->object);
    T* copy = new T();
    own.object = copy;
    target = &own;
    return copy;
}

template <class T> T* autoreleased(T* action) {
    action->autorelease();
    return action;
}

} // namespace engine
