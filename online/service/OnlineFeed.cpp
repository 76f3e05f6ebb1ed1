/*
 * Fills a feed record from one element of a feed-list reply, using defaults for what is missing.
 */
#include "online/service/OnlineFeed.h"

#include "online/service/ReplyJson.h"

void OnlineFeed::readJson(const Json::Value& root) {
    filterName = memberText(root, "FilterName", "N/A");
    name = memberText(root, "Name", "N/A");
    thumbnailUrl = memberText(root, "ThumbnailUrl", "N/A");
    countOfLevels = memberInt(root, "CountOfLevels", 0);
}
