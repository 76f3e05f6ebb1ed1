#pragma once

#include "engine/scene/actions/Action.h"

namespace engine {

// An action with a duration: the common base of interval and instant actions.
class TimedAction : public Action {
public:
    TimedAction() = default;

    // Copies the duration and, through Action::makeCopy, the tag.
    Object* makeCopy(CopyTarget* target) override;

    // A new, autoreleased action that undoes this one, or null when there is none.
    virtual TimedAction* reverse();

    float getDuration() const { return m_duration; }
    void setDuration(float duration) { m_duration = duration; }

protected:
    float m_duration = 0.0f; // seconds
};

} // namespace engine
