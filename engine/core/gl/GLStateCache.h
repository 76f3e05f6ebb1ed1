#pragma once

#include <cstdint>

namespace engine {

// Attribute indices shared by every shader program.
enum VertexAttrib : uint32_t {
    VertexAttribPosition = 0,
    VertexAttribColor = 1,
    VertexAttribTexCoords = 2,
};

// Flags for glStateEnableVertexAttribs.
enum VertexAttribFlags : uint32_t {
    VertexAttribFlagNone = 0,
    VertexAttribFlagPosition = 1,
    VertexAttribFlagColor = 2,
    VertexAttribFlagTexCoords = 4,
    VertexAttribFlagPosColorTex = 7,
};

inline constexpr uint32_t GLStateInvalid = 0xFFFFFFFFu;
inline constexpr int GLStateTextureUnits = 16;

// What the engine last told GL, so that repeated state changes cost nothing. Only calls made through
// the functions below are known: code that changes GL state directly must invalidate the cache.
struct GLStateCache {
    GLStateCache() {
        for (uint32_t& texture : boundTextures)
            texture = GLStateInvalid;
    }

    uint32_t currentProgram = GLStateInvalid;
    uint32_t boundTextures[GLStateTextureUnits]; // only unit 0 is used
    uint32_t blendSource = GLStateInvalid;
    uint32_t blendDestination = GLStateInvalid;
    bool positionEnabled = false;
    bool colorEnabled = false;
    bool texCoordsEnabled = false;
    uint32_t vertexArrayObject = 0; // not used on this platform
};

extern GLStateCache glStateCache;

void glStateUseProgram(uint32_t program);
void glStateDeleteProgram(uint32_t program);
// Binds on texture unit 0.
void glStateBindTexture2D(uint32_t texture);
void glStateDeleteTexture(uint32_t texture);
// (GL_ONE, GL_ZERO) turns blending off.
void glStateBlendFunc(uint32_t source, uint32_t destination);
void glStateEnableVertexAttribs(uint32_t flags);
// Forgets everything (and frees the matrix stacks), so that the next call of each kind reaches GL.
void glStateInvalidate();

} // namespace engine
