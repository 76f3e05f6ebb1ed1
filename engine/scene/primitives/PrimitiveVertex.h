#pragma once

#include <cstdint>

namespace engine::ui {

// One vertex of the coloured primitives as GL reads it: the position (attribute 0, two floats at
// offset 0) and the colour (attribute 1, four normalised bytes at offset 8), 12 bytes apart.
struct PrimitiveVertex {
    float x;
    float y;
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};
static_assert(sizeof(PrimitiveVertex) == 12);

// Points attributes 0 and 1 at the array buffer that is bound, with the layout above.
void describePrimitiveVertexAttributes();

} // namespace engine::ui
