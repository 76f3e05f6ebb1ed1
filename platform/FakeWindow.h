#pragma once

#include "platform/Window.h"

#include <set>
#include <string>

namespace platform {

class FakeDisplay;
class FakeWindowSystem;

// A window for tests that only records what is asked of it. Going fullscreen with a mode changes the
// fake display's current mode; leaving fullscreen or destroying the window gives it back.
class FakeWindow : public Window {
public:
    FakeWindow(FakeWindowSystem& system, const char* title, int32_t width, int32_t height);
    ~FakeWindow() override;

    void setTitle(const char* title) override { this->title = title; }
    void setSize(int32_t width, int32_t height) override;
    void getSize(int32_t& width, int32_t& height) const override {
        width = this->width;
        height = this->height;
    }
    void setPosition(int32_t x, int32_t y) override {
        this->x = x;
        this->y = y;
    }
    void show() override { shown = true; }
    void restore() override {
        maximized = false;
        ++restores;
    }
    bool isFullscreen() const override { return fullscreen; }
    bool isMaximized() const override { return maximized; }
    bool setFullscreen(const DisplayMode* mode) override;
    bool setWindowed() override;
    void captureMouse(bool capture) override { mouseCaptured = capture; }
    void showCursor(bool show) override { cursorShown = show; }
    bool getMousePosition(int32_t& x, int32_t& y) const override {
        x = mouseX;
        y = mouseY;
        return mouseOver;
    }
    bool createGLContext(std::string& error) override;
    void destroyGLContext() override { glContext = false; }
    bool hasGLContext() const override { return glContext; }
    void* getProcAddress(const char* name) override;
    bool setSwapInterval(int32_t interval) override;
    void swapBuffers() override { ++swaps; }

    std::string title;
    int32_t width;
    int32_t height;
    int32_t windowedWidth; // the size to come back to from fullscreen
    int32_t windowedHeight;
    int32_t x = 0;
    int32_t y = 0;
    bool shown = false;
    bool fullscreen = false;
    bool maximized = false;
    bool modeChanged = false; // the display shows a mode this window set
    bool mouseCaptured = false;
    bool cursorShown = true;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    bool mouseOver = false;
    bool glContext = false;
    std::string contextError; // non-empty: createGLContext fails with it
    bool swapControl = true;  // false: setSwapInterval fails
    int32_t swapInterval = -1;
    bool displayRestoreFails = false;
    // As an X server without a window manager does: a shown window that goes fullscreen is marked
    // so but keeps its size and place.
    bool fullscreenKeepsShownSize = false;
    bool fullscreenRefused = false;  // setFullscreen fails and changes nothing
    std::set<std::string> procNames; // the GL entry points getProcAddress finds
    unsigned swaps = 0;
    unsigned restores = 0;

private:
    FakeWindowSystem& m_system;
};

} // namespace platform
