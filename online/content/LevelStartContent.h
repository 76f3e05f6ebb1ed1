#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ByteBuffer;
struct OnlineLevel;
class World;

// The road of a level made by a player to another player's world, and where each step lives:
//
//   1. saved in the editor: editor/model/EditorSlots.cpp writes "editor_save_N.dat" and lists it in
//      "editor_levels.xml" (services/levels/EditorLevelIndex.cpp);
//   2. published: editor/publish/EditorPublishLayer.cpp plays it through, then
//      online/service/WebServiceClient.cpp publishes the record, uploads the file and its picture and
//      finalises it on the level service;
//   3. chosen from a feed: community/feeds/CommunityFeedContentLayer.cpp (or a search, or the
//      online level list) clears the session's working level and queues its short id in
//      OnlineContent's pendingShortIds; a co-op or versus level first goes through the lobby
//      (menus/lobby/MultiplayerLobbyLayer.cpp), which the world's keep-loaded-level flag sends on;
//   4. downloaded and started: play/router/LoadingScene.cpp asks the service for the queued short id,
//      takes the signed file's bytes into the session (setSessionLevelData), records the play in the
//      community progress and loads the bytes into the world (game/world/core/LevelContainer.cpp);
//   5. ended: menus/result/LevelResultLayer.cpp marks it completed in the community progress and keeps
//      the rating the player chose, which the next loading scene sends (LoadingScene::sendOwedRating).
//
// What the level start needs of the online content store (the level being played from outside the
// game's own lists with its bytes, the community progress, the pending downloads) without knowing
// the store. The store installs its implementation at start (LevelStartContent::install); without
// one a plain one stands in, with no session feed, nothing pending and an empty progress.
class LevelStartContent {
public:
    virtual ~LevelStartContent() = default;

    // The installed content, or the plain one; null installs the plain one.
    static LevelStartContent& installed();
    static void install(LevelStartContent* content);

    // The session's working level and its bytes.
    virtual OnlineLevel& sessionLevel() = 0;
    virtual const ByteBuffer& sessionLevelData() const = 0;
    virtual void setSessionLevelData(const ByteBuffer& bytes) = 0;
    // The filter bits of the session's current feed (0 when there is none).
    virtual uint32_t currentFeedFilterBits() const = 0;
    // The short ids of community levels still to download, first one first.
    virtual std::vector<std::string>& pendingShortIds() = 0;

    // The rating the result screen chose for the community level just played.
    virtual bool ratingChosen() const = 0;
    virtual void clearRatingChosen() = 0;
    virtual float chosenFun() const = 0;
    virtual float chosenDifficulty() const = 0;

    // The community progress: the rating given before (-1 when never rated), the plays.
    virtual float communityLevelRating(const std::string& levelId, bool difficulty) const = 0;
    virtual void setCommunityLevelRating(const std::string& levelId, float fun, float difficulty) = 0;
    virtual void recordCommunityLevelPlayed(const OnlineLevel& level, GameMode mode) = 0;
    virtual int32_t playedCommunityLevelCount() const = 0;
    virtual void saveCommunityProgress(bool force) = 0;
    // Back to (10000, -10000, 0, 0): minimum, maximum, running mean, samples.
    virtual void resetFrameRateStatistics() = 0;

    // The online multiplayer levels of the online level list.
    virtual bool isOnlineLevel(int32_t levelId, GameMode mode) const = 0;
    virtual bool fillOnlineMpLevel(int32_t levelId, OnlineLevel& level) const = 0;
    // The world takes the online level's name, and in single player its missions (false when they
    // cannot be read).
    virtual void applyOnlineLevelName(World& world, GameMode mode, int32_t levelId,
                                      const OnlineLevel& level) = 0;
    virtual bool applyOnlineLevelMissions(World& world, int32_t levelId, const OnlineLevel& level) = 0;
};
