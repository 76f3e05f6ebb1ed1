/*
 * Arithmetic on 2D float vectors: apart from setPoint, which writes in place, the functions return
 * new values and leave their operands alone. Distance and normalising both go through pointLength,
 * and roots and trigonometry are computed in double and then narrowed to float.
 */
#include "engine/core/math/Point.h"

#include <cfloat>
#include <cmath>

namespace engine {

void Point::setPoint(float px, float py) {
    x = px;
    y = py;
}

Point Point::operator+(const Point& p) const {
    return Point(x + p.x, y + p.y);
}

Point Point::operator-(const Point& p) const {
    return Point(x - p.x, y - p.y);
}

Point Point::operator*(float s) const {
    return Point(x * s, y * s);
}

Point Point::operator/(float s) const {
    return Point(x / s, y / s);
}

bool Point::equals(const Point& p) const {
    const float dx = x - p.x;
    const float dy = y - p.y;
    // The tolerance does not scale with the coordinates: from 1 upwards, neighbouring floats are
    // at least FLT_EPSILON apart, so there only identical values pass. A NaN component makes the
    // result false.
    return std::fabs(dx) < FLT_EPSILON && std::fabs(dy) < FLT_EPSILON;
}

Point Point::rotateByAngle(const Point& pivot, float angle) const {
    const float cosA = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float sinA = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    // The offset from the pivot is turned and the pivot added back: (2, 1) about (1, 1) by a
    // quarter turn has offset (1, 0), which becomes (0, 1) and gives about (1, 2).
    return Point(cosA * dx - sinA * dy + pivot.x, sinA * dx + cosA * dy + pivot.y);
}

float pointLength(const Point& v) {
    const float squares = v.x * v.x + v.y * v.y;
    return static_cast<float>(std::sqrt(static_cast<double>(squares)));
}

float pointDistance(const Point& a, const Point& b) {
    return pointLength(a - b);
}

Point pointNormalize(const Point& v) {
    const float length = pointLength(v);
    if (length == 0.0f) {
        return Point(1.0f, 0.0f);
    }
    return v / length;
}

Point pointRotateByAngle(const Point& v, const Point& pivot, float angle) {
    return v.rotateByAngle(pivot, angle);
}

float pointToAngle(const Point& v) {
    return static_cast<float>(std::atan2(static_cast<double>(v.y), static_cast<double>(v.x)));
}

float clampFloat(float value, float bound1, float bound2) {
    float low = bound1;
    float high = bound2;
    if (low > high) {
        low = bound2;
        high = bound1;
    }
    // Bounds 10 and 0 have been swapped by now, so 5 stays 5. A NaN value fails both comparisons
    // and returns the upper bound.
    if (value < low) {
        return low;
    }
    if (value < high) {
        return value;
    }
    return high;
}

} // namespace engine
