#pragma once

#include "engine/core/gl/GL.h"
#include "engine/core/runtime/EGLViewProtocol.h"

#include <SDL.h>

namespace bench {

// A hidden 64 × 64 window with a GL 2.1 context, current and with the engine's GL table loaded, for
// the benchmarks that draw (GL through Mesa under Xvfb, like the GL tests). Destroying it clears the
// GL table, deletes the context and the window and shuts SDL's video down again.
class GLWindow {
public:
    explicit GLWindow(const char* title = "bench");
    ~GLWindow();
    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;

    // False when there is no display or no GL context; SDL_GetError says why.
    bool isOpen() const { return m_open; }

private:
    bool m_videoStarted = false;
    bool m_open = false;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
};

// A 64 × 64 view without a window of its own: the director draws into whatever context is current.
class OffscreenView : public engine::EGLViewProtocol {
public:
    OffscreenView();
    void end() override;
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setKeyboardState(bool) override {}
};

// Gives the director an OffscreenView and the 2D projection.
void useOffscreenView();

// One hidden window with a GL context for all runs of a benchmark program, kept to the end; false
// when it could not be opened.
bool openGLOnce();

// The table with the GL entries a frame calls made no-ops, leaving the set-up's (textures, shaders)
// real: a frame then costs only the engine's own share.
engine::GLFunctions nullDrawingDriver(engine::GLFunctions table);

} // namespace bench
