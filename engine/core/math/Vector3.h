#pragma once

namespace engine {

struct Matrix4;

struct Vector3 {
    float x;
    float y;
    float z;
};

// Each function writes its result into out and returns out.
Vector3* vec3Fill(Vector3* out, float x, float y, float z);
Vector3* vec3Assign(Vector3* out, const Vector3* v);
Vector3* vec3Subtract(Vector3* out, const Vector3* a, const Vector3* b);
Vector3* vec3Cross(Vector3* out, const Vector3* a, const Vector3* b);
// No zero test: a zero vector gives non-finite components.
Vector3* vec3Normalize(Vector3* out, const Vector3* v);
// (v, 1) transformed by m, then divided by the resulting w.
Vector3* vec3TransformCoord(Vector3* out, const Vector3* v, const Matrix4* m);

} // namespace engine
