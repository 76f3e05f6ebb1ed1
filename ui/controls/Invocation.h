#pragma once

#include "engine/core/base/Object.h"

#include <cstdint>

namespace engine::ui {

class Invocation;

// A control's event handler: a member function of the target, called with the sending control and
// the one event bit that happened (the same type the layout reader resolves handler names to).
using ControlHandler = void (Object::*)(Object* sender, uint32_t event);

// One target-action pair of a control, for one event bit. The target is not retained.
class Invocation : public Object {
public:
    static Invocation* create(Object* target, ControlHandler action, int32_t event);

    virtual ControlHandler getAction() const { return m_action; }
    virtual Object* getTarget() const { return m_target; }
    virtual int32_t getControlEvent() const { return m_event; }

    // Calls the action on the target, when both are set.
    void invoke(Object* sender) const;

private:
    Invocation(Object* target, ControlHandler action, int32_t event)
        : m_action(action), m_target(target), m_event(event) {}

    ControlHandler m_action;
    Object* m_target;
    int32_t m_event;
};

} // namespace engine::ui
