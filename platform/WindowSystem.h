#pragma once

#include "platform/Display.h"
#include "platform/EventSource.h"
#include "platform/Window.h"

#include <memory>
#include <string>

namespace platform {

// Where windows, the display and the event queue come from: SDL2, or a fake that tests install.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    virtual Display& display() = 0;
    virtual EventSource& events() = 0;
    // A hidden, resizable window with the given title and client size, without a GL context yet;
    // null when none can be made (error tells why).
    virtual std::unique_ptr<Window> createWindow(const char* title, int32_t width, int32_t height,
                                                 std::string& error) = 0;
    // Whether touch input reaches the program as finger events.
    virtual bool supportsTouch() const = 0;
};

// The installed window system; SDL2 unless a test set another.
WindowSystem& windowSystem();
// Installs a window system (not owned); null restores the SDL2 one.
void setWindowSystem(WindowSystem* system);

} // namespace platform
