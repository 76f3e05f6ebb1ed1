#include "engine/core/input/KeypadHandler.h"

#include "engine/core/input/KeypadDelegate.h"

namespace engine {

KeypadHandler::~KeypadHandler() {
    if (m_object)
        m_object->release();
}

bool KeypadHandler::initWithDelegate(KeypadDelegate* delegate) {
    auto* object = dynamic_cast<Object*>(delegate);
    if (!object)
        return false;
    assignRetained(m_object, object);
    m_delegate = delegate;
    return true;
}

KeypadHandler* KeypadHandler::create(KeypadDelegate* delegate) {
    auto* handler = new KeypadHandler();
    if (!handler->initWithDelegate(delegate)) {
        delete handler;
        return nullptr;
    }
    handler->autorelease();
    return handler;
}

} // namespace engine
