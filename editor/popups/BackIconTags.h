#pragma once

#include <cstdint>

// The tags the editor's screens look up in back-icon.ccbi: a menu with the back item, and the
// controller button image.
struct BackIconTags {
    static constexpr int32_t kMenu = 0;
    static constexpr int32_t kItem = 0; // in the menu
    static constexpr int32_t kControllerIcon = 1;
};
