/*
 * Filters GL state changes by comparing each request with the values last sent, held in the one
 * global glStateCache. A request that matches returns early; otherwise the cache and GL are
 * updated together. The filter holds only while both agree, which is why deleting an object also
 * clears its entry.
 */
#include "engine/core/gl/GLStateCache.h"

#include "engine/core/gl/GL.h"
#include "engine/core/math/MatrixStack.h"

namespace engine {

GLStateCache glStateCache;

void glStateUseProgram(uint32_t program) {
    if (program == glStateCache.currentProgram)
        return;
    glStateCache.currentProgram = program;
    gl.useProgram(program);
}

void glStateDeleteProgram(uint32_t program) {
    // GL may hand a deleted name out again. If the cache still held 5 and a new program also got
    // the name 5, glStateUseProgram would skip it.
    if (program == glStateCache.currentProgram)
        glStateCache.currentProgram = GLStateInvalid;
    gl.deleteProgram(program);
}

void glStateBindTexture2D(uint32_t texture) {
    if (texture == glStateCache.boundTextures[0])
        return;
    glStateCache.boundTextures[0] = texture;
    gl.activeTexture(GL_TEXTURE0);
    gl.bindTexture(GL_TEXTURE_2D, texture);
}

void glStateDeleteTexture(uint32_t texture) {
    if (texture == glStateCache.boundTextures[0])
        glStateCache.boundTextures[0] = GLStateInvalid;
    GLuint name = texture;
    gl.deleteTextures(1, &name);
}

void glStateBlendFunc(uint32_t source, uint32_t destination) {
    if (source == glStateCache.blendSource && destination == glStateCache.blendDestination)
        return;
    glStateCache.blendSource = source;
    glStateCache.blendDestination = destination;
    // Source × 1 + destination × 0 is the source itself, so blending can be off. The pair is
    // cached all the same, and the next different pair turns blending on again.
    if (source == GL_ONE && destination == GL_ZERO) {
        gl.disable(GL_BLEND);
    } else {
        gl.enable(GL_BLEND);
        gl.blendFunc(source, destination);
    }
}

namespace {

void setAttrib(bool& enabled, bool wanted, GLuint index) {
    if (enabled == wanted)
        return;
    if (wanted)
        gl.enableVertexAttribArray(index);
    else
        gl.disableVertexAttribArray(index);
    enabled = wanted;
}

} // namespace

void glStateEnableVertexAttribs(uint32_t flags) {
    // Flags of 5 turn position and texture coordinates on and colour off: a flag left out disables
    // its array.
    setAttrib(glStateCache.positionEnabled, flags & VertexAttribFlagPosition, VertexAttribPosition);
    setAttrib(glStateCache.colorEnabled, flags & VertexAttribFlagColor, VertexAttribColor);
    setAttrib(glStateCache.texCoordsEnabled, flags & VertexAttribFlagTexCoords, VertexAttribTexCoords);
}

void glStateInvalidate() {
    freeMatrixStacks();
    glStateCache.positionEnabled = false;
    glStateCache.colorEnabled = false;
    glStateCache.texCoordsEnabled = false;
    glStateCache.currentProgram = GLStateInvalid;
    for (uint32_t& texture : glStateCache.boundTextures)
        texture = GLStateInvalid;
    glStateCache.blendSource = GLStateInvalid;
    glStateCache.blendDestination = GLStateInvalid;
    glStateCache.vertexArrayObject = 0;
}

} // namespace engine
