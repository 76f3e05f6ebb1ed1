#pragma once

#include "engine/core/input/TouchHandler.h"

namespace engine {

// The registration of a delegate that receives whole sets of touches.
class StandardTouchHandler : public TouchHandler {
public:
    // A new initialised handler, autoreleased; null when initialisation fails.
    static StandardTouchHandler* create(TouchDelegate* delegate, int32_t priority);
};

} // namespace engine
