#pragma once

#include <bit>
#include <cstdint>

namespace engine {

// Whether two floats are the same to the bit: what a kept result was worked out from is the same
// again. Unlike ==, 0 and -0 differ and a NaN equals the same NaN.
inline bool sameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

} // namespace engine
