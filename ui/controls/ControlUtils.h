#pragma once

#include "engine/core/math/Rect.h"

namespace engine::ui {

class ControlUtils {
public:
    // The smallest rectangle holding both.
    static Rect RectUnion(const Rect& a, const Rect& b);
};

} // namespace engine::ui
