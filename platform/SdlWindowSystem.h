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

private:
    SdlWindowSystem();
    ~SdlWindowSystem() override;

    std::unique_ptr<SdlDisplay> m_display;
    std::unique_ptr<SdlEventSource> m_events;
};

} // namespace platform
