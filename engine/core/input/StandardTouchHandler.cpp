#include "engine/core/input/StandardTouchHandler.h"

namespace engine {

StandardTouchHandler* StandardTouchHandler::create(TouchDelegate* delegate, int32_t priority) {
    auto* handler = new StandardTouchHandler();
    if (!handler->initWithDelegate(delegate, priority)) {
        handler->release();
        return nullptr;
    }
    handler->autorelease();
    return handler;
}

} // namespace engine
