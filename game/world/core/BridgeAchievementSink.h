#pragma once

#include "game/world/core/WorldServices.h"

// The world's achievement reports, passed to the bridge (reportAchievementProgress): recorded in the
// cache, sent to the store platform, and a first unlock announced.
class BridgeAchievementSink : public AchievementSink {
public:
    static BridgeAchievementSink& instance();
    void reportAchievementProgress(const std::string& name, int32_t percent, bool keyedByHash,
                                   bool notify) override;
};
