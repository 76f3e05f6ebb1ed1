#pragma once

#include <cstdint>

namespace engine {

// An RGB colour of three bytes.
struct Color3B {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    friend bool operator==(const Color3B&, const Color3B&) = default;
};

inline constexpr Color3B whiteColor3B{255, 255, 255};
inline constexpr Color3B blackColor3B{0, 0, 0};

} // namespace engine
