#pragma once

namespace engine {

struct Matrix4;

struct Vector4 {
    float x;
    float y;
    float z;
    float w;
};

Vector4* vec4Fill(Vector4* out, float x, float y, float z, float w);
// m × v, with v as a column vector; out may be v.
Vector4* vec4Transform(Vector4* out, const Vector4* v, const Matrix4* m);

} // namespace engine
