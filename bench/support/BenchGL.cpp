/*
 * Gives benchmark programs a GL context and a director view with nothing shown on screen.
 * openGLOnce makes the hidden window, whose construction also loads the engine's GL table.
 * useOffscreenView supplies a view of the same 64 by 64 size but makes no context itself.
 * nullDrawingDriver works on a copy of a GL table, so the caller decides whether to install the
 * result.
 */
#include "bench/support/BenchGL.h"

#include "engine/core/gl/GL.h"
#include "engine/scene/director/Director.h"

namespace bench {

GLWindow::GLWindow(const char* title) {
    m_videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!m_videoStarted)
        return;
    // SDL reads these attributes while creating the window and context, so they must be set first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    m_window = SDL_CreateWindow(title, 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    m_context = m_window ? SDL_GL_CreateContext(m_window) : nullptr;
    m_open = m_context && engine::initGLFunctions();
}

// Also runs after a partly failed opening, so each stage is undone only if it was reached, the
// context before its window.
GLWindow::~GLWindow() {
    engine::resetGLFunctions();
    if (m_context)
        SDL_GL_DeleteContext(m_context);
    if (m_window)
        SDL_DestroyWindow(m_window);
    if (m_videoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

OffscreenView::OffscreenView() {
    setFrameSize(64, 64);
    setDesignSize(engine::Size(64, 64));
}

void OffscreenView::end() {
    delete this;
}

void useOffscreenView() {
    engine::Director* director = engine::Director::instance();
    director->setView(new OffscreenView());
    director->setProjection(engine::Director::kProjection2D);
}

bool openGLOnce() {
    // The static keeps the first result: after a failure, later calls return false without trying
    // again.
    static const bool open = (new GLWindow())->isOpen();
    return open;
}

namespace {

// The lambda captures nothing, so it converts to a plain function pointer; R() is zero, or nothing
// for void.
template <class R, class... Args> void makeNoOp(R(GLAPIENTRY*& entry)(Args...)) {
    entry = [](Args...) -> R { return R(); };
}

} // namespace

engine::GLFunctions nullDrawingDriver(engine::GLFunctions table) {
    makeNoOp(table.viewport);
    makeNoOp(table.scissor);
    makeNoOp(table.enable);
    makeNoOp(table.disable);
    makeNoOp(table.blendFunc);
    makeNoOp(table.clearColor);
    makeNoOp(table.clearDepth);
    makeNoOp(table.depthFunc);
    makeNoOp(table.clear);
    makeNoOp(table.useProgram);
    makeNoOp(table.uniform1i);
    makeNoOp(table.uniform1f);
    makeNoOp(table.uniform2f);
    makeNoOp(table.uniform4fv);
    makeNoOp(table.uniformMatrix4fv);
    makeNoOp(table.enableVertexAttribArray);
    makeNoOp(table.disableVertexAttribArray);
    makeNoOp(table.vertexAttribPointer);
    makeNoOp(table.drawArrays);
    makeNoOp(table.drawElements);
    makeNoOp(table.bindBuffer);
    makeNoOp(table.bufferData);
    makeNoOp(table.bufferSubData);
    makeNoOp(table.activeTexture);
    makeNoOp(table.bindTexture);
    makeNoOp(table.readPixels);
    // Returns 0, which is GL_NO_ERROR.
    makeNoOp(table.getError);
    return table;
}

} // namespace bench
