#pragma once

#include "engine/core/base/Object.h"

namespace engine {

class KeypadDelegate;

// One registration of a keypad delegate; holds a reference to the delegate's object.
class KeypadHandler : public Object {
public:
    ~KeypadHandler() override;
    // Fails when the delegate is null or is not an engine::Object.
    virtual bool initWithDelegate(KeypadDelegate* delegate);

    // A new autoreleased handler, or null when the delegate cannot be registered.
    static KeypadHandler* create(KeypadDelegate* delegate);

    KeypadDelegate* getDelegate() const { return m_delegate; }

private:
    KeypadDelegate* m_delegate = nullptr;
    Object* m_object = nullptr;
};

} // namespace engine
