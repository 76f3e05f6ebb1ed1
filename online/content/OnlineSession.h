#pragma once

#include "online/service/OnlineFeed.h"
#include "online/service/OnlineLevel.h"
#include "services/bytes/ByteBuffer.h"

// What the community screens and the loading scene are working on: the feed, search or list shown,
// the level chosen from it, and that level's downloaded file (empty until a download fills it).
struct OnlineSession {
    OnlineFeed currentFeed;
    OnlineLevel currentLevel;
    ByteBuffer levelData;
};
