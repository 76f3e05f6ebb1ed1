/*
 * Builds a targeted registration; the swallow flag is stored only after the shared initialisation
 * has succeeded, and a failure is passed on to the create helper.
 */
#include "engine/core/input/TargetedTouchHandler.h"

#include "engine/core/base/Create.h"

namespace engine {

TargetedTouchHandler* TargetedTouchHandler::create(TouchDelegate* delegate, int32_t priority, bool swallows) {
    return initAndAutorelease(new TargetedTouchHandler(), [&](TargetedTouchHandler* handler) {
        if (!handler->initWithDelegate(delegate, priority))
            return false;
        handler->m_swallows = swallows;
        return true;
    });
}

} // namespace engine
