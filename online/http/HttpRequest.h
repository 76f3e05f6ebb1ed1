#pragma once

#include "online/http/HttpTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class HttpClient;

// A queued request. HttpClient::enqueue makes it; the caller sets method, body, content type and
// cache lifetime before the next pump; the client owns it until its worker has posted the result.
class HttpRequest {
public:
    void setRequestInfo(const RequestInfo& requestInfo) { info = requestInfo; }

    HttpClient* owner = nullptr;
    k::NetworkDataListener* listener = nullptr;
    RequestInfo info;
    // murmurHash2 of the URL's and of the body's bytes; 0 until the response store computed them.
    uint32_t urlKey = 0;
    uint32_t bodyKey = 0;
    std::string url;
    std::vector<unsigned char> body;
    int32_t method = 0; // 0 GET, 1 POST, 2 PUT, 3 DELETE
    uint8_t tag = 255;
    // Seconds the reply is kept in the cache; 0: the cache is neither read nor written.
    int32_t cacheLifetime = 0;
    int32_t contentType = 0; // 0 none, 1 JSON, 2 plain text, 3 form-encoded
    // The Authorization header's value ("Bearer ..."), none when empty; a secret, never logged.
    std::string authorization;
};
