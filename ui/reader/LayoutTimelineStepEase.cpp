/*
 * Turns progress into a switch: a negative t holds the inner action at 0, while t = 0 already
 * gives it 1.
 */
#include "ui/reader/LayoutTimelineStepEase.h"

namespace engine::ui {

LayoutTimelineStepEase* LayoutTimelineStepEase::create(IntervalAction* inner) {
    return createWith<LayoutTimelineStepEase>(inner);
}

Object* LayoutTimelineStepEase::makeCopy(CopyTarget* target) {
    return copyWrapper<LayoutTimelineStepEase>(target);
}

void LayoutTimelineStepEase::update(float t) {
    m_inner->update(t < 0.0f ? 0.0f : 1.0f);
}

} // namespace engine::ui
