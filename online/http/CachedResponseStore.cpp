/*
 * Puts the disk cache between a finished request and its delivery. A request is reduced to a key
 * made from its URL and body, and lookups, stores and forgetting all go through that one
 * computation. Storing first writes the reply to the cache when asked to, then in either case
 * passes the response on through append, which takes its bytes.
 */
#include "online/http/CachedResponseStore.h"

#include "online/http/UnixTime.h"

#include "services/bytes/MurmurHash2.h"
#include "services/digest/Sha512Hasher.h"

#include <string>

CacheKey computeCacheKey(const HttpRequest& request, const CacheKeyHash& shortHash) {
    CacheKey key;
    if (shortHash) {
        key.urlKey = shortHash(request.url.data(), request.url.size());
        key.bodyKey = shortHash(request.body.data(), request.body.size());
    } else {
        key.urlKey = murmurHash2(request.url.data(), request.url.size());
        key.bodyKey = murmurHash2(request.body.data(), request.body.size());
    }
    // The URL's length first, so that no split of the same bytes between URL and body matches.
    Sha512Hasher hasher;
    const uint64_t urlLength = request.url.size();
    // Lowest byte first, whatever the machine's byte order: a length of 300 gives 44, 1 and six
    // zeros.
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<uint8_t>(urlLength >> (8 * i));
    hasher.update(lengthBytes, sizeof lengthBytes);
    hasher.update(reinterpret_cast<const uint8_t*>(request.url.data()), request.url.size());
    hasher.update(request.body.data(), request.body.size());
    const std::string text = hasher.finish();
    // Two hex digits make one byte, so i = 15 reads characters 30 and 31 and the rest of the text
    // is unused.
    for (size_t i = 0; i < key.digest.size() && 2 * i + 1 < text.size(); ++i)
        key.digest[i] = static_cast<uint8_t>(std::stoul(text.substr(2 * i, 2), nullptr, 16));
    return key;
}

CachedResponseStore::CachedResponseStore(NetCache::Clock clock, CacheKeyHash shortHash)
    : m_clock(clock), m_shortHash(std::move(shortHash)),
      m_cache(std::make_unique<NetCache>(std::move(clock))) {}

uint32_t CachedResponseStore::now() const {
    return m_clock ? m_clock() : static_cast<uint32_t>(unixTime());
}

// Expiry is not looked at: an expired entry still counts here, while getEntry refuses and drops
// it.
bool CachedResponseStore::hasEntry(HttpRequest& request) {
    return m_cache->contains(computeCacheKey(request, m_shortHash));
}

bool CachedResponseStore::getEntry(HttpRequest& request, ResponseBytes& out) {
    const CacheKey key = computeCacheKey(request, m_shortHash);
    std::optional<std::vector<unsigned char>> bytes = m_cache->lookup(key);
    if (!bytes)
        return false;
    request.urlKey = key.urlKey;
    request.bodyKey = key.bodyKey;
    out.bytes = std::move(*bytes);
    return true;
}

void CachedResponseStore::store(HttpRequest& request, HttpResponse&& response, bool cacheIt) {
    if (cacheIt) {
        const uint32_t time = now();
        // The difference is unsigned: after a sweep at 10000, a store at 11200 does not sweep and
        // one at 11201 does. A clock set back wraps to a huge difference and sweeps at once.
        if (time - m_lastCacheSweep > 1200) {
            m_lastCacheSweep = time;
            m_cache->sweepExpired();
        }
        // The record keeps the keys it was posted with: they are set only for a reply that came
        // from the cache.
        const CacheKey key = computeCacheKey(request, m_shortHash);
        request.urlKey = key.urlKey;
        request.bodyKey = key.bodyKey;
        // The result is ignored: an empty reply, or one whose short keys are already held, is not
        // written but is still appended below.
        m_cache->store(key, response.bytes.data(), static_cast<uint32_t>(response.bytes.size()),
                       request.cacheLifetime);
    }
    append(std::move(response));
}

void CachedResponseStore::remove(uint32_t urlKey, uint32_t bodyKey) {
    m_cache->remove(urlKey, bodyKey);
}

void CachedResponseStore::forget(const HttpRequest& request) {
    const CacheKey key = computeCacheKey(request, m_shortHash);
    // Only the short keys select the entry, so another request's reply held under the same pair
    // goes too.
    m_cache->remove(key.urlKey, key.bodyKey);
}

void CachedResponseStore::clear() {
    m_cache->clear();
}
