#pragma once

#include "platform/Display.h"

#include <cstdint>
#include <string>

namespace platform {

// The program's window with its GL context (GL 2.1 compatibility, double-buffered RGBA8, depth 24,
// stencil 8). Sizes are client-area pixels. Destroying it releases the context and gives back any
// display mode it set.
class Window {
public:
    virtual ~Window() = default;

    virtual void setTitle(const char* title) = 0;
    // While fullscreen this is the size the window gets back when it leaves fullscreen.
    virtual void setSize(int32_t width, int32_t height) = 0;
    virtual void getSize(int32_t& width, int32_t& height) const = 0;
    virtual void setPosition(int32_t x, int32_t y) = 0;
    // Shows, raises and activates the window.
    virtual void show() = 0;
    // Back from minimised or maximised.
    virtual void restore() = 0;
    virtual bool isFullscreen() const = 0;
    virtual bool isMaximized() const = 0;

    // Covers the display: at the display's present mode when mode is null, else after switching the
    // display to that mode. The mode is given back when the window leaves fullscreen or goes.
    virtual bool setFullscreen(const DisplayMode* mode) = 0;
    // A decorated, resizable window again; gives back the display mode. False when the display
    // mode could not be given back.
    virtual bool setWindowed() = 0;

    // Keeps mouse events coming while a button is held outside the window.
    virtual void captureMouse(bool capture) = 0;
    virtual void showCursor(bool show) = 0;
    // The pointer in client coordinates; false when it is not over this window.
    virtual bool getMousePosition(int32_t& x, int32_t& y) const = 0;

    // Creates the GL context and makes it current; on failure error tells why.
    virtual bool createGLContext(std::string& error) = 0;
    virtual void destroyGLContext() = 0;
    virtual bool hasGLContext() const = 0;
    // A GL entry point of the current context by name; null when the driver has none.
    virtual void* getProcAddress(const char* name) = 0;
    // 1 waits for the vertical retrace, 0 does not. False when the driver has no swap control.
    virtual bool setSwapInterval(int32_t interval) = 0;
    virtual void swapBuffers() = 0;
};

} // namespace platform
