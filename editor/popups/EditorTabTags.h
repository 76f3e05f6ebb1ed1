#pragma once

#include <cstdint>

// The parts on the face of an editor panel's tab (the catalogue's, the property panel's and the tool
// panel's): the plate while the panel is closed, the plate while it is open, and the icon.
struct EditorTabTags {
    static constexpr int32_t kClosedPlate = 0;
    static constexpr int32_t kOpenPlate = 1;
    static constexpr int32_t kIcon = 2;
};
