/*
 * Stores a size and compares two within a tolerance.
 */
#include "engine/core/math/Size.h"

#include <cfloat>
#include <cmath>

namespace engine {

void Size::setSize(float w, float h) {
    width = w;
    height = h;
}

bool Size::equals(const Size& s) const {
    const float dw = width - s.width;
    const float dh = height - s.height;
    // Two equal infinite widths differ by NaN, so they compare unequal.
    return std::fabs(dw) < FLT_EPSILON && std::fabs(dh) < FLT_EPSILON;
}

} // namespace engine
