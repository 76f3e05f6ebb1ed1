/*
 * Computes the rectangle around two others from their outermost edges: spans of 0 to 10 and 5 to
 * 20 give 0 to 20.
 */
#include "ui/controls/ControlUtils.h"

#include <algorithm>

namespace engine::ui {

Rect ControlUtils::RectUnion(const Rect& a, const Rect& b) {
    const float minX = std::min(a.getMinX(), b.getMinX());
    const float minY = std::min(a.getMinY(), b.getMinY());
    const float maxX = std::max(a.getMaxX(), b.getMaxX());
    const float maxY = std::max(a.getMaxY(), b.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace engine::ui
