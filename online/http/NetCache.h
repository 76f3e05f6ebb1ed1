#pragma once

#include "online/http/CacheBlock.h"
#include "services/user/UserFile.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The on-disk cache of HTTP replies: "<base>.bin" holds the reply bytes, "<base>.meta" describes how
// its 8 MiB address range is divided into blocks (NetCacheIndex.h), both in the cache folder of the
// user data folder. Entries are found by the pair of 32-bit hashes of their URL and body, and answer
// only a request whose 128-bit digest matches theirs too (CacheKey): a request whose short keys
// collide with an entry's is a miss, and its reply is not stored while that entry lives.
//
// Every operation holds the cache's own lock, so lookups and stores may come from any thread. The
// lock is taken after the HTTP client's, never before it.
//
// Damage of either file never ends the process: a missing index, one whose blocks do not tile the
// range, or data whose length word does not match its block deletes both files, and the cache
// starts over empty.
class NetCache {
public:
    // The current Unix time, low 32 bits. Tests give their own.
    using Clock = std::function<uint32_t()>;

    // Loads the index, or starts empty. A null clock reads the system's.
    explicit NetCache(Clock clock = nullptr, std::string baseName = "netcache");
    // Closes the data file. The index is not written: every store wrote it.
    ~NetCache();
    NetCache(const NetCache&) = delete;
    NetCache& operator=(const NetCache&) = delete;

    // The reply stored for the key, or nothing when absent, stored for another digest, expired (its
    // block is then freed) or damaged (the cache then starts over).
    std::optional<std::vector<unsigned char>> lookup(const CacheKey& key);
    // Writes the reply into the first free or expired block large enough, for lifetime seconds.
    // Nothing is stored for 0 bytes, for more than the range minus the length word, under a key pair
    // already present (even expired, even for another digest), or when no block is large enough.
    // True when stored.
    bool store(const CacheKey& key, const unsigned char* bytes, uint32_t length, int32_t lifetime);
    // Frees the block of the key pair, merged with its free neighbours.
    void remove(uint32_t urlKey, uint32_t bodyKey);
    // Frees every expired block, merging runs of them. The index is not written.
    void sweepExpired();
    // Whether the key is held, expired or not.
    bool contains(const CacheKey& key);
    // Deletes both files and starts over empty.
    void clear();

    // A copy of the block list in offset order.
    std::vector<CacheBlock> blocks();

    std::string indexName() const { return m_baseName + ".meta"; }
    std::string dataName() const { return m_baseName + ".bin"; }

private:
    using Key = std::pair<uint32_t, uint32_t>;

    uint32_t now() const;
    void open();
    void loadIndex();
    void checkIndex();
    void saveIndex();
    void reset();
    void reopenData();
    void closeAll();
    void startEmpty();
    size_t findBlockIndex(uint32_t offset) const;
    void freeBlock(size_t index);
    // Absorbs the expired blocks that follow the one at index into it.
    void absorbFollowing(size_t index, uint32_t time);
    void forget(const CacheBlock& block);
    // Frees the block in memory: no keys, no expiry, no digest.
    static void clearKeys(CacheBlock& block);

    std::mutex m_lock;
    Clock m_clock;
    std::map<Key, CacheBlock*> m_keys;
    std::vector<std::unique_ptr<CacheBlock>> m_blocks; // in offset order
    UserFile m_data;
    std::string m_baseName;
};
