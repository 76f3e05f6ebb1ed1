#pragma once

#include "engine/core/math/Vector3.h"

namespace engine {

struct AffineTransform;

// A 4×4 matrix in column-major order, as GL expects: element 4·column + row, so elements 12, 13
// and 14 hold the translation.
struct Matrix4 {
    float m[16];
};

// Each function writes its result into out and returns out (null where it can fail).
Matrix4* matrixIdentity(Matrix4* out);
Matrix4* matrixAssign(Matrix4* out, const Matrix4* m);
// a × b; out may be a or b.
Matrix4* matrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b);
Matrix4* matrixTranslation(Matrix4* out, float x, float y, float z);
Matrix4* matrixOrthographic(Matrix4* out, float left, float right, float bottom, float top, float nearZ,
                            float farZ);
// Vertical field of view in degrees. Null (out unchanged) when far equals near, the aspect ratio is 0
// or the field of view has a zero sine.
Matrix4* matrixPerspective(Matrix4* out, float fovY, float aspect, float nearZ, float farZ);
Matrix4* matrixLookAt(Matrix4* out, const Vector3* eye, const Vector3* centre, const Vector3* up);
// Null (out unchanged) when m is singular.
Matrix4* matrixInverse(Matrix4* out, const Matrix4* m);
// The GL form of a node's 2D transform.
Matrix4* affineTransformToMatrix(const AffineTransform& t, Matrix4* out);

// Uses the constant 0.017453, not the exact π/180.
float degreesToRadians(float degrees);
float squareFloat(float x);

} // namespace engine
