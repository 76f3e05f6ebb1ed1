#pragma once

#include "engine/core/base/Object.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// Attribute names bound to VertexAttribPosition, VertexAttribColor and VertexAttribTexCoords.
inline constexpr const char* AttributeNamePosition = "a_position";
inline constexpr const char* AttributeNameColor = "a_color";
inline constexpr const char* AttributeNameTexCoord = "a_texCoord";

// Built-in uniforms the engine sets before each draw.
inline constexpr const char* UniformNamePMatrix = "CC_PMatrix";
inline constexpr const char* UniformNameMVMatrix = "CC_MVMatrix";
inline constexpr const char* UniformNameMVPMatrix = "CC_MVPMatrix";
inline constexpr const char* UniformNameTime = "CC_Time";
inline constexpr const char* UniformNameSinTime = "CC_SinTime";
inline constexpr const char* UniformNameCosTime = "CC_CosTime";
inline constexpr const char* UniformNameRandom01 = "CC_Random01";
inline constexpr const char* UniformNameSampler = "CC_Texture0";
inline constexpr const char* UniformNameSamplerFallback = "u_texture";

// Placed before every shader source as a separate string.
inline constexpr const char* ShaderUniformHeader = "uniform mat4 CC_PMatrix;\n"
                                                   "uniform mat4 CC_MVMatrix;\n"
                                                   "uniform mat4 CC_MVPMatrix;\n"
                                                   "uniform vec4 CC_Time;\n"
                                                   "uniform vec4 CC_SinTime;\n"
                                                   "uniform vec4 CC_CosTime;\n"
                                                   "uniform vec4 CC_Random01;\n"
                                                   "//CC INCLUDES END\n\n";

// A linked pair of GLSL shaders with fixed attribute bindings, the locations of the built-in
// uniforms, and a cache of the last value sent to each uniform so that unchanged values are not
// sent again.
//
// A shader that fails to compile or a program that fails to link is reported (log and message box),
// marks the GL fatal error (see GL.h) and makes the call return false.
class GLProgram : public Object {
public:
    enum Uniform {
        UniformPMatrix,
        UniformMVMatrix,
        UniformMVPMatrix,
        UniformTime,
        UniformSinTime,
        UniformCosTime,
        UniformRandom01,
        UniformSampler,
        UniformCount,
    };

    GLProgram() = default;
    ~GLProgram() override;

    // Either source may be null. False when a given source does not compile.
    bool initWithSources(const char* vertexSource, const char* fragmentSource);
    // Takes effect at link.
    void bindAttribute(const char* name, uint32_t index);
    // Links and deletes both shaders. False when the link fails.
    bool link();
    // Looks up the built-in uniform locations and sets the sampler to texture unit 0.
    void updateUniforms();
    // Makes the program current through the GL state cache.
    void use();

    int getUniformLocation(const char* name) const;
    // Each sends the value only when it differs from the cached one; location −1 does nothing.
    void setUniformInt(int location, int value);
    void setUniformFloat(int location, float value);
    void setUniformVec4(int location, float x, float y, float z, float w);
    void setUniformVec4Array(int location, const float* values, uint32_t count);
    void setUniformMatrix4(int location, const float* matrix);
    // Projection, model-view and combined matrices from the matrix stacks; time and random values
    // when the shaders use them.
    void applyBuiltinUniforms();
    // Forgets the GL names, the locations and the cached values without deleting anything in GL
    // (for a context that was lost).
    void reset();

    // True when the value differs from the cached one (which it then replaces); a negative location
    // reports no change and caches nothing.
    bool updateUniformCache(int location, const void* data, size_t size);

    uint32_t getProgram() const { return m_program; }
    int uniformLocation(Uniform uniform) const { return m_uniforms[uniform]; }
    bool usesTime() const { return m_usesTime; }

private:
    bool compileShader(uint32_t* shader, uint32_t type, const char* source);

    uint32_t m_program = 0;
    uint32_t m_vertexShader = 0;
    uint32_t m_fragmentShader = 0;
    int m_uniforms[UniformCount] = {};
    std::unordered_map<int, std::vector<unsigned char>> m_uniformCache;
    bool m_usesTime = false;
};

} // namespace engine
