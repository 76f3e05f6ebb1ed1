/*
 * Moves a node's rotation in a straight line from the angle found at the start to a fixed target
 * angle. startWithTarget has to run before update, because it captures the start angle and the
 * difference that update scales by t. A copy takes over the target angle and axis, and captures
 * its own start when it is run.
 */
#include "ui/reader/LayoutTimelineRotateTo.h"

#include "engine/core/base/Create.h"
#include "engine/scene/actions/ActionCopy.h"
#include "engine/scene/node/Node.h"

namespace engine::ui {

LayoutTimelineRotateTo* LayoutTimelineRotateTo::create(float duration, float angle, int axis) {
    return initAndAutorelease(new LayoutTimelineRotateTo(), [&](LayoutTimelineRotateTo* action) {
        action->m_targetAngle = angle;
        action->m_axis = axis;
        return action->initWithDuration(duration);
    });
}

Object* LayoutTimelineRotateTo::makeCopy(CopyTarget* target) {
    CopyTarget own;
    auto* copy = copyObject<LayoutTimelineRotateTo>(target, own);
    IntervalAction::makeCopy(target);
    copy->m_targetAngle = m_targetAngle;
    copy->m_axis = m_axis;
    return copy;
}

void LayoutTimelineRotateTo::startWithTarget(Object* target) {
    IntervalAction::startWithTarget(target);
    auto* node = static_cast<Node*>(target);
    // Axis 0 also starts from rotation x, though update then sets both rotations.
    m_startAngle = m_axis == 2 ? node->getRotationY() : node->getRotationX();
    m_difference = m_targetAngle - m_startAngle;
}

void LayoutTimelineRotateTo::update(float t) {
    if (!m_target)
        return;
    auto* node = static_cast<Node*>(m_target);
    // From 350 to 10 the difference is -340, so t = 0.5 gives 180.
    const float angle = m_startAngle + m_difference * t;
    if (m_axis == 1)
        node->setRotationX(angle);
    else if (m_axis == 2)
        node->setRotationY(angle);
    else
        node->setRotation(angle);
}

} // namespace engine::ui
