#pragma once

#include "platform/Display.h"

namespace platform {

// The primary display through SDL2 (display 0).
class SdlDisplay : public Display {
public:
    bool currentMode(DisplayMode& mode) const override;
    ScreenRect usableBounds() const override;
    bool hasMode(int32_t width, int32_t height) const override;
    float horizontalDpi() const override;
};

} // namespace platform
