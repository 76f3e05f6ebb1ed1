#include "online/content/LevelStartContent.h"

#include "online/service/OnlineLevel.h"
#include "services/bytes/ByteBuffer.h"

namespace {

// What the level start uses while no online content is installed: no session feed, nothing
// pending, no progress.
class PlainLevelStartContent : public LevelStartContent {
public:
    OnlineLevel& sessionLevel() override { return m_level; }
    const ByteBuffer& sessionLevelData() const override { return m_data; }
    void setSessionLevelData(const ByteBuffer& bytes) override { m_data = bytes; }
    uint32_t currentFeedFilterBits() const override { return 0; }
    std::vector<std::string>& pendingShortIds() override { return m_pending; }
    bool ratingChosen() const override { return false; }
    void clearRatingChosen() override {}
    float chosenFun() const override { return -1.0f; }
    float chosenDifficulty() const override { return -1.0f; }
    float communityLevelRating(const std::string&, bool) const override { return -1.0f; }
    void setCommunityLevelRating(const std::string&, float, float) override {}
    void recordCommunityLevelPlayed(const OnlineLevel&, GameMode) override {}
    int32_t playedCommunityLevelCount() const override { return 0; }
    void saveCommunityProgress(bool) override {}
    void resetFrameRateStatistics() override {}
    bool isOnlineLevel(int32_t, GameMode) const override { return false; }
    bool fillOnlineMpLevel(int32_t, OnlineLevel&) const override { return false; }
    void applyOnlineLevelName(World&, GameMode, int32_t, const OnlineLevel&) override {}
    bool applyOnlineLevelMissions(World&, int32_t, const OnlineLevel&) override { return true; }

private:
    OnlineLevel m_level;
    ByteBuffer m_data;
    std::vector<std::string> m_pending;
};

LevelStartContent* g_content = nullptr;

} // namespace

LevelStartContent& LevelStartContent::installed() {
    // Built on the first call even when a store is installed, and kept until exit, so what was
    // written to it is still there after install(nullptr).
    static PlainLevelStartContent plain;
    return g_content ? *g_content : plain;
}

void LevelStartContent::install(LevelStartContent* content) {
    // The pointer is only borrowed: the installer keeps the object alive, or installs null before
    // it goes.
    g_content = content;
}
