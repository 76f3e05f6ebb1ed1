/*
 * Builds, multiplies and inverts 4×4 matrices in storage owned by the caller. The functions that
 * can fail decide so before they write to out, and multiplying and inverting work in a local
 * matrix that is copied out last, so their output may also be an input. The matrices act on column
 * vectors, so in a product the right-hand factor is applied first; matrixLookAt depends on that
 * order.
 */
#include "engine/core/math/Matrix4.h"

#include "engine/core/math/AffineTransform.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace engine {

namespace {

float& at(float* e, int row, int column) {
    return e[4 * column + row];
}

// Gauss-Jordan elimination with full pivoting; a is replaced by its inverse. False for a singular
// matrix (a then holds partial work).
bool gaussJordanInvert(float* a) {
    int columnOfStep[4] = {};
    int rowOfStep[4] = {};
    // One flag per index serves for both row and column, because every pivot is moved onto the
    // diagonal before it is used.
    int pivotUsed[4] = {};
    for (int step = 0; step < 4; ++step) {
        float biggest = 0.0f;
        int pivotRow = 0;
        int pivotColumn = 0;
        for (int row = 0; row < 4; ++row) {
            if (pivotUsed[row])
                continue;
            for (int column = 0; column < 4; ++column) {
                if (pivotUsed[column])
                    continue;
                float value = std::fabs(at(a, row, column));
                // With >=, a remainder of zeros still selects an unused cell, whose zero pivot
                // then reports the matrix as singular. With > the search would stay at (0, 0),
                // which may be a finished pivot with a non-zero value.
                if (value >= biggest) { // a later element wins a tie
                    biggest = value;
                    pivotRow = row;
                    pivotColumn = column;
                }
            }
        }
        pivotUsed[pivotColumn] = 1;
        if (pivotRow != pivotColumn) {
            for (int column = 0; column < 4; ++column)
                std::swap(at(a, pivotRow, column), at(a, pivotColumn, column));
        }
        rowOfStep[step] = pivotRow;
        columnOfStep[step] = pivotColumn;
        float pivot = at(a, pivotColumn, pivotColumn);
        if (pivot == 0.0f)
            return false;
        float inverse = 1.0f / pivot;
        // The inverse grows in place: the pivot's cell takes the identity's 1 and is then scaled
        // with its row, so a pivot of 4 ends as 0.25.
        at(a, pivotColumn, pivotColumn) = 1.0f;
        for (int column = 0; column < 4; ++column)
            at(a, pivotColumn, column) *= inverse;
        for (int row = 0; row < 4; ++row) {
            if (row == pivotColumn)
                continue;
            float factor = at(a, row, pivotColumn);
            // The factor is saved before its cell is cleared; the subtraction below then leaves
            // this column's entry of the inverse there instead of cancelling it to zero.
            at(a, row, pivotColumn) = 0.0f;
            for (int column = 0; column < 4; ++column)
                at(a, row, column) -= at(a, pivotColumn, column) * factor;
        }
    }
    // Swapping rows of the input swaps columns of its inverse. The swaps are undone last to first,
    // because swaps that share an index give a different result in another order.
    for (int step = 3; step >= 0; --step) {
        if (rowOfStep[step] == columnOfStep[step])
            continue;
        for (int row = 0; row < 4; ++row)
            std::swap(at(a, row, rowOfStep[step]), at(a, row, columnOfStep[step]));
    }
    return true;
}

} // namespace

Matrix4* matrixIdentity(Matrix4* out) {
    std::memset(out->m, 0, sizeof out->m);
    out->m[0] = out->m[5] = out->m[10] = out->m[15] = 1.0f;
    return out;
}

Matrix4* matrixAssign(Matrix4* out, const Matrix4* m) {
    if (out != m)
        *out = *m;
    return out;
}

Matrix4* matrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b) {
    // Writing straight into out would overwrite elements of a or b that later sums still read.
    Matrix4 product;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a->m[4 * k + row] * b->m[4 * column + k];
            product.m[4 * column + row] = sum;
        }
    }
    *out = product;
    return out;
}

Matrix4* matrixTranslation(Matrix4* out, float x, float y, float z) {
    matrixIdentity(out);
    out->m[12] = x;
    out->m[13] = y;
    out->m[14] = z;
    return out;
}

Matrix4* matrixOrthographic(Matrix4* out, float left, float right, float bottom, float top, float nearZ,
                            float farZ) {
    std::memset(out->m, 0, sizeof out->m);
    // Each axis is scaled and shifted to run from -1 to 1, so its two bounds must differ. With
    // left 0 and right 480, x = 0 gives -1 and x = 480 gives 1; z = -nearZ gives -1 and z = -farZ
    // gives 1.
    out->m[0] = 2.0f / (right - left);
    out->m[5] = 2.0f / (top - bottom);
    out->m[10] = -2.0f / (farZ - nearZ);
    out->m[12] = -((left + right) / (right - left));
    out->m[13] = -((bottom + top) / (top - bottom));
    out->m[14] = -((nearZ + farZ) / (farZ - nearZ));
    out->m[15] = 1.0f;
    return out;
}

Matrix4* matrixPerspective(Matrix4* out, float fovY, float aspect, float nearZ, float farZ) {
    float r = degreesToRadians(fovY / 2.0f);
    float s = static_cast<float>(std::sin(static_cast<double>(r)));
    float depth = farZ - nearZ;
    if (depth == 0.0f || s == 0.0f || aspect == 0.0f)
        return nullptr;
    float cot = static_cast<float>(std::cos(static_cast<double>(r))) / s;
    std::memset(out->m, 0, sizeof out->m);
    // The scale is the cotangent of half the field of view: 90 degrees gives about 1, and an
    // aspect of 2 halves it for x.
    out->m[5] = cot;
    out->m[0] = cot / aspect;
    out->m[10] = -(farZ + nearZ) / depth;
    // Makes w equal to -z, the divisor that shrinks distant points. With nearZ 1 and farZ 3,
    // elements 10 and 14 are -2 and -3, so z = -1 ends at -1 and z = -3 at 1 after the division.
    out->m[11] = -1.0f;
    out->m[14] = -2.0f * nearZ * farZ / depth;
    out->m[15] = 0.0f;
    return out;
}

Matrix4* matrixLookAt(Matrix4* out, const Vector3* eye, const Vector3* centre, const Vector3* up) {
    Vector3 f;
    vec3Normalize(&f, vec3Subtract(&f, centre, eye));
    Vector3 upNormal;
    vec3Normalize(&upNormal, up);
    Vector3 s;
    vec3Cross(&s, &f, &upNormal);
    vec3Normalize(&s, &s);
    Vector3 u;
    // The true up vector is worked out again from the side and forward vectors, so the up passed
    // in may lean. It must not be parallel to the viewing direction, where the cross product has
    // no direction.
    vec3Cross(&u, &s, &f);

    Matrix4 view;
    std::memset(view.m, 0, sizeof view.m);
    // The axes fill rows, not columns, which makes this the inverse of the camera's own rotation.
    // Forward is negated because the view looks along negative z.
    view.m[0] = s.x;
    view.m[4] = s.y;
    view.m[8] = s.z;
    view.m[1] = u.x;
    view.m[5] = u.y;
    view.m[9] = u.z;
    view.m[2] = -f.x;
    view.m[6] = -f.y;
    view.m[10] = -f.z;
    view.m[15] = 1.0f;

    Matrix4 translation;
    matrixTranslation(&translation, -eye->x, -eye->y, -eye->z);
    // The translation acts first and brings the eye to the origin, so the rotation then turns the
    // scene about the eye.
    return matrixMultiply(out, &view, &translation);
}

Matrix4* matrixInverse(Matrix4* out, const Matrix4* m) {
    Matrix4 work = *m;
    if (!gaussJordanInvert(work.m))
        return nullptr;
    *out = work;
    return out;
}

Matrix4* affineTransformToMatrix(const AffineTransform& t, Matrix4* out) {
    std::memset(out->m, 0, sizeof out->m);
    // The affine rows become columns here, because AffineTransform multiplies row vectors and this
    // matrix column vectors. Element 10 is 1 so that z passes through unchanged.
    out->m[0] = t.a;
    out->m[1] = t.b;
    out->m[4] = t.c;
    out->m[5] = t.d;
    out->m[12] = t.tx;
    out->m[13] = t.ty;
    out->m[10] = 1.0f;
    out->m[15] = 1.0f;
    return out;
}

float degreesToRadians(float degrees) {
    // 180 degrees gives about 3.14154, slightly less than π.
    return degrees * 0.017453f;
}

float squareFloat(float x) {
    return x * x;
}

} // namespace engine
