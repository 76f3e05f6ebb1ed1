#pragma once

#include <cstdint>

namespace engine {

// The graphics settings that the window reads at start and writes back after every change it
// makes: the display mode, the size of the window's client area or of the display, and vsync. The
// game installs its configuration file's settings as the engine hook displaySettings; without them
// the window keeps these defaults in memory.
class DisplaySettings {
public:
    enum Mode : int32_t { Fullscreen = 0, Windowed = 1, CustomResolution = 2 };

    virtual ~DisplaySettings() = default;

    // Writes the settings where they are kept; false when they could not be written. In memory there
    // is nothing to write.
    virtual bool save() { return true; }

    int32_t mode = Windowed;
    int32_t width = 1280; // pixels
    int32_t height = 720;
    bool vsync = true;
};

} // namespace engine
