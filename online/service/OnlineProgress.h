#pragma once

#include <cstdint>
#include <string>

namespace Json {
class Value;
}

// A player's progress file on the level service's storage.
struct OnlineProgress {
    // "UserID" and "saveUrl", each "N/A" when absent or of another type.
    void readJson(const Json::Value& root);

    std::string userId;
    std::string saveUrl;
    const unsigned char* bytes = nullptr;
    uint32_t length = 0;
};
