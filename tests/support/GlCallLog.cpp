/*
 * Swaps many entries of the global GL function table for lambdas that append a text line to the
 * live log and then forward to the table as it was. The lambdas capture nothing, so they reach the
 * log through g_active and the earlier entries through g_real. The constructor fills both before
 * it replaces the first entry, and the destructor puts the whole table back. A test reads the
 * lines from calls or tallies them by function name with count.
 */
#include "tests/support/GlCallLog.h"

#include <cassert>
#include <initializer_list>

namespace {

// The log the wrappers write to, set for as long as one exists; the constructor asserts that it is
// null, so logs cannot nest.
GlCallLog* g_active = nullptr;
// Wrappers forward through this copy because engine::gl holds the wrappers themselves by then, and
// calling through it would recurse without end.
engine::GLFunctions g_real{};

// Needs a live log, as g_active is used unchecked. Arguments are joined by commas without spaces:
// drawArrays with 4, 0 and 6 becomes "drawArrays(4,0,6)", and an empty list gives
// "createProgram()".
void record(const char* name, std::initializer_list<long long> args) {
    std::string entry = std::string(name) + "(";
    bool first = true;
    for (long long arg : args) {
        if (!first)
            entry += ",";
        entry += std::to_string(arg);
        first = false;
    }
    entry += ")";
    g_active->calls.push_back(std::move(entry));
}

} // namespace

// m_saved serves the destructor and g_real the wrappers; both are copied before the first
// replacement below.
GlCallLog::GlCallLog() : m_saved(engine::gl) {
    assert(!g_active);
    g_active = this;
    g_real = engine::gl;
    engine::GLFunctions& gl = engine::gl;

    gl.enable = [](GLenum cap) {
        record("enable", {cap});
        g_real.enable(cap);
    };
    gl.disable = [](GLenum cap) {
        record("disable", {cap});
        g_real.disable(cap);
    };
    gl.blendFunc = [](GLenum s, GLenum d) {
        record("blendFunc", {s, d});
        g_real.blendFunc(s, d);
    };
    gl.useProgram = [](GLuint p) {
        record("useProgram", {p});
        g_real.useProgram(p);
    };
    // The entry is written before the call is forwarded, so it cannot show the id of the new
    // program.
    gl.createProgram = []() -> GLuint {
        record("createProgram", {});
        return g_real.createProgram();
    };
    gl.deleteProgram = [](GLuint p) {
        record("deleteProgram", {p});
        g_real.deleteProgram(p);
    };
    gl.uniform1i = [](GLint loc, GLint v) {
        record("uniform1i", {loc, v});
        g_real.uniform1i(loc, v);
    };
    // Float values are not logged, only the location, so two calls that set different values at
    // one location leave identical entries.
    gl.uniform1f = [](GLint loc, GLfloat v) {
        record("uniform1f", {loc});
        g_real.uniform1f(loc, v);
    };
    gl.uniform2f = [](GLint loc, GLfloat x, GLfloat y) {
        record("uniform2f", {loc});
        g_real.uniform2f(loc, x, y);
    };
    gl.uniform4fv = [](GLint loc, GLsizei n, const GLfloat* v) {
        record("uniform4fv", {loc, n});
        g_real.uniform4fv(loc, n, v);
    };
    gl.uniformMatrix4fv = [](GLint loc, GLsizei n, GLboolean t, const GLfloat* v) {
        record("uniformMatrix4fv", {loc, n});
        g_real.uniformMatrix4fv(loc, n, t, v);
    };
    gl.enableVertexAttribArray = [](GLuint i) {
        record("enableVertexAttribArray", {i});
        g_real.enableVertexAttribArray(i);
    };
    gl.disableVertexAttribArray = [](GLuint i) {
        record("disableVertexAttribArray", {i});
        g_real.disableVertexAttribArray(i);
    };
    gl.drawArrays = [](GLenum mode, GLint first, GLsizei n) {
        record("drawArrays", {mode, first, n});
        g_real.drawArrays(mode, first, n);
    };
    gl.drawElements = [](GLenum mode, GLsizei n, GLenum type, const void* indices) {
        record("drawElements", {mode, n, type});
        g_real.drawElements(mode, n, type, indices);
    };
    gl.bufferData = [](GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
        record("bufferData", {target, size, usage});
        g_real.bufferData(target, size, data, usage);
    };
    gl.bufferSubData = [](GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
        record("bufferSubData", {target, offset, size});
        g_real.bufferSubData(target, offset, size, data);
    };
    gl.activeTexture = [](GLenum unit) {
        record("activeTexture", {unit});
        g_real.activeTexture(unit);
    };
    gl.bindTexture = [](GLenum target, GLuint texture) {
        record("bindTexture", {target, texture});
        g_real.bindTexture(target, texture);
    };
    gl.deleteTextures = [](GLsizei n, const GLuint* textures) {
        record("deleteTextures", {n});
        g_real.deleteTextures(n, textures);
    };
    // The target and border are forwarded but not logged, so the entry starts with the level.
    gl.texImage2D = [](GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                       GLenum format, GLenum type, const void* pixels) {
        record("texImage2D", {level, internal, w, h, format, type});
        g_real.texImage2D(target, level, internal, w, h, border, format, type, pixels);
    };
    gl.compressedTexImage2D = [](GLenum target, GLint level, GLenum internal, GLsizei w, GLsizei h,
                                 GLint border, GLsizei size, const void* data) {
        record("compressedTexImage2D", {level, internal, w, h, size});
        g_real.compressedTexImage2D(target, level, internal, w, h, border, size, data);
    };
    gl.bindFramebuffer = [](GLenum target, GLuint framebuffer) {
        record("bindFramebuffer", {target, framebuffer});
        g_real.bindFramebuffer(target, framebuffer);
    };
}

// Restores the complete table, so any other change made to engine::gl during the log's life is
// undone too. The table goes back before g_active is cleared, so no installed wrapper can find it
// null.
GlCallLog::~GlCallLog() {
    engine::gl = m_saved;
    g_active = nullptr;
}

int GlCallLog::count(std::string_view name) const {
    int n = 0;
    for (const std::string& call : calls) {
        // The bracket must follow the name directly, so "enable" does not count
        // "enableVertexAttribArray(0)". The strict size test guarantees that there is a character
        // to look at after the name.
        if (call.size() > name.size() && call.compare(0, name.size(), name) == 0 && call[name.size()] == '(')
            ++n;
    }
    return n;
}
