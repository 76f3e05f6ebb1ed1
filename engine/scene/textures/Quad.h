#pragma once

#include "engine/scene/textures/Color4B.h"

#include <cstddef>

namespace engine {

// One vertex of a textured quad as GL reads it: position, colour bytes, texture coordinates.
struct QuadVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    Color4B color;
    float u = 0.0f;
    float v = 0.0f;
};

// A textured quad: the vertices in the order top-left, bottom-left, top-right, bottom-right.
struct Quad {
    QuadVertex topLeft;
    QuadVertex bottomLeft;
    QuadVertex topRight;
    QuadVertex bottomRight;
};

static_assert(sizeof(QuadVertex) == 24);
static_assert(offsetof(QuadVertex, color) == 12);
static_assert(offsetof(QuadVertex, u) == 16);
static_assert(sizeof(Quad) == 96);

} // namespace engine
