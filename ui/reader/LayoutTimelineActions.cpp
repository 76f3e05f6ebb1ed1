/*
 * Supplies the actions that layout timelines use beside the engine's own: a plain turn to an
 * angle, a frame change, a sound marker and a step easing. The create functions store the settings
 * and hand back autoreleased actions, which the timeline manager puts into sequences. A copied
 * turn, frame change or sound takes over those settings, while what depends on the running node is
 * worked out when the action starts.
 */
#include "ui/reader/LayoutTimelineActions.h"

#include "engine/core/base/Create.h"
#include "engine/scene/actions/ActionCopy.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"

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
    // The start angle and the difference are left out because startWithTarget reads them afresh
    // from the node that the copy runs on.
    copy->m_targetAngle = m_targetAngle;
    copy->m_axis = m_axis;
    return copy;
}

void LayoutTimelineRotateTo::startWithTarget(Object* target) {
    IntervalAction::startWithTarget(target);
    auto* node = static_cast<Node*>(target);
    // Read at the start and not in create, so a turn later in a sequence begins where the one
    // before it ended. With axis 0 the x rotation gives the start for both.
    m_startAngle = m_axis == 2 ? node->getRotationY() : node->getRotationX();
    m_difference = m_targetAngle - m_startAngle;
}

void LayoutTimelineRotateTo::update(float t) {
    if (!m_target)
        return;
    auto* node = static_cast<Node*>(m_target);
    // From 350 to 10 the difference is -340, so at t = 0.5 the angle is 180.
    const float angle = m_startAngle + m_difference * t;
    if (m_axis == 1)
        node->setRotationX(angle);
    else if (m_axis == 2)
        node->setRotationY(angle);
    else
        node->setRotation(angle);
}

LayoutTimelineSetFrame::~LayoutTimelineSetFrame() {
    if (m_frame)
        m_frame->release();
}

LayoutTimelineSetFrame* LayoutTimelineSetFrame::create(SpriteFrame* frame) {
    return initAndAutorelease(new LayoutTimelineSetFrame(), [&](LayoutTimelineSetFrame* action) {
        assignRetained(action->m_frame, frame);
        return true;
    });
}

Object* LayoutTimelineSetFrame::makeCopy(CopyTarget* target) {
    CopyTarget own;
    auto* copy = copyObject<LayoutTimelineSetFrame>(target, own);
    InstantAction::makeCopy(target);
    // The copy needs its own reference, since each action's destructor releases its frame.
    assignRetained(copy->m_frame, m_frame);
    return copy;
}

void LayoutTimelineSetFrame::update(float) {
    if (auto* sprite = dynamic_cast<Sprite*>(static_cast<Node*>(m_target)); sprite && m_frame)
        sprite->setDisplayFrame(m_frame);
}

LayoutTimelineSound* LayoutTimelineSound::create(const std::string& file, float pitch, float pan,
                                                 float gain) {
    return initAndAutorelease(new LayoutTimelineSound(), [&](LayoutTimelineSound* action) {
        action->m_file = file;
        action->m_pitch = pitch;
        action->m_pan = pan;
        action->m_gain = gain;
        return true;
    });
}

Object* LayoutTimelineSound::makeCopy(CopyTarget* target) {
    CopyTarget own;
    auto* copy = copyObject<LayoutTimelineSound>(target, own);
    InstantAction::makeCopy(target);
    copy->m_file = m_file;
    copy->m_pitch = m_pitch;
    copy->m_pan = m_pan;
    copy->m_gain = m_gain;
    return copy;
}

LayoutTimelineStepEase* LayoutTimelineStepEase::create(IntervalAction* inner) {
    return createWith<LayoutTimelineStepEase>(inner);
}

Object* LayoutTimelineStepEase::makeCopy(CopyTarget* target) {
    return copyWrapper<LayoutTimelineStepEase>(target);
}

void LayoutTimelineStepEase::update(float t) {
    // A t of exactly 0 already gives 1, so the first update carries the inner action to its end;
    // only a negative t holds it at its start.
    m_inner->update(t < 0.0f ? 0.0f : 1.0f);
}

} // namespace engine::ui
