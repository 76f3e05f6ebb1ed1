/*
 * Converts the cache's block list to and from the bytes of its index file and does the arithmetic
 * that judges a loaded index. Reading checks the format, the count and the byte length only, so
 * netCacheBlocksTile has to pass before the offsets and sizes are relied on. Nothing here keeps
 * state; the reader and the writer must agree on field order and block size.
 */
#include "online/http/NetCacheIndex.h"

#include "engine/core/files/ByteCursor.h"

std::optional<std::vector<CacheBlock>> readNetCacheIndex(std::span<const unsigned char> bytes,
                                                         uint64_t maximumBlocks) {
    engine::ByteCursor cursor(bytes);
    const uint32_t format = cursor.u32();
    const uint32_t count = cursor.u32();
    if (cursor.failed() || format != netCacheIndexFormat)
        return std::nullopt;
    // A count from the disk drives the allocation below: it must fit the bytes that follow and the
    // address range (every block is at least one byte long).
    if (count > cursor.remaining() / netCacheBlockSize || count > netCacheCapacity || count > maximumBlocks)
        return std::nullopt;
    std::vector<CacheBlock> blocks;
    blocks.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        CacheBlock block;
        block.urlKey = cursor.u32();
        block.bodyKey = cursor.u32();
        block.offset = cursor.u32();
        block.size = cursor.u32();
        block.expiry = cursor.u32();
        for (uint8_t& byte : block.digest)
            byte = cursor.u8();
        blocks.push_back(block);
    }
    if (cursor.failed())
        return std::nullopt;
    // Bytes left over after the last block are ignored.
    return blocks;
}

// Rounds dataSize / 5 up for the blocks with keys, then allows a free block before, between and
// after them: 12 bytes give 3 such blocks and a limit of 7, an empty file gives 1.
uint64_t netCacheBlockLimit(uint64_t dataSize) {
    // A block with keys starts inside the data file and is at least 5 bytes long.
    return 2 * ((dataSize + 4) / 5) + 1;
}

bool netCacheBlocksTile(std::span<const CacheBlock> blocks) {
    if (blocks.empty())
        return false;
    // 64 bits wide, so that sizes from a damaged index cannot wrap round to the capacity.
    uint64_t sum = 0;
    for (const CacheBlock& block : blocks) {
        if (block.offset != sum || block.size == 0)
            return false;
        sum += block.size;
    }
    return sum == netCacheCapacity;
}

namespace {

void putU32(std::vector<unsigned char>& out, uint32_t value) {
    // Lowest byte first on any machine: 0x01020304 goes out as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

} // namespace

std::vector<unsigned char> writeNetCacheIndex(std::span<const CacheBlock> blocks) {
    std::vector<unsigned char> out;
    out.reserve(netCacheIndexHeaderSize + netCacheBlockSize * blocks.size());
    putU32(out, netCacheIndexFormat);
    putU32(out, static_cast<uint32_t>(blocks.size()));
    for (const CacheBlock& block : blocks) {
        putU32(out, block.urlKey);
        putU32(out, block.bodyKey);
        putU32(out, block.offset);
        putU32(out, block.size);
        putU32(out, block.expiry);
        out.insert(out.end(), block.digest.begin(), block.digest.end());
    }
    return out;
}

std::optional<uint32_t> readNetCacheLength(std::span<const unsigned char> data, uint32_t offset) {
    engine::ByteCursor cursor(data);
    if (!cursor.seek(offset))
        return std::nullopt;
    const uint32_t length = cursor.u32();
    if (cursor.failed())
        return std::nullopt;
    return length;
}
