#pragma once

#include <cstdint>

namespace platform {

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0; // Hz; 0 when unknown
};

struct ScreenRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The primary display.
class Display {
public:
    virtual ~Display() = default;
    // The mode the display shows now: the desktop's, or the one a fullscreen window of ours set.
    virtual bool currentMode(DisplayMode& mode) const = 0;
    // The part of the desktop that windows may use (without task bars and panels).
    virtual ScreenRect usableBounds() const = 0;
    // Whether the display offers exactly this resolution.
    virtual bool hasMode(int32_t width, int32_t height) const = 0;
    // Horizontal dots per inch; 0 when the display does not tell.
    virtual float horizontalDpi() const = 0;
};

} // namespace platform
