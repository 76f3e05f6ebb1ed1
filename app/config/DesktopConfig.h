#pragma once

#include <cstdint>

// The desktop configuration: the graphics settings of the configuration file. The window reads and
// writes its fields and saves after every change it makes.
class DesktopConfig {
public:
    enum Mode : int32_t { Fullscreen = 0, Windowed = 1, CustomResolution = 2 };

    // The one configuration, made with its defaults on first use.
    static DesktopConfig* instance();

    // Writes the whole configuration. Until the configuration file exists this only counts the
    // calls.
    void save();
    uint32_t saveCount() const { return m_saveCount; }

    int32_t mode = Windowed;
    int32_t width = 1280; // pixels of the window's client area or of the display
    int32_t height = 720;
    bool vsync = true;

private:
    uint32_t m_saveCount = 0;
};
