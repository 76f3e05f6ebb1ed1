#pragma once

#include "engine/core/runtime/DisplaySettings.h"

#include <cstdint>

// The desktop configuration: the graphics settings of the configuration file. The window reads and
// writes its fields and saves after every change it makes.
class DesktopConfig : public engine::DisplaySettings {
public:
    // The one configuration, made with its defaults on first use.
    static DesktopConfig* instance();

    // Writes the whole configuration. Until the configuration file exists this only counts the
    // calls.
    void save() override;
    uint32_t saveCount() const { return m_saveCount; }

private:
    uint32_t m_saveCount = 0;
};
