#pragma once

#include <cstdint>
#include <string>

// One file of the static host: the caller's local name for it, its URL, and the reply's bytes,
// valid only during the listener call that hands the record over.
struct OnlineFile {
    std::string fileName;
    std::string url;
    const unsigned char* bytes = nullptr;
    uint32_t length = 0;
};
