// netcache-dump: the blocks of a response cache index ("netcache.meta") and, given the data file
// ("netcache.bin"), the length word at each live block and whether it matches the block.
//   netcache-dump <netcache.meta> [<netcache.bin>] [--now <unix seconds>]
// Exits 0 when the index reads and tiles the range (and every live block matches its data), 1 when
// not, 2 on bad arguments or unreadable files.
#include "online/http/NetCacheIndex.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// Yields nullopt only when the file cannot be opened; an empty file comes back as an empty vector,
// so callers must still check the size.
std::optional<std::vector<unsigned char>> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

int main(int argc, char** argv) {
    const char* indexPath = nullptr;
    const char* dataPath = nullptr;
    std::optional<uint32_t> now;
    // The first path is the index and the second the data. A third clears indexPath and ends the
    // loop, so surplus arguments reach the same usage message as a missing path.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--now" && i + 1 < argc)
            now = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (!indexPath)
            indexPath = argv[i];
        else if (!dataPath)
            dataPath = argv[i];
        else
            indexPath = nullptr, i = argc;
    }
    if (!indexPath) {
        std::fprintf(stderr,
                     "usage: netcache-dump <netcache.meta> [<netcache.bin>] [--now <unix seconds>]\n");
        return 2;
    }
    const std::optional<std::vector<unsigned char>> index = readFile(indexPath);
    if (!index) {
        std::fprintf(stderr, "netcache-dump: cannot read %s\n", indexPath);
        return 2;
    }
    std::optional<std::vector<unsigned char>> data;
    // Without a data path the read is short-circuited and data stays empty, which later turns off
    // the per-block length checks.
    if (dataPath && !(data = readFile(dataPath))) {
        std::fprintf(stderr, "netcache-dump: cannot read %s\n", dataPath);
        return 2;
    }

    // Printed ahead of parsing, so an index that is then rejected still shows its format and block
    // count. The size test covers the two words read here.
    if (index->size() >= 8) {
        // Assembles a little-endian word byte by byte, whatever the host order: bytes 02 01 00 00
        // give 258.
        const auto word = [&](size_t at) {
            return uint32_t((*index)[at]) | uint32_t((*index)[at + 1]) << 8 |
                   uint32_t((*index)[at + 2]) << 16 | uint32_t((*index)[at + 3]) << 24;
        };
        std::printf("format %" PRIu32 ", %" PRIu32 " blocks, %zu bytes\n", word(0), word(4), index->size());
    }
    const std::optional<std::vector<CacheBlock>> blocks = readNetCacheIndex(*index);
    if (!blocks) {
        std::printf(
            "damaged: the file is too short for its header or its block count, or of another format\n");
        return 1;
    }
    // Records data mismatches only; the loop carries on after one so that the table lists every
    // block.
    bool sound = true;
    std::printf("%6s %10s %10s %10s %10s %10s  %s\n", "block", "url key", "body key", "offset", "size",
                "expiry", "state");
    for (size_t i = 0; i < blocks->size(); ++i) {
        const CacheBlock& block = (*blocks)[i];
        // Without --now no block is called expired. The comparison is strict: expiry 100 is live
        // at 100 and expired at 101.
        std::string state = !block.hasKeys() ? "free" : now && block.expiry < *now ? "expired" : "live";
        // Expired blocks are checked against the data as well; only free ones are skipped.
        if (block.hasKeys() && data) {
            const std::optional<uint32_t> length = readNetCacheLength(*data, block.offset);
            if (!length) {
                state += ", data missing";
                sound = false;
            } else {
                state += ", length " + std::to_string(*length);
                // A block's size counts its four-byte length word, so length 96 needs size 100.
                // Both sums are widened to 64 bits, since in 32 bits a length of 0xFFFFFFFF plus 4
                // would wrap to 3.
                if (uint64_t(*length) + 4 != block.size ||
                    block.offset + uint64_t(block.size) > data->size()) {
                    state += " (does not match)";
                    sound = false;
                }
            }
        }
        std::printf("%6zu 0x%08" PRIx32 " 0x%08" PRIx32 " %10" PRIu32 " %10" PRIu32 " %10" PRIu32 "  %s\n", i,
                    block.urlKey, block.bodyKey, block.offset, block.size, block.expiry, state.c_str());
    }
    // Tested after the table is printed, so the offsets and sizes behind a failure are already
    // visible.
    if (!netCacheBlocksTile(*blocks)) {
        std::printf("damaged: the blocks do not tile 0 to %" PRIu32 "\n", netCacheCapacity);
        return 1;
    }
    std::printf("the blocks tile 0 to %" PRIu32 "\n", netCacheCapacity);
    return sound ? 0 : 1;
}
