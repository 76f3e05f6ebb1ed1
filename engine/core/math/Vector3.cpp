/*
 * Vector arithmetic in which the components are computed before vec3Fill stores the first, so out
 * may be one of the inputs.
 */
#include "engine/core/math/Vector3.h"

#include "engine/core/math/Matrix4.h"
#include "engine/core/math/Vector4.h"

#include <cmath>

namespace engine {

Vector3* vec3Fill(Vector3* out, float x, float y, float z) {
    out->x = x;
    out->y = y;
    out->z = z;
    return out;
}

Vector3* vec3Assign(Vector3* out, const Vector3* v) {
    if (out != v)
        *out = *v;
    return out;
}

Vector3* vec3Subtract(Vector3* out, const Vector3* a, const Vector3* b) {
    return vec3Fill(out, a->x - b->x, a->y - b->y, a->z - b->z);
}

Vector3* vec3Cross(Vector3* out, const Vector3* a, const Vector3* b) {
    return vec3Fill(out, a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
}

Vector3* vec3Normalize(Vector3* out, const Vector3* v) {
    float squares = v->x * v->x + v->y * v->y + v->z * v->z;
    // The squares are summed in single precision: a component of 2e19 overflows to infinity, which
    // makes scale 0 and the result a zero vector.
    float length = static_cast<float>(std::sqrt(static_cast<double>(squares)));
    float scale = 1.0f / length;
    return vec3Fill(out, v->x * scale, v->y * scale, v->z * scale);
}

Vector3* vec3TransformCoord(Vector3* out, const Vector3* v, const Matrix4* m) {
    // The w of 1 lets the matrix's translation, elements 12 to 14, take effect.
    Vector4 in{v->x, v->y, v->z, 1.0f};
    Vector4 r;
    vec4Transform(&r, &in, m);
    // The matrix must give a non-zero w here.
    return vec3Fill(out, r.x / r.w, r.y / r.w, r.z / r.w);
}

} // namespace engine
