/*
 * Keeps a window's size, state and GL context as plain fields for a test to read or preset, and
 * passes display mode changes on to the window system's shared fake display. setFullscreen shows
 * the display's size, while the windowed size is remembered apart so that setWindowed can bring it
 * back.
 */
#include "platform/FakeWindow.h"

#include "platform/FakeWindowSystem.h"

namespace platform {

FakeWindow::FakeWindow(FakeWindowSystem& system, const char* title, int32_t width, int32_t height)
    : title(title ? title : ""), width(width), height(height), windowedWidth(width), windowedHeight(height),
      m_system(system) {}

FakeWindow::~FakeWindow() {
    // Only a window that set a mode itself gives the desktop mode back; the end of another window
    // leaves the display alone.
    if (modeChanged)
        m_system.fakeDisplay.current = m_system.fakeDisplay.desktop;
    m_system.windowGone(this);
}

void FakeWindow::setSize(int32_t width, int32_t height) {
    windowedWidth = width;
    windowedHeight = height;
    // In fullscreen only the remembered size changes, and it shows after setWindowed.
    if (!fullscreen) {
        this->width = width;
        this->height = height;
    }
}

bool FakeWindow::setFullscreen(const DisplayMode* mode) {
    if (fullscreenRefused)
        return false;
    FakeDisplay& display = m_system.fakeDisplay;
    if (mode) {
        // Tested before any assignment, so an unknown mode leaves display and window as they were.
        if (!display.hasMode(mode->width, mode->height))
            return false;
        display.current = *mode;
        modeChanged = true;
    }
    fullscreen = true;
    if (fullscreenKeepsShownSize && shown)
        return true;
    width = display.current.width;
    height = display.current.height;
    return true;
}

bool FakeWindow::setWindowed() {
    if (modeChanged) {
        m_system.fakeDisplay.current = m_system.fakeDisplay.desktop;
        modeChanged = false;
    }
    fullscreen = false;
    width = windowedWidth;
    height = windowedHeight;
    // The window is windowed again even when this returns false.
    return !displayRestoreFails;
}

bool FakeWindow::createGLContext(std::string& error) {
    if (!contextError.empty()) {
        error = contextError;
        return false;
    }
    glContext = true;
    return true;
}

namespace {
void fakeEntryPoint() {}
} // namespace

void* FakeWindow::getProcAddress(const char* name) {
    return procNames.count(name) ? reinterpret_cast<void*>(&fakeEntryPoint) : nullptr;
}

bool FakeWindow::setSwapInterval(int32_t interval) {
    if (!swapControl)
        return false;
    swapInterval = interval;
    return true;
}

} // namespace platform
