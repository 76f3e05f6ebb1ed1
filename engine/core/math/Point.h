#pragma once

namespace engine {

// A 2D point or vector of single-precision floats. Copied by value.
struct Point {
    float x;
    float y;

    constexpr Point() : x(0.0f), y(0.0f) {}
    constexpr Point(float px, float py) : x(px), y(py) {}
    constexpr Point(const Point& other) = default;
    constexpr Point& operator=(const Point& other) = default;

    void setPoint(float px, float py);

    Point operator+(const Point& p) const;
    Point operator-(const Point& p) const;
    // Division is not guarded: a zero divisor gives IEEE infinities or NaN.
    Point operator*(float s) const;
    Point operator/(float s) const;

    // True when both components differ by less than the single-precision epsilon (absolute, strict).
    bool equals(const Point& p) const;

    // This point rotated about the pivot, counter-clockwise for positive angles (radians).
    Point rotateByAngle(const Point& pivot, float angle) const;
};

inline constexpr Point zeroPoint{};

float pointLength(const Point& v);
float pointDistance(const Point& a, const Point& b);
// v scaled to unit length; (1, 0) when its length is exactly zero.
Point pointNormalize(const Point& v);
Point pointRotateByAngle(const Point& v, const Point& pivot, float angle);
// atan2(v.y, v.x) in radians, in [-pi, pi].
float pointToAngle(const Point& v);
// value clamped between the two bounds, which may come in either order.
float clampFloat(float value, float bound1, float bound2);

} // namespace engine
