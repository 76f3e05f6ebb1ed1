/*
 * Tells GL how to read position and colour out of the array buffer bound by the caller, which must
 * be bound before the call.
 */
#include "engine/scene/primitives/PrimitiveVertex.h"

#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLStateCache.h"

#include <cstddef>

namespace engine::ui {

void describePrimitiveVertexAttributes() {
    glStateEnableVertexAttribs(VertexAttribFlagPosition | VertexAttribFlagColor);
    gl.vertexAttribPointer(VertexAttribPosition, 2, GL_FLOAT, GL_FALSE, sizeof(PrimitiveVertex),
                           reinterpret_cast<const void*>(offsetof(PrimitiveVertex, x)));
    // GL_TRUE scales the bytes to 0.0 to 1.0, so 51 reaches the shader as 0.2.
    gl.vertexAttribPointer(VertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(PrimitiveVertex),
                           reinterpret_cast<const void*>(offsetof(PrimitiveVertex, r)));
}

} // namespace engine::ui
