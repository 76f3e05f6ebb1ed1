#pragma once

#include "online/http/CacheBlock.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The response cache's two files, "netcache.meta" (the index) and "netcache.bin" (the data), both
// little-endian.
//
// Index: u32 format 2, u32 block count n, then n blocks of 36 bytes (URL key, body key, offset,
// size, expiry, then the 16-byte digest of the request) in offset order. The blocks tile the data
// file's address range of netCacheCapacity bytes without gap or overlap, and no two free blocks
// lie side by side. An index of any other format (format 1 had 20-byte blocks without the digest)
// is not read: the cache starts over, as it may at any time.
// Data: at the offset of every live block a u32 length L and the L bytes of the reply; the block's
// size is exactly L + 4.

inline constexpr uint32_t netCacheCapacity = 8388608; // 8 MiB
inline constexpr uint32_t netCacheIndexFormat = 2;
inline constexpr size_t netCacheIndexHeaderSize = 8;
inline constexpr size_t netCacheBlockSize = 36;

// The blocks of an index file. Nothing when the bytes are too short for the header, of another
// format, or when the count promises more blocks than the bytes hold, than the address range could
// tile or than maximumBlocks (the count is checked before anything is allocated for it). The blocks
// are not checked for their tiling.
std::optional<std::vector<CacheBlock>> readNetCacheIndex(std::span<const unsigned char> bytes,
                                                         uint64_t maximumBlocks = netCacheCapacity);

// The most blocks an index can hold beside a data file of the given size: every block with keys
// starts inside that file and is at least 5 bytes long, and free blocks never lie side by side.
uint64_t netCacheBlockLimit(uint64_t dataSize);

// True when the blocks, in order, tile 0 to netCacheCapacity: each offset is the sum of the sizes
// before it, no size is 0, and the sizes add up to the capacity. An empty list does not tile.
bool netCacheBlocksTile(std::span<const CacheBlock> blocks);

// The bytes of an index file holding the blocks in the order given.
std::vector<unsigned char> writeNetCacheIndex(std::span<const CacheBlock> blocks);

// The length word at the start of a live block's data, read from the data file's bytes at the
// block's offset; nothing when the bytes end before it. A block matches its data when the length
// plus 4 equals its size.
std::optional<uint32_t> readNetCacheLength(std::span<const unsigned char> data, uint32_t offset);
