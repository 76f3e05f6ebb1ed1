#include "engine/core/input/TargetedTouchHandler.h"

namespace engine {

TargetedTouchHandler* TargetedTouchHandler::create(TouchDelegate* delegate, int32_t priority, bool swallows) {
    auto* handler = new TargetedTouchHandler();
    if (!handler->initWithDelegate(delegate, priority)) {
        handler->release();
        return nullptr;
    }
    handler->m_swallows = swallows;
    handler->autorelease();
    return handler;
}

} // namespace engine
