/*
 * Declares a window that owns its SDL handle and an optional OpenGL context, both released on
 * destruction.
 */
#pragma once

#include "platform/Window.h"

// Declared here so that users of this header don't need SDL's own.
struct SDL_Window;

namespace platform {

class SdlWindow : public Window {
public:
    // Takes over the window.
    explicit SdlWindow(SDL_Window* window);
    ~SdlWindow() override;
    // A copy would destroy the same SDL window twice.
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void setTitle(const char* title) override;
    void setSize(int32_t width, int32_t height) override;
    void getSize(int32_t& width, int32_t& height) const override;
    void setPosition(int32_t x, int32_t y) override;
    void show() override;
    void restore() override;
    bool isFullscreen() const override;
    bool isMaximized() const override;
    bool setFullscreen(const DisplayMode* mode) override;
    bool setWindowed() override;
    void captureMouse(bool capture) override;
    void showCursor(bool show) override;
    bool getMousePosition(int32_t& x, int32_t& y) const override;
    bool createGLContext(std::string& error) override;
    void destroyGLContext() override;
    bool hasGLContext() const override { return m_context != nullptr; }
    void* getProcAddress(const char* name) override;
    bool setSwapInterval(int32_t interval) override;
    void swapBuffers() override;

private:
    // Not checked for null here, so the caller must pass a window that was really created.
    SDL_Window* m_window;
    // Holds SDL's context handle, which is itself a pointer; null means no context, and
    // destroyGLContext resets it so that a new one can be made.
    void* m_context = nullptr;
};

} // namespace platform
