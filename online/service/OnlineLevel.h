#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "services/levels/GameMode.h"

#include <cstdint>
#include <map>
#include <string>

namespace Json {
class Value;
}

// One level of the level service or of the game's level lists, as the screens, the loading scene
// and the level-service client pass it around. The byte members point at bytes the record does not
// own: the caller's for an upload, or a reply's, valid only during the listener call that hands the
// record over. Copying copies every member (the byte members as pointers).
struct OnlineLevel {
    OnlineLevel() = default;
    OnlineLevel(int32_t levelId, int32_t packId, TimeOfDay timeOfDay, GameMode gameMode, int32_t count,
                std::string levelName, int64_t timeStamp, int32_t backgroundLayerChangeCount,
                int32_t mappedDeviceLevelId, int32_t testPlayCount);

    // Every number, text, flag and byte pointer back to its default, except that count becomes 0 and
    // testPlayCount -1; timeStamp, backgroundLayerChangeCount, undoCount and the meta map stay.
    void clear();
    // Overwrites the members the level service sends with the reply's values, or each one's default
    // when the reply lacks it or holds another type: the identifier texts and FbUserID empty, the
    // other texts "N/A", GameMode and PlayedCount -1, both ratings 0.
    void readJson(const Json::Value& root);

    int32_t levelId = 0;
    std::string serviceLevelId; // "LevelID" of the level service
    int32_t packId = 0;
    TimeOfDay timeOfDay = TimeOfDay::Dawn;
    GameMode gameMode = GameMode::SinglePlayer;
    int32_t count = 100;
    std::string levelName;
    int64_t timeStamp = 0; // seconds since the epoch
    int32_t backgroundLayerChangeCount = 0;
    int32_t mappedDeviceLevelId = -1;
    int32_t testPlayCount = 0;
    std::string dataUrl; // "SignedUrl": where the level file is put or fetched
    std::string thumbnailUrl;
    const unsigned char* levelData = nullptr;
    uint32_t levelDataLength = 0;
    const unsigned char* thumbnail = nullptr;
    uint32_t thumbnailLength = 0;
    std::string shortId;
    std::string timestampText; // "Timestamp" of the level service
    std::string authorName;
    std::string text;
    float difficultyFactor = -1.0f; // -1: not rated
    float funFactor = -1.0f;
    int32_t playedCount = 0;
    // Plain file names: the level file and its thumbnail in the user folder.
    std::string localLevelFile;
    std::string localThumbnailFile;
    // The version the online level list gives the level (-1 when none): with the level id it names
    // the level's copies in the cache folder.
    int32_t version = -1;
    bool isUpdate = false; // a publish replaces the level of shortId
    std::string fbUserId;
    int32_t undoCount = 0;
    std::map<std::string, std::string> meta;
    bool autoThumbnails = true;
    bool published = false;
    // The editor slot holds a temporary copy: of a level opened from the result screen, or of a
    // downloaded level taken into the editor. The editor asks on leaving whether to keep it.
    bool temporaryCopy = false;
    bool temporaryDownloadCopy = false;
    // A level file opened in the editor from outside its slots, with no picture of its own: the
    // editor takes one as it opens it.
    bool pictureWanted = false;
    bool official = false; // one of the game's own levels, its file in "levels/"
    // An official level not completed yet (single player, co-op) or not unlocked yet (multiplayer).
    bool unfinished = false;
    // A card that stands for a level still to come, drawn at an opacity of its own (the byte members
    // stay empty).
    bool comingSoon = false;
    uint8_t displayOpacity = 255;
};
