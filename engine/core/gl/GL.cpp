/*
 * Fills and guards the table of GL function pointers that the engine calls. The table starts as a
 * set of stubs that need no context; initGLFunctions() checks the version text, starts GLEW,
 * collects its pointers and installs them only if the required ones are present. Two entry lists
 * drive the stubs, the loading and the null checks, so these stay in step. A failed step goes
 * through one helper that logs it, passes the reason back and shows a message, leaving the table
 * as it was. The table and two flags are shared global state.
 */
#include "engine/core/gl/GL.h"

#include "engine/core/base/EngineHooks.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace engine {

namespace {

// Every entry of the table with its GL name: the required ones, then the framebuffer ones, which
// a driver may offer only under extension names.
#define QUILLOW_GL_REQUIRED_ENTRIES(X)                                                                       \
    X(getString, glGetString)                                                                                \
    X(getIntegerv, glGetIntegerv)                                                                            \
    X(getFloatv, glGetFloatv)                                                                                \
    X(isEnabled, glIsEnabled)                                                                                \
    X(getError, glGetError)                                                                                  \
    X(viewport, glViewport)                                                                                  \
    X(scissor, glScissor)                                                                                    \
    X(enable, glEnable)                                                                                      \
    X(disable, glDisable)                                                                                    \
    X(blendFunc, glBlendFunc)                                                                                \
    X(clearColor, glClearColor)                                                                              \
    X(clearDepth, glClearDepth)                                                                              \
    X(depthFunc, glDepthFunc)                                                                                \
    X(clear, glClear)                                                                                        \
    X(createShader, glCreateShader)                                                                          \
    X(shaderSource, glShaderSource)                                                                          \
    X(compileShader, glCompileShader)                                                                        \
    X(getShaderiv, glGetShaderiv)                                                                            \
    X(getShaderInfoLog, glGetShaderInfoLog)                                                                  \
    X(deleteShader, glDeleteShader)                                                                          \
    X(createProgram, glCreateProgram)                                                                        \
    X(attachShader, glAttachShader)                                                                          \
    X(bindAttribLocation, glBindAttribLocation)                                                              \
    X(linkProgram, glLinkProgram)                                                                            \
    X(getProgramiv, glGetProgramiv)                                                                          \
    X(getProgramInfoLog, glGetProgramInfoLog)                                                                \
    X(useProgram, glUseProgram)                                                                              \
    X(deleteProgram, glDeleteProgram)                                                                        \
    X(getUniformLocation, glGetUniformLocation)                                                              \
    X(uniform1i, glUniform1i)                                                                                \
    X(uniform1f, glUniform1f)                                                                                \
    X(uniform2f, glUniform2f)                                                                                \
    X(uniform4fv, glUniform4fv)                                                                              \
    X(uniformMatrix4fv, glUniformMatrix4fv)                                                                  \
    X(enableVertexAttribArray, glEnableVertexAttribArray)                                                    \
    X(disableVertexAttribArray, glDisableVertexAttribArray)                                                  \
    X(vertexAttribPointer, glVertexAttribPointer)                                                            \
    X(drawArrays, glDrawArrays)                                                                              \
    X(drawElements, glDrawElements)                                                                          \
    X(genBuffers, glGenBuffers)                                                                              \
    X(bindBuffer, glBindBuffer)                                                                              \
    X(bufferData, glBufferData)                                                                              \
    X(bufferSubData, glBufferSubData)                                                                        \
    X(deleteBuffers, glDeleteBuffers)                                                                        \
    X(genTextures, glGenTextures)                                                                            \
    X(activeTexture, glActiveTexture)                                                                        \
    X(bindTexture, glBindTexture)                                                                            \
    X(texParameteri, glTexParameteri)                                                                        \
    X(pixelStorei, glPixelStorei)                                                                            \
    X(texImage2D, glTexImage2D)                                                                              \
    X(compressedTexImage2D, glCompressedTexImage2D)                                                          \
    X(deleteTextures, glDeleteTextures)                                                                      \
    X(readPixels, glReadPixels)                                                                              \
    X(finish, glFinish)

// A field of GLFunctions that is in neither list stays null in both the no-op and the loaded
// table, so a new entry must be added to one of them. Choosing this list makes the entry optional:
// its absence does not fail the set-up.
#define QUILLOW_GL_FRAMEBUFFER_ENTRIES(X)                                                                    \
    X(genFramebuffers, glGenFramebuffers)                                                                    \
    X(bindFramebuffer, glBindFramebuffer)                                                                    \
    X(deleteFramebuffers, glDeleteFramebuffers)                                                              \
    X(framebufferTexture2D, glFramebufferTexture2D)                                                          \
    X(checkFramebufferStatus, glCheckFramebufferStatus)                                                      \
    X(genRenderbuffers, glGenRenderbuffers)                                                                  \
    X(bindRenderbuffer, glBindRenderbuffer)                                                                  \
    X(renderbufferStorage, glRenderbufferStorage)                                                            \
    X(deleteRenderbuffers, glDeleteRenderbuffers)                                                            \
    X(framebufferRenderbuffer, glFramebufferRenderbuffer)                                                    \
    X(generateMipmap, glGenerateMipmap)

// The no-op driver. An entry without a special answer returns its type's zero.
template <class Entry> struct NoOp;
// The return and argument types are deduced from the type of the table's field, so each stub has
// exactly the signature and calling convention its pointer needs. A pointer result becomes null, a
// number 0, and a void entry just returns.
template <class R, class... Args> struct NoOp<R(GLAPIENTRY*)(Args...)> {
    static R GLAPIENTRY call(Args...) {
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

// How many values a glGet* writes for a name.
int valueCount(GLenum name) {
    // The count must match what GL writes: too few would leave part of the caller's array
    // uninitialised, too many would write past its end. A viewport query fills 4 values, a depth
    // range 2, and a name not listed here counts as 1, so querying a new multi-value name needs a
    // case.
    switch (name) {
    case GL_VIEWPORT:
    case GL_SCISSOR_BOX:
    case GL_COLOR_CLEAR_VALUE:
    case GL_COLOR_WRITEMASK:
    case GL_BLEND_COLOR:
        return 4;
    case GL_MAX_VIEWPORT_DIMS:
    case GL_DEPTH_RANGE:
    case GL_ALIASED_POINT_SIZE_RANGE:
    case GL_ALIASED_LINE_WIDTH_RANGE:
        return 2;
    default:
        return 1;
    }
}

void GLAPIENTRY noOpGetIntegerv(GLenum name, GLint* data) {
    for (int i = 0; i < valueCount(name); ++i)
        data[i] = 0;
}

void GLAPIENTRY noOpGetFloatv(GLenum name, GLfloat* data) {
    for (int i = 0; i < valueCount(name); ++i)
        data[i] = 0.0f;
}

// Compiling and linking succeed, so that headless runs build their programs like real ones.
void GLAPIENTRY noOpGetObjectiv(GLuint, GLenum name, GLint* value) {
    *value = name == GL_COMPILE_STATUS || name == GL_LINK_STATUS ? GL_TRUE : 0;
}

// Callers may pass null for the length or the buffer. With room for at least one character the log
// becomes an empty, terminated string; with size 0 the buffer is not touched.
void GLAPIENTRY noOpGetInfoLog(GLuint, GLsizei size, GLsizei* length, GLchar* log) {
    if (length)
        *length = 0;
    if (log && size > 0)
        log[0] = '\0';
}

// -1 is GL's own answer for a uniform it can't find, and GL ignores uniform calls on that
// location. Zero would be a valid location.
GLint GLAPIENTRY noOpGetUniformLocation(GLuint, const GLchar*) {
    return -1;
}

// GL reserves the name 0 and never generates it for an object, and the glDelete* calls ignore it,
// so these names can't be mistaken for real ones.
void GLAPIENTRY noOpGenNames(GLsizei count, GLuint* names) {
    for (GLsizei i = 0; i < count; ++i)
        names[i] = 0;
}

// The generic stub would answer 0, which is not the complete status, and code that checks its
// framebuffers would take that for a failure.
GLenum GLAPIENTRY noOpCheckFramebufferStatus(GLenum) {
    return GL_FRAMEBUFFER_COMPLETE;
}

// Zeros for the bytes of unsigned-byte pixels, rows packed tightly (never more than the caller's
// buffer holds at any pack alignment); other layouts are left untouched.
void GLAPIENTRY noOpReadPixels(GLint, GLint, GLsizei width, GLsizei height, GLenum format, GLenum type,
                               void* pixels) {
    // Stays 0 for a layout not listed below, which makes the final test skip the write.
    int bytesPerPixel = 0;
    if (type == GL_UNSIGNED_BYTE) {
        if (format == GL_RGBA || format == GL_BGRA)
            bytesPerPixel = 4;
        else if (format == GL_RGB || format == GL_BGR)
            bytesPerPixel = 3;
        else if (format == GL_LUMINANCE_ALPHA)
            bytesPerPixel = 2;
        else if (format == GL_ALPHA || format == GL_LUMINANCE || format == GL_RED)
            bytesPerPixel = 1;
    }
    // The sizes are widened before multiplying so that large images don't overflow an int. For 3
    // by 2 pixels of GL_RGB this clears 18 bytes, whereas GL at a pack alignment of 4 starts the
    // second row at byte 12 and needs 21, so the write stays inside a buffer sized for the real
    // call.
    if (bytesPerPixel > 0 && width > 0 && height > 0 && pixels)
        std::memset(pixels, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel);
}

constexpr GLFunctions makeNoOpTable() {
    GLFunctions table{};
#define QUILLOW_GL_NO_OP(field, name) table.field = NoOp<decltype(table.field)>::call;
    // Gives each listed entry its generic stub. The assignments after the two lists replace those
    // whose callers read a result back through a pointer or need a particular answer, so they must
    // stay after the lists or they would be overwritten.
    QUILLOW_GL_REQUIRED_ENTRIES(QUILLOW_GL_NO_OP)
    QUILLOW_GL_FRAMEBUFFER_ENTRIES(QUILLOW_GL_NO_OP)
#undef QUILLOW_GL_NO_OP
    table.getIntegerv = noOpGetIntegerv;
    table.getFloatv = noOpGetFloatv;
    // Shader and program queries have the same signature, and one function serves both because it
    // looks only at the status name.
    table.getShaderiv = noOpGetObjectiv;
    table.getProgramiv = noOpGetObjectiv;
    table.getShaderInfoLog = noOpGetInfoLog;
    table.getProgramInfoLog = noOpGetInfoLog;
    table.getUniformLocation = noOpGetUniformLocation;
    // The generic stub would return without writing, leaving the caller's names uninitialised.
    table.genBuffers = noOpGenNames;
    table.genTextures = noOpGenNames;
    table.genFramebuffers = noOpGenNames;
    table.genRenderbuffers = noOpGenNames;
    table.checkFramebufferStatus = noOpCheckFramebufferStatus;
    table.readPixels = noOpReadPixels;
    return table;
}

constexpr GLFunctions kNoOpTable = makeNoOpTable();

// Independent of the table: resetGLFunctions() does not clear it, so only setGLFatalError(false)
// does.
bool g_fatalError = false;
bool g_hasFramebuffers = false;

// The leading "major.minor" of a GL version text; false when it does not start with one.
bool parseVersion(const char* text, long* major, long* minor) {
    // strtol stops at the first character that is not part of the number. For "4.6.0 text" it
    // reads 4 and stops at the dot, then reads 6 and ignores the rest. "OpenGL ES 2.0" starts with
    // a letter, so nothing is read and the text is refused.
    char* end = nullptr;
    *major = std::strtol(text, &end, 10);
    if (end == text || *end != '.')
        return false;
    const char* minorText = end + 1;
    *minor = std::strtol(minorText, &end, 10);
    // At least one digit must follow the dot, so "2." is refused.
    return end != minorText;
}

} // namespace

// Initialised from a compile-time constant, so the pointers are already usable when static
// constructors in other files run.
GLFunctions gl = kNoOpTable;

void resetGLFunctions() {
    // The flag has to change together with the table, or callers would believe that the
    // framebuffer stubs reach a driver.
    gl = kNoOpTable;
    g_hasFramebuffers = false;
}

bool glHasFramebuffers() {
    return g_hasFramebuffers;
}

void setGLHasFramebuffers(bool present) {
    g_hasFramebuffers = present;
}

void showGLMessageBox(const char* title, const char* message) {
    // Without a hook the message is dropped.
    if (engineHooks().glMessageBox)
        engineHooks().glMessageBox(title, message);
}

// Formats in two passes: the first only measures the text, the second writes it into a string of
// exactly that size, so long messages are not cut.
void glLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // vsnprintf uses up the va_list it is given, so the measuring pass works on a copy and the
    // original remains valid for the second pass.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative length means the format could not be processed; the text is then empty, and the
    // hook is still called with it.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The extra 1 makes room for the terminator, which lands on the string's own closing null.
    // Without it the last character would be lost.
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

// A step of the set-up failed: the reason goes to the log and to *failure, the message to a box.
bool failSetUp(std::string* failure, const std::string& reason, const char* message, const char* title) {
    // The reason is passed as an argument and not as the format, because it can contain driver
    // text with percent signs.
    glLog("OpenGL set-up failed: %s", reason.c_str());
    if (failure)
        *failure = reason;
    showGLMessageBox(title, message);
    // The result is always false, so a failing step can report and return in one statement.
    return false;
}

bool failVersionTooOld(std::string* failure, const std::string& reason, const char* versionText) {
    char message[256];
    // snprintf cuts the message to fit, so a very long version text can't overrun the buffer; the
    // full reason is still logged.
    std::snprintf(message, sizeof message,
                  "OpenGL 2.0 or higher is required (your version is %s). Please upgrade the driver of your "
                  "video card.",
                  versionText ? versionText : "unknown");
    return failSetUp(failure, reason, message, "OpenGL version too old");
}

// The GL names of the required entries that are null, separated by ", ".
std::string missingRequiredEntries(const GLFunctions& table) {
    std::string missing;
// The # operator takes the name as written, before GLEW's macro of the same name is expanded, so
// the message shows "glCreateShader" and not GLEW's internal variable. With glClear and glFinish
// absent, the result is "glClear, glFinish".
#define QUILLOW_GL_CHECK(field, name)                                                                        \
    if (!table.field)                                                                                        \
        missing += std::string(missing.empty() ? "" : ", ") + #name;
    QUILLOW_GL_REQUIRED_ENTRIES(QUILLOW_GL_CHECK)
#undef QUILLOW_GL_CHECK
    return missing;
}

} // namespace

bool checkGLVersion(const char* versionText, std::string* failure) {
    long major = 0;
    long minor = 0;
    // The null test must come first, since parsing reads the text. The minor number only has to be
    // present: "2.0" and "4.6" pass, "1.5" fails on its major number.
    if (versionText && parseVersion(versionText, &major, &minor) && major >= 2)
        return true;
    std::string reason = versionText ? "version check: the context reports version \"" +
                                           std::string(versionText) + "\", 2.0 or higher is required"
                                     : "version check: the context reports no version (is one current?)";
    return failVersionTooOld(failure, reason, versionText);
}

bool checkGLLoaderStatus(GLenum status, std::string* failure) {
    if (status == GLEW_OK)
        return true;
    // The text may be null as far as the code below is concerned; it is then replaced by an empty
    // one, because a std::string can't be built from null.
    const char* text = reinterpret_cast<const char*>(glewGetErrorString(status));
    std::string reason =
        "GLEW initialisation: status " + std::to_string(status) + " (" + (text ? text : "") + ")";
    std::string message = "GLEW could not load the OpenGL entry points: " + std::string(text ? text : "") +
                          " (status " + std::to_string(status) + ").";
    return failSetUp(failure, reason, message.c_str(), "OpenGL error");
}

bool installGLFunctions(const GLFunctions& loaded, std::string* failure) {
    // Checked before anything is written to the shared table, which is what keeps the previous
    // entries in place on failure.
    const std::string missing = missingRequiredEntries(loaded);
    if (!missing.empty()) {
        std::string message = "The OpenGL driver lacks entry points the game needs (" + missing +
                              "). Please upgrade the driver of your video card.";
        return failSetUp(failure, "entry points: the driver lacks " + missing, message.c_str(),
                         "OpenGL error");
    }
    // Works on a copy, so the shared table is replaced in a single assignment after its gaps are
    // filled.
    GLFunctions table = loaded;
    // Framebuffer entries the driver lacks stay no-ops; the view may find them under other names.
#define QUILLOW_GL_KEEP_NO_OP(field, name)                                                                   \
    if (!table.field)                                                                                        \
        table.field = kNoOpTable.field;
    QUILLOW_GL_FRAMEBUFFER_ENTRIES(QUILLOW_GL_KEEP_NO_OP)
#undef QUILLOW_GL_KEEP_NO_OP
    gl = table;
    // Tests the table as loaded: in the filled copy this pointer is never null, so the flag would
    // be true even for stubs. One entry stands for the whole group, while gaps are filled entry by
    // entry.
    g_hasFramebuffers = loaded.genFramebuffers != nullptr;
    return true;
}

GLFunctions loadGLFunctionTable() {
    GLFunctions table{};
// Here the name is expanded, so for entry points GLEW manages this reads the variable that
// glewInit() fills. Called earlier, it would copy nulls. The GL 1.1 functions come straight from
// the GL library and are never null.
#define QUILLOW_GL_LOAD(field, name) table.field = name;
    QUILLOW_GL_REQUIRED_ENTRIES(QUILLOW_GL_LOAD)
    QUILLOW_GL_FRAMEBUFFER_ENTRIES(QUILLOW_GL_LOAD)
#undef QUILLOW_GL_LOAD
    return table;
}

bool initGLFunctions(std::string* failure) {
    // Calls the library directly, because the engine's table may still hold the stubs, whose
    // answer is null. glGetString belongs to GL 1.1 and so works before GLEW is started.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // A null text, as when no context is current, ends the set-up here, before glewInit(), which
    // needs a context.
    if (!checkGLVersion(version, failure))
        return false;
    if (!checkGLLoaderStatus(glewInit(), failure))
        return false;
    // These two lines only inform; the decision about an incomplete GL 2.0 is made below.
    glLog("%s",
          GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader ? "Ready for GLSL" : "Not totally ready :(");
    glLog("%s", GLEW_VERSION_2_0 ? "Ready for OpenGL 2.0" : "OpenGL 2.0 not supported");
    const GLFunctions loaded = loadGLFunctionTable();
    // If a required entry is missing, this branch is skipped on purpose so that
    // installGLFunctions() can fail with the names of the missing ones. The version is known to be
    // non-null here, since the first check passed.
    if (!GLEW_VERSION_2_0 && missingRequiredEntries(loaded).empty()) {
        // The version text claimed 2.0 and every entry point the engine calls is there, but the
        // loader found others of 2.0 missing.
        return failVersionTooOld(failure,
                                 "version check: the context reports version \"" + std::string(version) +
                                     "\" but GLEW finds OpenGL 2.0 incomplete",
                                 version);
    }
    return installGLFunctions(loaded, failure);
}

} // namespace engine
