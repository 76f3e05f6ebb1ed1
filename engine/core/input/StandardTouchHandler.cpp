/*
 * Builds a standard registration through the shared create helper, with a lambda that supplies the
 * delegate and priority.
 */
#include "engine/core/input/StandardTouchHandler.h"

#include "engine/core/base/Create.h"

namespace engine {

StandardTouchHandler* StandardTouchHandler::create(TouchDelegate* delegate, int32_t priority) {
    return initAndAutorelease(new StandardTouchHandler(), [&](StandardTouchHandler* handler) {
        return handler->initWithDelegate(delegate, priority);
    });
}

} // namespace engine
