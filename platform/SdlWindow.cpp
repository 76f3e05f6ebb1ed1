/*
 * Carries out window requests on one SDL window that it owns, along with at most one OpenGL
 * context. The context is made on request after construction and is needed before buffers are
 * swapped or a swap interval is set. Exclusive fullscreen also changes the display's mode, so it
 * arranges for that to be undone at exit.
 */
#include "platform/SdlWindow.h"

#include <SDL.h>

#include <cstdlib>

namespace platform {

SdlWindow::SdlWindow(SDL_Window* window) : m_window(window) {}

SdlWindow::~SdlWindow() {
    // The context goes first, as releasing it still needs the window.
    destroyGLContext();
    // Destroying a fullscreen window gives the display its own mode back.
    SDL_DestroyWindow(m_window);
}

void SdlWindow::setTitle(const char* title) {
    SDL_SetWindowTitle(m_window, title);
}

void SdlWindow::setSize(int32_t width, int32_t height) {
    SDL_SetWindowSize(m_window, width, height);
}

void SdlWindow::getSize(int32_t& width, int32_t& height) const {
    int w = 0;
    int h = 0;
    // This is the size in pixels to draw into; on a high-DPI display it can be larger than the
    // size given to setSize.
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    width = w;
    height = h;
}

void SdlWindow::setPosition(int32_t x, int32_t y) {
    SDL_SetWindowPosition(m_window, x, y);
}

void SdlWindow::show() {
    SDL_ShowWindow(m_window);
    SDL_RaiseWindow(m_window);
}

void SdlWindow::restore() {
    SDL_RestoreWindow(m_window);
}

bool SdlWindow::isFullscreen() const {
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool SdlWindow::isMaximized() const {
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED) != 0;
}

// Null means borderless fullscreen at the desktop's mode. Otherwise the exact size must exist: if
// 1000 by 700 is wanted and the closest mode is 1024 by 768, the result is false and the window is
// left as it was. The refresh rate may differ.
bool SdlWindow::setFullscreen(const DisplayMode* mode) {
    if (!mode)
        return SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    SDL_DisplayMode wanted{};
    wanted.w = mode->width;
    wanted.h = mode->height;
    wanted.refresh_rate = mode->refreshRate;
    SDL_DisplayMode found{};
    int display = SDL_GetWindowDisplayIndex(m_window);
    if (!SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &found) || found.w != mode->width ||
        found.h != mode->height)
        return false;
    if (SDL_SetWindowDisplayMode(m_window, &found) != 0)
        return false;
    // Shared by all windows, so the handler is registered once per process.
    static bool exitHandlerInstalled = false;
    if (!exitHandlerInstalled) {
        // However the program ends through exit, SDL gives the display its own mode back.
        std::atexit(SDL_Quit);
        exitHandlerInstalled = true;
    }
    return SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) == 0;
}

bool SdlWindow::setWindowed() {
    bool restored = SDL_SetWindowFullscreen(m_window, 0) == 0;
    // Border and resizing are set even if leaving fullscreen failed; the result speaks only for
    // that first step.
    SDL_SetWindowBordered(m_window, SDL_TRUE);
    SDL_SetWindowResizable(m_window, SDL_TRUE);
    return restored;
}

void SdlWindow::captureMouse(bool capture) {
    SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::showCursor(bool show) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlWindow::getMousePosition(int32_t& x, int32_t& y) const {
    // SDL's mouse state is relative to the window with mouse focus, so without that focus x and y
    // stay untouched.
    if (SDL_GetMouseFocus() != m_window)
        return false;
    int mx = 0;
    int my = 0;
    SDL_GetMouseState(&mx, &my);
    x = mx;
    y = my;
    return true;
}

bool SdlWindow::createGLContext(std::string& error) {
    // A second call keeps the existing context and succeeds.
    if (m_context)
        return true;
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

void SdlWindow::destroyGLContext() {
    if (!m_context)
        return;
    // Unbinds the context before deleting it, so it isn't left current on this thread.
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(m_context);
    m_context = nullptr;
}

void* SdlWindow::getProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

bool SdlWindow::setSwapInterval(int32_t interval) {
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void SdlWindow::swapBuffers() {
    SDL_GL_SwapWindow(m_window);
}

} // namespace platform
