/*
 * Works out edges from origin and size on each call, and the containment and overlap tests build
 * on those edges, so a width of -10 leaves the maximum below the minimum and containsPoint finds
 * nothing.
 */
#include "engine/core/math/Rect.h"

namespace engine {

void Rect::setRect(float x, float y, float width, float height) {
    origin.x = x;
    origin.y = y;
    size.width = width;
    size.height = height;
}

float Rect::getMinX() const {
    return origin.x;
}

float Rect::getMinY() const {
    return origin.y;
}

float Rect::getMaxX() const {
    return origin.x + size.width;
}

float Rect::getMaxY() const {
    return origin.y + size.height;
}

bool Rect::equals(const Rect& r) const {
    return origin.equals(r.origin) && size.equals(r.size);
}

bool Rect::containsPoint(const Point& p) const {
    return p.x >= getMinX() && getMaxX() >= p.x && p.y >= getMinY() && getMaxY() >= p.y;
}

bool Rect::intersectsRect(const Rect& r) const {
    // Negates the four ways to lie apart; a NaN edge fails its comparisons and so never separates
    // the two.
    return !(r.getMinX() > getMaxX() || getMinX() > r.getMaxX() || r.getMinY() > getMaxY() ||
             getMinY() > r.getMaxY());
}

} // namespace engine
