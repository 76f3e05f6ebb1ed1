#pragma once

#include <array>
#include <cstdint>

// What a cached reply answers: the pair of 32-bit keys finds the entry, and the 128-bit digest of
// the request's URL and body must match as well, so that two requests whose short keys collide
// never get each other's reply.
struct CacheKey {
    uint32_t urlKey = 0;  // murmurHash2 of the request URL's bytes
    uint32_t bodyKey = 0; // murmurHash2 of the request body's bytes (of none when there is no body)
    std::array<uint8_t, 16> digest{};

    bool operator==(const CacheKey&) const = default;
};

// One block of the response cache's address range, as it is held in memory and in the index file.
// A block whose keys are both 0 is free (its expiry and digest are then 0 too); a block whose expiry
// lies before the current time counts as free when storing and merging, keys or not.
struct CacheBlock {
    uint32_t urlKey = 0;
    uint32_t bodyKey = 0;
    uint32_t offset = 0;              // in the data file
    uint32_t size = 0;                // in bytes; for a live block the reply's length plus 4
    uint32_t expiry = 0;              // Unix time in seconds after which the block no longer counts
    std::array<uint8_t, 16> digest{}; // of the request the reply answers

    bool hasKeys() const { return urlKey != 0 || bodyKey != 0; }
    bool answers(const CacheKey& key) const {
        return urlKey == key.urlKey && bodyKey == key.bodyKey && digest == key.digest;
    }
    bool operator==(const CacheBlock&) const = default;
};
