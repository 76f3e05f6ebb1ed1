#pragma once

#include "engine/scene/actions/IntervalAction.h"

namespace engine::ui {

// Turns the target from its rotation to an angle the plain way, without taking the shorter way
// round: 350 to 10 degrees turns 340 degrees backwards. Axis 0 both rotations, 1 x, 2 y.
class LayoutTimelineRotateTo : public IntervalAction {
public:
    static LayoutTimelineRotateTo* create(float duration, float angle, int axis = 0);
    Object* makeCopy(CopyTarget* target) override;
    void startWithTarget(Object* target) override;
    void update(float t) override;

private:
    float m_startAngle = 0.0f;
    float m_targetAngle = 0.0f;
    float m_difference = 0.0f;
    int m_axis = 0;
};

} // namespace engine::ui
