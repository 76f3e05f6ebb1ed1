/*
 * Builds, combines and applies 2D affine transforms as plain values: each function reads its
 * inputs and returns a fresh result, so calls can be chained and no state is shared. Translating
 * and rotating are short forms of affineTransformConcat with the new step as the first transform.
 * Rectangles are mapped through the point function, corner by corner.
 */
#include "engine/core/math/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {

AffineTransform affineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return AffineTransform{a, b, c, d, tx, ty};
}

AffineTransform affineTransformIdentity() {
    return identityTransform;
}

Point pointApplyAffineTransform(const Point& p, const AffineTransform& t) {
    const double x = static_cast<double>(p.x);
    const double y = static_cast<double>(p.y);
    const double rx = static_cast<double>(t.a) * x + static_cast<double>(t.c) * y + static_cast<double>(t.tx);
    const double ry = static_cast<double>(t.b) * x + static_cast<double>(t.d) * y + static_cast<double>(t.ty);
    return Point(static_cast<float>(rx), static_cast<float>(ry));
}

Rect rectApplyAffineTransform(const Rect& r, const AffineTransform& t) {
    const float left = r.getMinX();
    const float bottom = r.getMinY();
    const float right = r.getMaxX();
    const float top = r.getMaxY();

    // All four corners are needed because a turn can make any of them the extreme one. A quarter
    // turn (0, 1, -1, 0, 0, 0) of a 2 by 1 rectangle at the origin gives x from -1 to 0 and y from
    // 0 to 2, so Rect(-1, 0, 1, 2).
    const Point leftBottom = pointApplyAffineTransform(Point(left, bottom), t);
    const Point rightBottom = pointApplyAffineTransform(Point(right, bottom), t);
    const Point leftTop = pointApplyAffineTransform(Point(left, top), t);
    const Point rightTop = pointApplyAffineTransform(Point(right, top), t);

    const float minX = std::min(std::min(leftBottom.x, rightBottom.x), std::min(leftTop.x, rightTop.x));
    const float maxX = std::max(std::max(leftBottom.x, rightBottom.x), std::max(leftTop.x, rightTop.x));
    const float minY = std::min(std::min(leftBottom.y, rightBottom.y), std::min(leftTop.y, rightTop.y));
    const float maxY = std::max(std::max(leftBottom.y, rightBottom.y), std::max(leftTop.y, rightTop.y));

    return Rect(minX, minY, maxX - minX, maxY - minY);
}

AffineTransform affineTransformTranslate(const AffineTransform& t, float tx, float ty) {
    // The offset goes through the linear part of t because it is applied first: with a = 2, c = 0
    // and tx = 10, translating by (3, 0) gives tx = 16, not 13.
    return AffineTransform{t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty};
}

AffineTransform affineTransformRotate(const AffineTransform& t, float angle) {
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float k = static_cast<float>(std::cos(static_cast<double>(angle)));
    // tx and ty stay as they are, since a rotation about the origin that comes before t does not
    // move the origin.
    return AffineTransform{
        t.a * k + t.c * s, t.b * k + t.d * s, t.c * k - t.a * s, t.d * k - t.b * s, t.tx, t.ty};
}

AffineTransform affineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform affineTransformInvert(const AffineTransform& t) {
    // det holds the reciprocal of the determinant. With a = 2, d = 4, tx = 6, ty = 8 and b = c = 0
    // it is 1/8, and the result has a = 0.5, d = 0.25, tx = -3, ty = -2, which takes (6, 8) back
    // to (0, 0).
    const float det = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransform{t.d * det,
                           -t.b * det,
                           -t.c * det,
                           t.a * det,
                           (t.c * t.ty - t.d * t.tx) * det,
                           (t.b * t.tx - t.a * t.ty) * det};
}

} // namespace engine
