#pragma once

#include "engine/core/math/Point.h"
#include "engine/core/math/Rect.h"

namespace engine {

// A 2D affine transform: (x, y) maps to (a*x + c*y + tx, b*x + d*y + ty). As a 3x3 matrix its rows are
// (a, b, 0), (c, d, 0), (tx, ty, 1), with points as row vectors multiplied from the left.
struct AffineTransform {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
    float tx = 0.0f;
    float ty = 0.0f;
};

inline constexpr AffineTransform identityTransform{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

AffineTransform affineTransformMake(float a, float b, float c, float d, float tx, float ty);
AffineTransform affineTransformIdentity();

// Products and sums are formed in double precision; only the result is reduced to float.
Point pointApplyAffineTransform(const Point& p, const AffineTransform& t);
// The axis-aligned bounding rectangle of the four transformed corners of r.
Rect rectApplyAffineTransform(const Rect& r, const AffineTransform& t);

// t with a translation applied before it.
AffineTransform affineTransformTranslate(const AffineTransform& t, float tx, float ty);
// t with a rotation (radians, counter-clockwise) applied before it.
AffineTransform affineTransformRotate(const AffineTransform& t, float angle);
// The transform that applies t1 first, then t2.
AffineTransform affineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// The inverse of t. A singular t is not detected: the result then holds infinities or NaN.
AffineTransform affineTransformInvert(const AffineTransform& t);

} // namespace engine
