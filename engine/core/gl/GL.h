#pragma once

// The one layer through which the engine calls GL. Every entry is a function pointer filled from
// GLEW (or the GL library for GL 1.1) by initGLFunctions, so tests can put wrappers in front of
// them to count binds, uploads and draws. No entry is ever null: without a context the table holds
// entries that do nothing, so headless runs take the same paths as a real one.

#include <string>

#ifndef GLEW_NO_GLU
#define GLEW_NO_GLU
#endif
#include <GL/glew.h>

namespace engine {

struct GLFunctions {
    // queries
    const GLubyte*(GLAPIENTRY* getString)(GLenum name);
    void(GLAPIENTRY* getIntegerv)(GLenum name, GLint* data);
    void(GLAPIENTRY* getFloatv)(GLenum name, GLfloat* data);
    GLboolean(GLAPIENTRY* isEnabled)(GLenum capability);
    GLenum(GLAPIENTRY* getError)();

    // state
    void(GLAPIENTRY* viewport)(GLint x, GLint y, GLsizei width, GLsizei height);
    void(GLAPIENTRY* scissor)(GLint x, GLint y, GLsizei width, GLsizei height);
    void(GLAPIENTRY* enable)(GLenum capability);
    void(GLAPIENTRY* disable)(GLenum capability);
    void(GLAPIENTRY* blendFunc)(GLenum source, GLenum destination);
    void(GLAPIENTRY* clearColor)(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    void(GLAPIENTRY* clearDepth)(GLclampd depth);
    void(GLAPIENTRY* depthFunc)(GLenum func);
    void(GLAPIENTRY* clear)(GLbitfield mask);

    // shaders and programs
    GLuint(GLAPIENTRY* createShader)(GLenum type);
    void(GLAPIENTRY* shaderSource)(GLuint shader, GLsizei count, const GLchar* const* strings,
                                   const GLint* lengths);
    void(GLAPIENTRY* compileShader)(GLuint shader);
    void(GLAPIENTRY* getShaderiv)(GLuint shader, GLenum name, GLint* value);
    void(GLAPIENTRY* getShaderInfoLog)(GLuint shader, GLsizei size, GLsizei* length, GLchar* log);
    void(GLAPIENTRY* deleteShader)(GLuint shader);
    GLuint(GLAPIENTRY* createProgram)();
    void(GLAPIENTRY* attachShader)(GLuint program, GLuint shader);
    void(GLAPIENTRY* bindAttribLocation)(GLuint program, GLuint index, const GLchar* name);
    void(GLAPIENTRY* linkProgram)(GLuint program);
    void(GLAPIENTRY* getProgramiv)(GLuint program, GLenum name, GLint* value);
    void(GLAPIENTRY* getProgramInfoLog)(GLuint program, GLsizei size, GLsizei* length, GLchar* log);
    void(GLAPIENTRY* useProgram)(GLuint program);
    void(GLAPIENTRY* deleteProgram)(GLuint program);
    GLint(GLAPIENTRY* getUniformLocation)(GLuint program, const GLchar* name);
    void(GLAPIENTRY* uniform1i)(GLint location, GLint value);
    void(GLAPIENTRY* uniform1f)(GLint location, GLfloat value);
    void(GLAPIENTRY* uniform2f)(GLint location, GLfloat x, GLfloat y);
    void(GLAPIENTRY* uniform4fv)(GLint location, GLsizei count, const GLfloat* values);
    void(GLAPIENTRY* uniformMatrix4fv)(GLint location, GLsizei count, GLboolean transpose,
                                       const GLfloat* values);

    // vertices
    void(GLAPIENTRY* enableVertexAttribArray)(GLuint index);
    void(GLAPIENTRY* disableVertexAttribArray)(GLuint index);
    void(GLAPIENTRY* vertexAttribPointer)(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                          GLsizei stride, const void* pointer);
    void(GLAPIENTRY* drawArrays)(GLenum mode, GLint first, GLsizei count);
    void(GLAPIENTRY* drawElements)(GLenum mode, GLsizei count, GLenum type, const void* indices);
    void(GLAPIENTRY* genBuffers)(GLsizei count, GLuint* buffers);
    void(GLAPIENTRY* bindBuffer)(GLenum target, GLuint buffer);
    void(GLAPIENTRY* bufferData)(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
    void(GLAPIENTRY* bufferSubData)(GLenum target, GLintptr offset, GLsizeiptr size, const void* data);
    void(GLAPIENTRY* deleteBuffers)(GLsizei count, const GLuint* buffers);

    // textures
    void(GLAPIENTRY* genTextures)(GLsizei count, GLuint* textures);
    void(GLAPIENTRY* activeTexture)(GLenum unit);
    void(GLAPIENTRY* bindTexture)(GLenum target, GLuint texture);
    void(GLAPIENTRY* texParameteri)(GLenum target, GLenum name, GLint value);
    void(GLAPIENTRY* pixelStorei)(GLenum name, GLint value);
    void(GLAPIENTRY* texImage2D)(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                 GLsizei height, GLint border, GLenum format, GLenum type,
                                 const void* pixels);
    void(GLAPIENTRY* compressedTexImage2D)(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                           GLsizei height, GLint border, GLsizei size, const void* data);
    void(GLAPIENTRY* deleteTextures)(GLsizei count, const GLuint* textures);
    void(GLAPIENTRY* readPixels)(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                 void* pixels);
    // Returns once every command given so far has been carried out.
    void(GLAPIENTRY* finish)();

    // framebuffers (core or ARB names; no-ops when the driver has neither, see glHasFramebuffers)
    void(GLAPIENTRY* genFramebuffers)(GLsizei count, GLuint* framebuffers);
    void(GLAPIENTRY* bindFramebuffer)(GLenum target, GLuint framebuffer);
    void(GLAPIENTRY* deleteFramebuffers)(GLsizei count, const GLuint* framebuffers);
    void(GLAPIENTRY* framebufferTexture2D)(GLenum target, GLenum attachment, GLenum textureTarget,
                                           GLuint texture, GLint level);
    GLenum(GLAPIENTRY* checkFramebufferStatus)(GLenum target);
    void(GLAPIENTRY* genRenderbuffers)(GLsizei count, GLuint* renderbuffers);
    void(GLAPIENTRY* bindRenderbuffer)(GLenum target, GLuint renderbuffer);
    void(GLAPIENTRY* renderbufferStorage)(GLenum target, GLenum internalFormat, GLsizei width,
                                          GLsizei height);
    void(GLAPIENTRY* deleteRenderbuffers)(GLsizei count, const GLuint* renderbuffers);
    void(GLAPIENTRY* framebufferRenderbuffer)(GLenum target, GLenum attachment, GLenum renderbufferTarget,
                                              GLuint renderbuffer);
    void(GLAPIENTRY* generateMipmap)(GLenum target);
};

// The entry points the engine calls: the no-op table until a GL set-up fills it.
extern GLFunctions gl;

// Puts the no-op table into `gl`, as a dummy driver would answer: every entry does nothing;
// queries answer zero, null or false (glGetError GL_NO_ERROR, glGetUniformLocation -1), getters and
// glGen* write zeros, shader compile and program link statuses and glCheckFramebufferStatus report
// success. Also clears glHasFramebuffers. The table `gl` starts out like this; tests reset it here.
void resetGLFunctions();

// Whether the framebuffer entries of `gl` reach the driver. False for the no-op table; the set-up
// turns it on when the driver has the core or ARB entry points, the view when it found them under
// the extension names.
bool glHasFramebuffers();
void setGLHasFramebuffers(bool present);

// Sets up GL for the context that is current: requires GL 2.0 (GLSL), initialises GLEW and fills
// `gl`. On failure `gl` is left as it was; the step that failed and why (the version text it got,
// GLEW's status, the missing entry points) goes to glLog, a message box, and *failure when given.
// The caller then gives up creating the view. Framebuffer entries the driver lacks stay no-ops
// (glHasFramebuffers false); the view fills them from the EXT names where it supports those.
bool initGLFunctions(std::string* failure = nullptr);

// The steps of initGLFunctions, each reporting its own failure as described there.
// The version check: true for a GL version text of 2.0 or higher; otherwise shows
// "OpenGL version too old" and returns false.
bool checkGLVersion(const char* versionText, std::string* failure = nullptr);
// GLEW's result of glewInit: true for GLEW_OK.
bool checkGLLoaderStatus(GLenum status, std::string* failure = nullptr);
// Installs a table as a loader found it (null for entry points the driver lacks): false, naming
// the missing ones, when a required entry is null; framebuffer entries are optional (see above).
bool installGLFunctions(const GLFunctions& loaded, std::string* failure = nullptr);
// The entry points as GLEW has them (GLEW must be initialised); null where the driver lacks one.
GLFunctions loadGLFunctionTable();

// GL set-up and shader errors are reported through the engine hooks glLog and glMessageBox.
void glLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void showGLMessageBox(const char* title, const char* message);

// Set once something the engine cannot draw without failed to build (a shader that does not compile
// or link). The run loop ends the program with a non-zero exit code once it is set.
bool glFatalErrorOccurred();
void setGLFatalError(bool failed);

} // namespace engine
