#pragma once

#include <cstdint>
#include <string>

namespace Json {
class Value;
}

// One feed (a filtered list of levels) that the level service offers.
struct OnlineFeed {
    // Overwrites the four members of the service: each text "N/A" and the count 0 when the reply
    // lacks it or holds another type.
    void readJson(const Json::Value& root);

    std::string name;
    std::string filterName; // sent as "Filter" in feed-content queries
    std::string thumbnailUrl;
    int32_t countOfLevels = 0;
    // The thumbnail reply's bytes, valid only during the listener call that hands the feed over.
    const unsigned char* thumbnail = nullptr;
    uint32_t thumbnailLength = 0;
    std::string text; // the keyword of a search feed
    int32_t filterBits = 0;
    int32_t flags = 1;

    // With this flag, a feed-content request is a keyword search for the text.
    static constexpr int32_t searchFlag = 2;
};
