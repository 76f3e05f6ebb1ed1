#pragma once

#include "platform/FakeDisplay.h"
#include "platform/FakeEventSource.h"
#include "platform/FakeWindow.h"
#include "platform/WindowSystem.h"

namespace platform {

// A window system for tests: a fake display, a fake event queue and fake windows. `window` is the
// window made last while it exists.
class FakeWindowSystem : public WindowSystem {
public:
    Display& display() override { return fakeDisplay; }
    EventSource& events() override { return fakeEvents; }
    std::unique_ptr<Window> createWindow(const char* title, int32_t width, int32_t height,
                                         std::string& error) override;
    bool supportsTouch() const override { return touch; }

    // Called by a fake window as it is destroyed.
    void windowGone(FakeWindow* gone);

    FakeDisplay fakeDisplay;
    FakeEventSource fakeEvents;
    FakeWindow* window = nullptr;
    unsigned windowsCreated = 0;
    unsigned windowsDestroyed = 0;
    bool failWindows = false; // createWindow fails
    bool touch = true;
    // Applied to every new window before it is handed out.
    std::function<void(FakeWindow&)> prepareWindow;
};

} // namespace platform
