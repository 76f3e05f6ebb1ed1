#pragma once

#include "online/http/NetCache.h"
#include "online/http/ResponseStore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

using CacheKeyHash = std::function<uint32_t(const void* bytes, size_t length)>;

// The response store that keeps replies in the on-disk cache (NetCache). Only a reply that the
// client marks for caching (a 2xx reply of a request with a lifetime) is written; the cache is swept
// of expired blocks at a store when the last sweep lies more than 1200 s back (the first store
// always sweeps).
class CachedResponseStore : public ResponseStore {
public:
    // A null short hash is murmurHash2; tests give their own to make keys collide.
    explicit CachedResponseStore(NetCache::Clock clock = nullptr, CacheKeyHash shortHash = nullptr);

    bool hasEntry(HttpRequest& request) override;
    // On a hit, writes the request's two keys and hands over the bytes.
    bool getEntry(HttpRequest& request, ResponseBytes& out) override;
    void store(HttpRequest& request, HttpResponse&& response, bool cacheIt) override;
    void remove(uint32_t urlKey, uint32_t bodyKey) override;
    void forget(const HttpRequest& request) override;
    void clear() override;

    NetCache& cache() { return *m_cache; }

private:
    uint32_t now() const;

    NetCache::Clock m_clock;
    CacheKeyHash m_shortHash;
    std::unique_ptr<NetCache> m_cache;
    // Read and written only inside stores, which the client's lock serialises.
    uint32_t m_lastCacheSweep = 0;
};

// The cache key of a request: the short hash (murmurHash2 when null) of its URL's and of its body's
// bytes, and the first 16 bytes of the SHA-512 of the URL's length (u64), the URL and the body.
CacheKey computeCacheKey(const HttpRequest& request, const CacheKeyHash& shortHash = nullptr);
