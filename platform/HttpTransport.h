#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One HTTP transfer, run to its end on the calling thread. The game's HTTP client runs each of its
// requests through a transport on a worker thread of its own; tests give the client a fake one.

struct HttpTransferRequest {
    std::string url;
    int32_t method = 0;                  // 0 GET, 1 POST, 2 PUT, 3 DELETE
    int32_t contentType = 0;             // 0 none, 1 JSON, 2 plain text, 3 form-encoded
    const unsigned char* body = nullptr; // sent by every method but GET
    size_t bodyLength = 0;
    // The Authorization header's value, none when empty; a secret, never logged. A value with a
    // control character fails the transfer.
    std::string authorization;
    // When it turns true the transfer stops soon and fails. May be null.
    const std::atomic<bool>* cancelled = nullptr;
};

struct HttpTransferResult {
    // The transfer ran to its end and the server answered; the status may still be any.
    bool completed = false;
    // The transport's error number when not completed (libcurl's code for the curl transport).
    uint32_t errorNumber = 0;
    long status = 0;
    // The reply body; never more than the reply limit (a longer reply does not complete).
    std::vector<unsigned char> bytes;
};

// The longest reply a transfer takes in; one byte more fails it.
inline constexpr size_t httpReplyLimit = 1048576;

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Safe to call from several threads at once.
    virtual HttpTransferResult transfer(const HttpTransferRequest& request) = 0;
};

// The header line each content type sends with a body; none for type 0 and unknown types.
const char* httpContentTypeLine(int32_t contentType);
