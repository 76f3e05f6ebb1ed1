#pragma once

#include "online/content/CommunityProgress.h"

#include <string>
#include <vector>

// The bytes of a community save ("commsave.bin") in which the player has played the community
// level of the game mode and liked it (rated its fun 1.0): a user folder as a player leaves it, for
// tests that start the program on it.
inline std::string communitySaveWithLikedLevel(const std::string& levelId, const std::string& shortId,
                                               const std::string& timestamp, int32_t gameMode) {
    CommunityProgress progress;
    progress.recordCommunityLevelPlayed(levelId, shortId, timestamp, gameModeFrom(gameMode));
    progress.setCommunityLevelRating(levelId, 1.0f, 0.5f);
    const std::vector<unsigned char> bytes = progress.writeCommunityProgress();
    return std::string(bytes.begin(), bytes.end());
}
