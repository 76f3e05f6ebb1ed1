/*
 * Hashes a byte range in blocks of four, folds in the one to three bytes left over and mixes the
 * result once more.
 */
#include "services/bytes/MurmurHash2.h"

uint32_t murmurHash2(const void* bytes, size_t length) {
    constexpr uint32_t m = 0x5bd1e995;
    constexpr int r = 24;
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    uint32_t h = murmurHash2Seed ^ static_cast<uint32_t>(length);

    // Blocks are read byte by byte: little-endian on every machine, and no unaligned loads.
    for (; length >= 4; data += 4, length -= 4) {
        uint32_t k =
            uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
    }
    // Five bytes leave one, which enters at case 1; with none left, the multiplication there is
    // skipped too.
    switch (length) {
    case 3:
        h ^= uint32_t(data[2]) << 16;
        [[fallthrough]];
    case 2:
        h ^= uint32_t(data[1]) << 8;
        [[fallthrough]];
    case 1:
        h ^= data[0];
        h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}
