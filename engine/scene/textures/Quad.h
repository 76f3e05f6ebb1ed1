#pragma once

#include "engine/scene/textures/Color4B.h"

#include <cstddef>
#include <cstdint>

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

// The six indices of each of `count` quads, drawn as two triangles (0 1 2, 3 2 1), into `indices`.
// Truncated to 16 bits past quad 16383: such quads cannot be drawn.
inline void writeQuadIndices(uint16_t* indices, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t* six = indices + static_cast<size_t>(i) * 6;
        const auto first = static_cast<uint16_t>(i * 4);
        six[0] = first;
        six[1] = static_cast<uint16_t>(first + 1);
        six[2] = static_cast<uint16_t>(first + 2);
        six[3] = static_cast<uint16_t>(first + 3);
        six[4] = static_cast<uint16_t>(first + 2);
        six[5] = static_cast<uint16_t>(first + 1);
    }
}

} // namespace engine
