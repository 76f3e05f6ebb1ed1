#pragma once

#include "platform/Display.h"

#include <vector>

namespace platform {

// A display for tests: a desktop mode, the modes it offers, and the mode it shows now, which fake
// windows change when they go fullscreen with a mode of their own.
class FakeDisplay : public Display {
public:
    bool currentMode(DisplayMode& mode) const override {
        mode = current;
        return present;
    }
    ScreenRect usableBounds() const override { return usable; }
    bool hasMode(int32_t width, int32_t height) const override {
        if (width == desktop.width && height == desktop.height)
            return true;
        for (const DisplayMode& mode : modes)
            if (mode.width == width && mode.height == height)
                return true;
        return false;
    }
    float horizontalDpi() const override { return dpi; }

    // A desktop of this size that shows its own mode, with all of it usable.
    void setDesktop(int32_t width, int32_t height) {
        desktop = {width, height, 60};
        current = desktop;
        usable = {0, 0, width, height};
    }

    DisplayMode desktop{1920, 1080, 60};
    DisplayMode current{1920, 1080, 60};
    std::vector<DisplayMode> modes;
    ScreenRect usable{0, 0, 1920, 1080};
    float dpi = 96.0f;
    bool present = true; // false: the display cannot be read
};

} // namespace platform
