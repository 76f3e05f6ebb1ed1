/*
 * Builds, resets and fills level records. A record can be reused: clear returns it to an empty
 * state while keeping an editor slot's counters, and readJson lays a service reply over whatever
 * the record held.
 */
#include "online/service/OnlineLevel.h"

#include "online/service/ReplyJson.h"

#include <utility>

OnlineLevel::OnlineLevel(int32_t levelId, int32_t packId, TimeOfDay timeOfDay, GameMode gameMode,
                         int32_t count, std::string levelName, int64_t timeStamp,
                         int32_t backgroundLayerChangeCount, int32_t mappedDeviceLevelId,
                         int32_t testPlayCount)
    : levelId(levelId), packId(packId), timeOfDay(timeOfDay), gameMode(gameMode), count(count),
      levelName(std::move(levelName)), timeStamp(timeStamp),
      backgroundLayerChangeCount(backgroundLayerChangeCount), mappedDeviceLevelId(mappedDeviceLevelId),
      testPlayCount(testPlayCount) {}

// Starts from a default record, so a member added later is reset too unless it is carried over
// here.
void OnlineLevel::clear() {
    OnlineLevel cleared;
    // What an editor slot counted and stamped stays with the record, as does its meta map.
    cleared.timeStamp = timeStamp;
    cleared.backgroundLayerChangeCount = backgroundLayerChangeCount;
    cleared.undoCount = undoCount;
    cleared.meta.swap(meta);
    cleared.count = 0;
    cleared.testPlayCount = -1;
    *this = std::move(cleared);
}

// The byte pointers and their lengths are not touched: a publish reads its first reply into the
// same record and still uploads the thumbnail from it afterwards.
void OnlineLevel::readJson(const Json::Value& root) {
    const std::string none = "N/A";
    serviceLevelId = memberText(root, "LevelID", "");
    levelName = memberText(root, "LevelName", none);
    gameMode = gameModeFrom(memberInt(root, "GameMode", -1));
    shortId = memberText(root, "ShortID", none);
    timestampText = memberText(root, "Timestamp", none);
    authorName = memberText(root, "AuthorName", none);
    difficultyFactor = static_cast<float>(memberDouble(root, "DifficultyFactor", 0.0));
    funFactor = static_cast<float>(memberDouble(root, "FunFactor", 0.0));
    playedCount = memberInt(root, "PlayedCount", -1);
    fbUserId = memberText(root, "FbUserID", "");
    thumbnailUrl = memberText(root, "ThumbnailUrl", none);
    dataUrl = memberText(root, "SignedUrl", none);
}
