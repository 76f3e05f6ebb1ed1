#pragma once

#include "online/http/HttpRequest.h"
#include "online/http/HttpTypes.h"

#include <atomic>
#include <cstdint>
#include <vector>

// Where the client's workers post their results, and the cache behind it. The completed list is
// guarded by the client's lock, not by the store; its count may be read without the lock.
// This plain store caches nothing.
class ResponseStore {
public:
    virtual ~ResponseStore() = default;
    virtual bool hasEntry(HttpRequest& request);
    virtual bool getEntry(HttpRequest& request, ResponseBytes& out);
    // Appends the record to the completed list (the caching store first caches the reply when
    // cacheIt is set).
    virtual void store(HttpRequest& request, HttpResponse&& response, bool cacheIt);
    virtual void remove(uint32_t urlKey, uint32_t bodyKey);
    // Drops the cached reply of the request's URL and body, if there is one.
    virtual void forget(const HttpRequest& request);
    virtual void clear();

    std::vector<HttpResponse> completed;
    std::atomic<uint32_t> completedCount{0};

protected:
    void append(HttpResponse&& response);
};
