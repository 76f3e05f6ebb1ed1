#include "bench/support/BenchGL.h"

#include "engine/core/gl/GL.h"
#include "engine/scene/director/Director.h"

namespace bench {

GLWindow::GLWindow(const char* title) {
    m_videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!m_videoStarted)
        return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    m_window = SDL_CreateWindow(title, 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    m_context = m_window ? SDL_GL_CreateContext(m_window) : nullptr;
    m_open = m_context && engine::initGLFunctions();
}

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

} // namespace bench
