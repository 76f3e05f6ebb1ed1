#pragma once

#include <cstdint>

// The tags the join prompt and the character selection look up in mp-controller-selection.ccbi: the
// frame of a wide key name and that of a one-letter one, each with its label.
struct ControllerSelectionTags {
    static constexpr int32_t kWideKey = 0;
    static constexpr int32_t kNarrowKey = 1;
    static constexpr int32_t kKeyName = 0; // in a frame
};
