#pragma once

#include "engine/core/math/Point.h"
#include "engine/core/math/Size.h"

namespace engine {

// An axis-aligned rectangle covering origin.x .. origin.x + size.width and origin.y .. origin.y +
// size.height. A negative width or height is kept as given.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Rect& other) = default;
    constexpr Rect& operator=(const Rect& other) = default;

    void setRect(float x, float y, float width, float height);

    float getMinX() const;
    float getMinY() const;
    float getMaxX() const;
    float getMaxY() const;

    // True when all four fields differ by less than the single-precision epsilon (absolute, strict).
    bool equals(const Rect& r) const;
    // Edges and corners belong to the rectangle; a NaN coordinate is never contained.
    bool containsPoint(const Point& p) const;
    // Rectangles that only share an edge or a corner intersect.
    bool intersectsRect(const Rect& r) const;
};

inline constexpr Rect zeroRect{};

} // namespace engine
