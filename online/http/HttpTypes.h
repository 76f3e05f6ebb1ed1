#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace k {
class NetworkDataListener;
}

// Who sent a request and for what: the request kind, then three values of the sender's.
struct RequestInfo {
    int32_t kind = 0;
    uint32_t sender[3] = {0, 0, 0};
    bool operator==(const RequestInfo&) const = default;
};

// Why a request failed. Code 0 is none, 4 a failed transfer; the system error is the transport's
// error number, or the HTTP status of a reply that was not a success.
struct HttpError {
    int32_t code = 0;
    uint32_t systemError = 0;
    std::string message; // the client never sets it
};

inline constexpr int32_t httpTransferFailed = 4;

// The HTTP status of a reply by which the server refused the request (400 to 499: asking again the
// same way gets the same answer), or 0 for any other failure.
inline uint32_t refusalStatus(const HttpError& error) {
    return error.code == httpTransferFailed && error.systemError >= 400 && error.systemError <= 499
               ? error.systemError
               : 0;
}

// A finished request, as it waits in the completed list and reaches its listener.
struct HttpResponse {
    std::vector<unsigned char> bytes;
    uint8_t tag = 255;
    uint32_t length = 0; // of bytes
    RequestInfo info;
    // Set only when the cache was consulted for the request.
    uint32_t urlKey = 0;
    uint32_t bodyKey = 0;
    HttpError error;
    k::NetworkDataListener* listener = nullptr;
};

// A reply read from the response store.
struct ResponseBytes {
    std::vector<unsigned char> bytes;
};
