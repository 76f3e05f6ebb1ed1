#pragma once

#include "engine/scene/actions/TimedAction.h"

namespace engine {

// A timed action that runs over its duration: every step adds the frame time to the elapsed time and
// hands the progress, elapsed / duration clamped to [0, 1], to Object::update. The first step after a
// start does not count its frame time, so an action added during a long frame begins at progress 0.
class IntervalAction : public TimedAction {
public:
    // What a duration of exactly 0 is stored as, so that progress never divides by zero.
    static constexpr float kMinimumDuration = 1.1920929e-7f;

    IntervalAction() = default;

    // Stores the duration (0 becomes kMinimumDuration) and rewinds the elapsed time.
    bool initWithDuration(float duration);

    // Copies the duration; the copy is not started.
    Object* makeCopy(CopyTarget* target) override;
    // True once the elapsed time has reached the duration.
    bool isDone() const override;
    void startWithTarget(Object* target) override;
    void step(float dt) override;

    float getElapsed() const { return m_elapsed; }
    bool isFirstTick() const { return m_firstTick; }

protected:
    float m_elapsed = 0.0f; // seconds since the first step
    bool m_firstTick = true;
};

} // namespace engine
