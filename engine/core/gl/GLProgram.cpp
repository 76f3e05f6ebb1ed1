/*
 * Builds a GLSL program from up to two sources and then feeds it uniforms, skipping values that
 * have not changed. The steps depend on each other: initWithSources compiles and attaches,
 * bindAttribute fixes attribute slots, link makes the program usable, and updateUniforms finds the
 * locations that applyBuiltinUniforms later fills. The setters share one byte cache per program,
 * and GL applies them to the current program, so use has to come before them.
 */
#include "engine/core/gl/GLProgram.h"

#include "engine/core/base/EngineHooks.h"

#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/math/Matrix4.h"
#include "engine/core/math/MatrixStack.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {

namespace {

// The info log of a shader or program, or a note that the driver gave none.
template <class GetInfo, class GetLog> std::string infoLog(uint32_t name, GetInfo getInfo, GetLog getLog) {
    GLint length = 0;
    getInfo(name, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating null in this length, so 1 means an empty log. A log of 20
    // characters reports 21, getLog writes 20, and the text is cut to 20, which drops the
    // terminator.
    if (length <= 1)
        return "(the driver gave no details)";
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    getLog(name, length, &written, text.data());
    text.resize(static_cast<size_t>(written > 0 && written < length ? written : 0));
    return text.empty() ? "(the driver gave no details)" : text;
}

void reportBuildFailure(const char* what, const std::string& details) {
    glLog("%s:\n%s", what, details.c_str());
    std::string message = std::string(what) + ".\n\n" + details;
    showGLMessageBox("OpenGL error", message.c_str());
    setGLFatalError(true);
}

} // namespace

GLProgram::~GLProgram() {
    // Zero marks a name already given up: link and a failed compile zero the shader names, and
    // reset zeroes all three, so none is deleted twice.
    if (m_vertexShader)
        gl.deleteShader(m_vertexShader);
    if (m_fragmentShader)
        gl.deleteShader(m_fragmentShader);
    if (m_program)
        glStateDeleteProgram(m_program);
}

bool GLProgram::initWithSources(const char* vertexSource, const char* fragmentSource) {
    m_program = gl.createProgram();
    m_vertexShader = 0;
    m_fragmentShader = 0;
    // Cached values belong to an earlier program's locations; if kept, they could suppress the
    // first sends to the new one.
    m_uniformCache.clear();
    if (vertexSource) {
        if (!compileShader(&m_vertexShader, GL_VERTEX_SHADER, vertexSource))
            return false;
        gl.attachShader(m_program, m_vertexShader);
    }
    if (fragmentSource) {
        if (!compileShader(&m_fragmentShader, GL_FRAGMENT_SHADER, fragmentSource))
            return false;
        gl.attachShader(m_program, m_fragmentShader);
    }
    return true;
}

bool GLProgram::compileShader(uint32_t* shader, uint32_t type, const char* source) {
    if (!source)
        return false;
    *shader = gl.createShader(type);
    // GL joins the strings in order, so the header's declarations come before the source that uses
    // them. The null length array tells GL that both strings are null-terminated.
    const GLchar* sources[] = {ShaderUniformHeader, source};
    gl.shaderSource(*shader, 2, sources, nullptr);
    gl.compileShader(*shader);
    GLint status = GL_FALSE;
    gl.getShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    // The log has to be read before the shader is deleted.
    std::string details = infoLog(*shader, gl.getShaderiv, gl.getShaderInfoLog);
    gl.deleteShader(*shader);
    *shader = 0;
    reportBuildFailure(type == GL_VERTEX_SHADER ? "A vertex shader could not be compiled"
                                                : "A fragment shader could not be compiled",
                       details);
    return false;
}

void GLProgram::bindAttribute(const char* name, uint32_t index) {
    gl.bindAttribLocation(m_program, index, name);
}

bool GLProgram::link() {
    gl.linkProgram(m_program);
    // An attached shader is only flagged for deletion here; GL frees it once the program it is
    // attached to is deleted.
    if (m_vertexShader)
        gl.deleteShader(m_vertexShader);
    if (m_fragmentShader)
        gl.deleteShader(m_fragmentShader);
    m_vertexShader = 0;
    m_fragmentShader = 0;
    GLint status = GL_FALSE;
    gl.getProgramiv(m_program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    reportBuildFailure("A shader program could not be linked",
                       infoLog(m_program, gl.getProgramiv, gl.getProgramInfoLog));
    return false;
}

void GLProgram::updateUniforms() {
    static constexpr const char* names[UniformCount] = {
        UniformNamePMatrix, UniformNameMVMatrix, UniformNameMVPMatrix, UniformNameTime,
        UniformNameSinTime, UniformNameCosTime,  UniformNameRandom01,  UniformNameSampler,
    };
    for (int i = 0; i < UniformCount; ++i)
        m_uniforms[i] = gl.getUniformLocation(m_program, names[i]);
    // GL gives −1 for a uniform the shaders do not use, even though ShaderUniformHeader declares
    // it in each of them. One active time uniform is enough to set the flag.
    m_usesTime =
        m_uniforms[UniformTime] != -1 || m_uniforms[UniformSinTime] != -1 || m_uniforms[UniformCosTime] != -1;
    if (m_uniforms[UniformSampler] == -1)
        m_uniforms[UniformSampler] = gl.getUniformLocation(m_program, UniformNameSamplerFallback);
    // The sampler value goes to the current program, so this one is made current first, and it
    // stays current after the call.
    use();
    setUniformInt(m_uniforms[UniformSampler], 0);
}

void GLProgram::use() {
    glStateUseProgram(m_program);
}

int GLProgram::getUniformLocation(const char* name) const {
    return gl.getUniformLocation(m_program, name);
}

// Compares raw bytes, so a value of another size counts as changed. The new bytes are stored
// before anything is sent: a caller that gets true must make the GL call, or later equal values
// would be skipped.
bool GLProgram::updateUniformCache(int location, const void* data, size_t size) {
    if (location < 0)
        return false;
    auto bytes = static_cast<const unsigned char*>(data);
    auto found = m_uniformCache.find(location);
    if (found == m_uniformCache.end()) {
        m_uniformCache.emplace(location, std::vector<unsigned char>(bytes, bytes + size));
        return true;
    }
    std::vector<unsigned char>& cached = found->second;
    if (cached.size() == size && std::memcmp(cached.data(), bytes, size) == 0)
        return false;
    cached.assign(bytes, bytes + size);
    return true;
}

void GLProgram::setUniformInt(int location, int value) {
    if (updateUniformCache(location, &value, sizeof value))
        gl.uniform1i(location, value);
}

void GLProgram::setUniformFloat(int location, float value) {
    if (updateUniformCache(location, &value, sizeof value))
        gl.uniform1f(location, value);
}

void GLProgram::setUniformVec4(int location, float x, float y, float z, float w) {
    const float values[4] = {x, y, z, w};
    if (updateUniformCache(location, values, sizeof values))
        gl.uniform4fv(location, 1, values);
}

void GLProgram::setUniformVec4Array(int location, const float* values, uint32_t count) {
    // The array is compared as a whole: for count 2 that is 32 bytes, and one changed float sends
    // both vectors.
    if (updateUniformCache(location, values, sizeof(float) * 4 * count))
        gl.uniform4fv(location, static_cast<GLsizei>(count), values);
}

void GLProgram::setUniformMatrix4(int location, const float* matrix) {
    if (updateUniformCache(location, matrix, sizeof(float) * 16))
        gl.uniformMatrix4fv(location, 1, GL_FALSE, matrix);
}

void GLProgram::applyBuiltinUniforms() {
    Matrix4 projection;
    Matrix4 modelView;
    Matrix4 combined;
    getMatrix(MatrixModeProjection, &projection);
    getMatrix(MatrixModeModelView, &modelView);
    matrixMultiply(&combined, &projection, &modelView);
    setUniformMatrix4(m_uniforms[UniformPMatrix], projection.m);
    setUniformMatrix4(m_uniforms[UniformMVMatrix], modelView.m);
    setUniformMatrix4(m_uniforms[UniformMVPMatrix], combined.m);

    if (m_usesTime) {
        // Seconds since start as the time uniforms show it (the director's frame count × frame interval).
        float t = engineHooks().shaderTime ? engineHooks().shaderTime() : 0.0f;
        // For t = 2 the shader sees (0.2, 2, 4, 8).
        setUniformVec4(m_uniforms[UniformTime], t / 10.0f, t, t * 2.0f, t * 4.0f);
        setUniformVec4(m_uniforms[UniformSinTime], t / 8.0f, t / 4.0f, t / 2.0f, std::sin(t));
        setUniformVec4(m_uniforms[UniformCosTime], t / 8.0f, t / 4.0f, t / 2.0f, std::cos(t));
    }
    if (m_uniforms[UniformRandom01] != -1) {
        // Fifteen bits of the C generator, so that the values span 0 to 1 whatever its range.
        auto next = [] { return static_cast<float>(std::rand() & 0x7FFF) / 32767.0f; };
        // Separate statements fix the order of the four draws; as function arguments they could be
        // evaluated in any order.
        float x = next();
        float y = next();
        float z = next();
        float w = next();
        setUniformVec4(m_uniforms[UniformRandom01], x, y, z, w);
    }
}

void GLProgram::reset() {
    // With the names at zero the destructor deletes nothing, since a new context may have given
    // the same numbers to other objects.
    m_program = 0;
    m_vertexShader = 0;
    m_fragmentShader = 0;
    for (int& location : m_uniforms)
        location = 0;
    m_uniformCache.clear();
}

} // namespace engine
