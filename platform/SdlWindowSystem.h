#pragma once

#include "platform/WindowSystem.h"

#include <memory>

namespace platform {

class SdlDisplay;
class SdlEventSource;

// Windows, the display and the event queue over SDL2. SDL's video subsystem starts on first use.
class SdlWindowSystem : public WindowSystem {
public:
    static SdlWindowSystem& shared();

    Display& display() override;
    EventSource& events() override;
    std::unique_ptr<Window> createWindow(const char* title, int32_t width, int32_t height,
                                         std::string& error) override;
    bool supportsTouch() const override { return true; }

    // Starts SDL's video subsystem unless it runs; false (with error set) when there is no display.
    static bool startVideo(std::string* error = nullptr);
    // Asks for the context every window gets: GL 2.1 compatibility, double-buffered RGBA8, depth 24,
    // stencil 8. Applies to the next window SDL creates.
    static void requestGlContextAttributes();

private:
    SdlWindowSystem();
    ~SdlWindowSystem() override;

    std::unique_ptr<SdlDisplay> m_display;
    std::unique_ptr<SdlEventSource> m_events;
};

} // namespace platform
