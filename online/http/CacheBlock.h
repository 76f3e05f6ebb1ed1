#pragma once

#include <cstdint>

// One block of the response cache's address range, as it is held in memory and in the index file.
// A block whose keys are both 0 is free (its expiry is then 0 too); a block whose expiry lies before
// the current time counts as free when storing and merging, keys or not.
struct CacheBlock {
    uint32_t urlKey = 0;  // murmurHash2 of the request URL's bytes
    uint32_t bodyKey = 0; // murmurHash2 of the request body's bytes (of none when there is no body)
    uint32_t offset = 0;  // in the data file
    uint32_t size = 0;    // in bytes; for a live block the reply's length plus 4
    uint32_t expiry = 0;  // Unix time in seconds after which the block no longer counts

    bool hasKeys() const { return urlKey != 0 || bodyKey != 0; }
    bool operator==(const CacheBlock&) const = default;
};
