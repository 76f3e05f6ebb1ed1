/*
 * Ties a delegate pointer to a counted reference on the same object, so the delegate stays alive
 * as long as its registration does.
 */
#include "engine/core/input/KeypadHandler.h"

#include "engine/core/base/Create.h"
#include "engine/core/input/KeypadDelegate.h"

namespace engine {

KeypadHandler::~KeypadHandler() {
    if (m_object)
        m_object->release();
}

bool KeypadHandler::initWithDelegate(KeypadDelegate* delegate) {
    // A null delegate also casts to null, so one test covers both failures.
    auto* object = dynamic_cast<Object*>(delegate);
    if (!object)
        return false;
    assignRetained(m_object, object);
    m_delegate = delegate;
    return true;
}

KeypadHandler* KeypadHandler::create(KeypadDelegate* delegate) {
    return initAndAutorelease(new KeypadHandler(),
                              [&](KeypadHandler* handler) { return handler->initWithDelegate(delegate); });
}

} // namespace engine
