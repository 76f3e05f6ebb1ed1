#pragma once

#include <cstdint>
#include <string_view>

// The key under which the achievement cache keeps an achievement: h = h * 65599 + byte over the
// name, each byte read as a signed 8-bit value (so bytes from 0x80 on subtract), in unsigned 32-bit
// arithmetic; the key is h ^ (h >> 16), the shift logical. Two names with one key share an entry.
inline uint32_t achievementKey(std::string_view name) {
    uint32_t h = 0;
    for (char c : name)
        h = h * 65599u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
    return h ^ (h >> 16);
}
