#pragma once

#include "engine/scene/actions/ActionEase.h"

namespace engine::ui {

// Easing type 0: the wrapped action jumps to its end as soon as its step starts.
class LayoutTimelineStepEase : public EaseAction {
public:
    static LayoutTimelineStepEase* create(IntervalAction* inner);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
};

} // namespace engine::ui
