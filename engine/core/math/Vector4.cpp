/*
 * Fills four-component vectors and multiplies them by a matrix stored column by column.
 */
#include "engine/core/math/Vector4.h"

#include "engine/core/math/Matrix4.h"

namespace engine {

Vector4* vec4Fill(Vector4* out, float x, float y, float z, float w) {
    out->x = x;
    out->y = y;
    out->z = z;
    out->w = w;
    return out;
}

Vector4* vec4Transform(Vector4* out, const Vector4* v, const Matrix4* m) {
    const float* e = m->m;
    Vector4 in = *v;
    // With 5 in e[12] of an otherwise identity matrix, (1, 0, 0, 1) gets x = 1 * 1 + 5 * 1 = 6.
    return vec4Fill(out, e[0] * in.x + e[4] * in.y + e[8] * in.z + e[12] * in.w,
                    e[1] * in.x + e[5] * in.y + e[9] * in.z + e[13] * in.w,
                    e[2] * in.x + e[6] * in.y + e[10] * in.z + e[14] * in.w,
                    e[3] * in.x + e[7] * in.y + e[11] * in.z + e[15] * in.w);
}

} // namespace engine
