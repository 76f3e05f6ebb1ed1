#pragma once

#include "engine/core/base/Copying.h"
#include "engine/core/base/Create.h"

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

// What an action without settings of its own carries into its copies.
struct NoSettings {};

// The shape most actions share: a class Self, derived from Base, whose only fields beside its
// running state are one Settings value given at its creation. Copies fill the caller's object or a
// new Self, let CopiedBase (Base, unless Self must skip what Base carries) copy the fields of the
// classes above, and carry the settings.
template <class Self, class Base, class Settings = NoSettings, class CopiedBase = Base>
class ActionWith : public Base {
public:
    Object* makeCopy(CopyTarget* target) override {
        CopyTarget own;
        Self* copy = copyObject<Self>(target, own);
        CopiedBase::makeCopy(target);
        static_cast<ActionWith*>(copy)->m_settings = m_settings;
        return copy;
    }

protected:
    // An autoreleased Self that lasts `duration` seconds (for interval actions).
    static Self* make(float duration, const Settings& settings = {}) {
        return initAndAutorelease(new Self(), [&](Self* action) {
            static_cast<ActionWith*>(action)->m_settings = settings;
            return action->initWithDuration(duration);
        });
    }

    [[no_unique_address]] Settings m_settings{};
};

} // namespace engine
