/*
 * Keeps the clock of an action with a duration and turns it into the progress given to update;
 * starting again rewinds it.
 */
#include "engine/scene/actions/IntervalAction.h"

#include "engine/scene/actions/ActionCopy.h"

#include <algorithm>

namespace engine {

bool IntervalAction::initWithDuration(float duration) {
    m_duration = duration == 0.0f ? kMinimumDuration : duration;
    m_elapsed = 0.0f;
    m_firstTick = true;
    return true;
}

Object* IntervalAction::makeCopy(CopyTarget* target) {
    CopyTarget own;
    IntervalAction* copy = copyObject<IntervalAction>(target, own);
    TimedAction::makeCopy(target);
    copy->initWithDuration(m_duration);
    return copy;
}

bool IntervalAction::isDone() const {
    return m_elapsed >= m_duration;
}

void IntervalAction::startWithTarget(Object* target) {
    TimedAction::startWithTarget(target);
    m_elapsed = 0.0f;
    m_firstTick = true;
}

void IntervalAction::step(float dt) {
    // With a duration of 0.5, steps of 0.1 give progress 0, 0.2 and 0.4.
    if (m_firstTick) {
        m_firstTick = false;
        m_elapsed = 0.0f;
    } else {
        m_elapsed += dt;
    }
    // setDuration can store 0 unchanged, so the divisor is bounded here as well.
    float progress = m_elapsed / std::max(m_duration, kMinimumDuration);
    progress = std::clamp(progress, 0.0f, 1.0f);
    update(progress);
}

} // namespace engine
