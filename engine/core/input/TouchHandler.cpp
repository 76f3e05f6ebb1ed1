/*
 * Pairs a delegate with its priority; a delegate that is not an Object casts to null, so the
 * destructor then has nothing to release.
 */
#include "engine/core/input/TouchHandler.h"

#include "engine/core/input/TouchDelegate.h"

namespace engine {

TouchHandler::~TouchHandler() {
    if (m_delegateObject)
        m_delegateObject->release();
}

bool TouchHandler::initWithDelegate(TouchDelegate* delegate, int32_t priority) {
    assignRetained(m_delegateObject, dynamic_cast<Object*>(delegate));
    m_delegate = delegate;
    m_priority = priority;
    return true;
}

} // namespace engine
