// The response cache's index and data reader on arbitrary files (they lie in the user's folder,
// where anything may change them). The input is a u32 length n, then n bytes of index file, then
// the data file. Whatever the files hold, the cache loads, looks up every entry its index names,
// stores a reply, and its blocks tile the whole range after each step and after loading again.
#include "online/http/NetCache.h"
#include "fuzz/FuzzTempFolder.h"
#include "online/http/NetCacheIndex.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void checkTiling(NetCache& cache) {
    if (!netCacheBlocksTile(cache.blocks()))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        const std::string home = (FuzzTempFolder::path() / "xdg").string();
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        std::filesystem::create_directories(home + "/Quillow/cache");
        return home + "/Quillow/cache/";
    }();
    if (size < 4)
        return 0;
    size_t indexLength = data[0] | data[1] << 8 | data[2] << 16 | size_t(data[3]) << 24;
    indexLength = std::min(indexLength, size - 4);
    FuzzTempFolder::write("xdg/Quillow/cache/netcache.meta", data + 4, indexLength);
    FuzzTempFolder::write("xdg/Quillow/cache/netcache.bin", data + 4 + indexLength, size - 4 - indexLength);

    const NetCache::Clock clock = [] { return uint32_t(1000); };
    {
        NetCache cache(clock);
        checkTiling(cache);
        for (const CacheBlock& block : cache.blocks())
            if (block.hasKeys())
                cache.lookup(CacheKey{block.urlKey, block.bodyKey, block.digest});
        checkTiling(cache);
        const unsigned char reply[] = "a reply";
        cache.store(CacheKey{0x12345678, 0x9abcdef0, {}}, reply, sizeof reply, 60);
        checkTiling(cache);
        cache.sweepExpired();
        checkTiling(cache);
    }
    NetCache again(clock);
    checkTiling(again);
    return 0;
}
