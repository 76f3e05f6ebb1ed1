#include "engine/core/gl/GL.h"

#include "engine/core/base/EngineHooks.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine {

GLFunctions gl{};

namespace {

bool g_fatalError = false;

// The leading "major.minor" of a GL version text; false when it does not start with one.
bool parseVersion(const char* text, long* major, long* minor) {
    char* end = nullptr;
    *major = std::strtol(text, &end, 10);
    if (end == text || *end != '.')
        return false;
    const char* minorText = end + 1;
    *minor = std::strtol(minorText, &end, 10);
    return end != minorText;
}

} // namespace

void showGLMessageBox(const char* title, const char* message) {
    if (engineHooks().glMessageBox)
        engineHooks().glMessageBox(title, message);
}

void glLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    if (engineHooks().glLog)
        engineHooks().glLog(text.c_str());
}

bool glFatalErrorOccurred() {
    return g_fatalError;
}

void setGLFatalError(bool failed) {
    g_fatalError = failed;
}

namespace {

void showVersionTooOld(const char* versionText) {
    char message[256];
    std::snprintf(message, sizeof message,
                  "OpenGL 2.0 or higher is required (your version is %s). Please upgrade the driver of your "
                  "video card.",
                  versionText ? versionText : "unknown");
    showGLMessageBox("OpenGL version too old", message);
}

} // namespace

bool checkGLVersion(const char* versionText) {
    long major = 0;
    long minor = 0;
    if (versionText && parseVersion(versionText, &major, &minor) && major >= 2)
        return true;
    showVersionTooOld(versionText);
    return false;
}

void loadGLFunctionTable() {
    gl.getString = glGetString;
    gl.getIntegerv = glGetIntegerv;
    gl.isEnabled = glIsEnabled;
    gl.getError = glGetError;

    gl.viewport = glViewport;
    gl.scissor = glScissor;
    gl.enable = glEnable;
    gl.disable = glDisable;
    gl.blendFunc = glBlendFunc;
    gl.clearColor = glClearColor;
    gl.clearDepth = glClearDepth;
    gl.depthFunc = glDepthFunc;
    gl.clear = glClear;

    gl.createShader = glCreateShader;
    gl.shaderSource = glShaderSource;
    gl.compileShader = glCompileShader;
    gl.getShaderiv = glGetShaderiv;
    gl.getShaderInfoLog = glGetShaderInfoLog;
    gl.deleteShader = glDeleteShader;
    gl.createProgram = glCreateProgram;
    gl.attachShader = glAttachShader;
    gl.bindAttribLocation = glBindAttribLocation;
    gl.linkProgram = glLinkProgram;
    gl.getProgramiv = glGetProgramiv;
    gl.getProgramInfoLog = glGetProgramInfoLog;
    gl.useProgram = glUseProgram;
    gl.deleteProgram = glDeleteProgram;
    gl.getUniformLocation = glGetUniformLocation;
    gl.uniform1i = glUniform1i;
    gl.uniform1f = glUniform1f;
    gl.uniform4fv = glUniform4fv;
    gl.uniformMatrix4fv = glUniformMatrix4fv;

    gl.enableVertexAttribArray = glEnableVertexAttribArray;
    gl.disableVertexAttribArray = glDisableVertexAttribArray;
    gl.vertexAttribPointer = glVertexAttribPointer;
    gl.drawArrays = glDrawArrays;
    gl.drawElements = glDrawElements;
    gl.genBuffers = glGenBuffers;
    gl.bindBuffer = glBindBuffer;
    gl.bufferData = glBufferData;
    gl.bufferSubData = glBufferSubData;
    gl.deleteBuffers = glDeleteBuffers;

    gl.genTextures = glGenTextures;
    gl.activeTexture = glActiveTexture;
    gl.bindTexture = glBindTexture;
    gl.texParameteri = glTexParameteri;
    gl.pixelStorei = glPixelStorei;
    gl.texImage2D = glTexImage2D;
    gl.compressedTexImage2D = glCompressedTexImage2D;
    gl.deleteTextures = glDeleteTextures;
    gl.readPixels = glReadPixels;

    gl.genFramebuffers = glGenFramebuffers;
    gl.bindFramebuffer = glBindFramebuffer;
    gl.deleteFramebuffers = glDeleteFramebuffers;
    gl.framebufferTexture2D = glFramebufferTexture2D;
    gl.checkFramebufferStatus = glCheckFramebufferStatus;
    gl.genRenderbuffers = glGenRenderbuffers;
    gl.bindRenderbuffer = glBindRenderbuffer;
    gl.renderbufferStorage = glRenderbufferStorage;
    gl.deleteRenderbuffers = glDeleteRenderbuffers;
    gl.framebufferRenderbuffer = glFramebufferRenderbuffer;
    gl.generateMipmap = glGenerateMipmap;
}

bool initGLFunctions() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!checkGLVersion(version))
        return false;

    GLenum status = glewInit();
    if (status != GLEW_OK) {
        showGLMessageBox("OpenGL error", reinterpret_cast<const char*>(glewGetErrorString(status)));
        return false;
    }
    glLog("%s",
          GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader ? "Ready for GLSL" : "Not totally ready :(");
    glLog("%s", GLEW_VERSION_2_0 ? "Ready for OpenGL 2.0" : "OpenGL 2.0 not supported");
    if (!GLEW_VERSION_2_0) {
        // The version text claimed 2.0 but the loader found entry points missing.
        showVersionTooOld(version);
        return false;
    }
    loadGLFunctionTable();
    return true;
}

} // namespace engine
