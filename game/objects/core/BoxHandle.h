#pragma once

#include "engine/core/math/Point.h"
#include "game/objects/core/GameObject.h"

#include <algorithm>
#include <cmath>

namespace q {

// The corner of a box of width × height metres, centred on `centre` and turned by `angle`, where the
// editor's resize handle sits; points.
inline engine::Point boxCornerPoint(const Position& centre, float angle, float width, float height) {
    const float hx = width * 0.5f * pointsPerMetre;
    const float hy = height * 0.5f * pointsPerMetre;
    return engine::Point(centre.x * pointsPerMetre + hx * std::cos(angle) - hy * std::sin(angle),
                         centre.y * pointsPerMetre + hx * std::sin(angle) + hy * std::cos(angle));
}

// The corner dragged by (dx, dy) points: the box grows by twice the drag along its own axes (it
// stays centred), never below `minimum` metres.
inline void growBoxByDrag(float dx, float dy, float angle, float& width, float& height, float minimum) {
    const float a = -angle;
    const float x = 2.0f * dx / pointsPerMetre;
    const float y = 2.0f * dy / pointsPerMetre;
    width = std::max(width + x * std::cos(a) - y * std::sin(a), minimum);
    height = std::max(height + x * std::sin(a) + y * std::cos(a), minimum);
}

} // namespace q
