#pragma once

#include "online/content/LevelStartContent.h"

#include <string>
#include <vector>

// The level start's view of the online content store: its session, its community progress, its
// pending downloads and the rating the result screen chose, all kept by the store itself.
class OnlineLevelStartContent : public LevelStartContent {
public:
    static OnlineLevelStartContent& instance();

    OnlineLevel& sessionLevel() override;
    const ByteBuffer& sessionLevelData() const override;
    void setSessionLevelData(const ByteBuffer& bytes) override;
    uint32_t currentFeedFilterBits() const override;
    std::vector<std::string>& pendingShortIds() override;
    bool ratingChosen() const override;
    void clearRatingChosen() override;
    float chosenFun() const override;
    float chosenDifficulty() const override;
    float communityLevelRating(const std::string& levelId, bool difficulty) const override;
    void setCommunityLevelRating(const std::string& levelId, float fun, float difficulty) override;
    void recordCommunityLevelPlayed(const OnlineLevel& level, GameMode mode) override;
    int32_t playedCommunityLevelCount() const override;
    void saveCommunityProgress(bool force) override;
    void resetFrameRateStatistics() override;
    bool isOnlineLevel(int32_t levelId, GameMode mode) const override;
    bool fillOnlineMpLevel(int32_t levelId, OnlineLevel& level) const override;
    void applyOnlineLevelName(World& world, GameMode mode, int32_t levelId,
                              const OnlineLevel& level) override;
    bool applyOnlineLevelMissions(World& world, int32_t levelId, const OnlineLevel& level) override;
};
