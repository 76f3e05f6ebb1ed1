#pragma once

#include "engine/core/base/Object.h"

#include <cstdint>

namespace engine {

class TouchDelegate;

// A registration of a touch delegate with its priority. It holds a reference to the delegate's
// object, when the delegate is one.
class TouchHandler : public Object {
public:
    ~TouchHandler() override;

    virtual bool initWithDelegate(TouchDelegate* delegate, int32_t priority);

    TouchDelegate* getDelegate() const { return m_delegate; }
    int32_t getPriority() const { return m_priority; }

protected:
    TouchHandler() = default;

private:
    TouchDelegate* m_delegate = nullptr;
    Object* m_delegateObject = nullptr; // the delegate as an object, when it is one: the reference held
    int32_t m_priority = 0;
};

} // namespace engine
