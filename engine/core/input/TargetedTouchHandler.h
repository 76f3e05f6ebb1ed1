#pragma once

#include "engine/core/containers/Set.h"
#include "engine/core/input/TouchHandler.h"

namespace engine {

// The registration of a delegate that is offered touches one by one and keeps the ones it claims.
// A swallowing handler hides its claimed touches from the handlers after it.
class TargetedTouchHandler : public TouchHandler {
public:
    static TargetedTouchHandler* create(TouchDelegate* delegate, int32_t priority, bool swallows);

    bool isSwallowsTouches() const { return m_swallows; }
    void setSwallowsTouches(bool swallows) { m_swallows = swallows; }
    Set* getClaimedTouches() { return &m_claimedTouches; }

private:
    bool m_swallows = false;
    Set m_claimedTouches;
};

} // namespace engine
