#pragma once

#include <cstdint>

namespace engine {

// The GL blend factors of a draw: source and destination.
struct BlendFunc {
    uint32_t src = 0;
    uint32_t dst = 0;

    friend bool operator==(const BlendFunc&, const BlendFunc&) = default;
};

} // namespace engine
