#include "online/http/CachedResponseStore.h"

#include "online/http/UnixTime.h"

#include "services/bytes/MurmurHash2.h"

void computeCacheKeys(const HttpRequest& request, uint32_t& urlKey, uint32_t& bodyKey) {
    urlKey = murmurHash2(request.url.data(), request.url.size());
    bodyKey = murmurHash2(request.body.data(), request.body.size());
}

CachedResponseStore::CachedResponseStore(NetCache::Clock clock)
    : m_clock(clock), m_cache(std::make_unique<NetCache>(std::move(clock))) {}

uint32_t CachedResponseStore::now() const {
    return m_clock ? m_clock() : static_cast<uint32_t>(unixTime());
}

bool CachedResponseStore::hasEntry(HttpRequest& request) {
    uint32_t urlKey = 0;
    uint32_t bodyKey = 0;
    computeCacheKeys(request, urlKey, bodyKey);
    return m_cache->contains(urlKey, bodyKey);
}

bool CachedResponseStore::getEntry(HttpRequest& request, ResponseBytes& out) {
    uint32_t urlKey = 0;
    uint32_t bodyKey = 0;
    computeCacheKeys(request, urlKey, bodyKey);
    std::optional<std::vector<unsigned char>> bytes = m_cache->lookup(urlKey, bodyKey);
    if (!bytes)
        return false;
    request.urlKey = urlKey;
    request.bodyKey = bodyKey;
    out.bytes = std::move(*bytes);
    return true;
}

void CachedResponseStore::store(HttpRequest& request, HttpResponse&& response, bool cacheIt) {
    if (cacheIt) {
        const uint32_t time = now();
        if (time - m_lastCacheSweep > 1200) {
            m_lastCacheSweep = time;
            m_cache->sweepExpired();
        }
        // The record keeps the keys it was posted with: they are set only for a reply that came
        // from the cache.
        computeCacheKeys(request, request.urlKey, request.bodyKey);
        m_cache->store(request.urlKey, request.bodyKey, response.bytes.data(),
                       static_cast<uint32_t>(response.bytes.size()), request.cacheLifetime);
    }
    append(std::move(response));
}

void CachedResponseStore::remove(uint32_t urlKey, uint32_t bodyKey) {
    m_cache->remove(urlKey, bodyKey);
}

void CachedResponseStore::clear() {
    m_cache->clear();
}
