#pragma once

#include "play/screens/LevelStartContent.h"

#include <string>
#include <vector>

// The level start's view of the online content store: the store's working level and its bytes.
// What the store does not keep yet (the community progress, the pending downloads, the chosen
// rating) is kept here for the run, empty until the community screens fill it.
class OnlineLevelStartContent : public LevelStartContent {
public:
    static OnlineLevelStartContent& instance();

    OnlineLevel& sessionLevel() override;
    const ByteBuffer& sessionLevelData() const override;
    void setSessionLevelData(const ByteBuffer& bytes) override;
    uint32_t currentFeedFilterBits() const override { return 0; }
    std::vector<std::string>& pendingShortIds() override { return m_pending; }
    bool ratingChosen() const override { return false; }
    void clearRatingChosen() override {}
    float chosenFun() const override { return -1.0f; }
    float chosenDifficulty() const override { return -1.0f; }
    float communityLevelRating(const std::string&, bool) const override { return -1.0f; }
    void setCommunityLevelRating(const std::string&, float, float) override {}
    void recordCommunityLevelPlayed(const OnlineLevel&, int32_t) override {}
    int32_t playedCommunityLevelCount() const override { return 0; }
    void saveCommunityProgress(bool) override {}
    void resetFrameRateStatistics() override {}
    bool isOnlineLevel(int32_t, int32_t) const override { return false; }
    bool fillOnlineMpLevel(int32_t, OnlineLevel&) const override { return false; }
    void applyOnlineLevelName(int32_t, int32_t, const OnlineLevel&) override {}
    bool applyOnlineLevelMissions(int32_t, const OnlineLevel&) override { return true; }

private:
    std::vector<std::string> m_pending;
};
