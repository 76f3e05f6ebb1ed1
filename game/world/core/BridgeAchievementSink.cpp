/*
 * Forwards achievement reports to the bridge through one shared sink.
 */
#include "game/world/core/BridgeAchievementSink.h"

#include "services/social/AchievementBridge.h"

BridgeAchievementSink& BridgeAchievementSink::instance() {
    static BridgeAchievementSink sink;
    return sink;
}

// The third argument is dropped; the leading :: calls the free function, not this method.
void BridgeAchievementSink::reportAchievementProgress(const std::string& name, int32_t percent, bool,
                                                      bool notify) {
    ::reportAchievementProgress(name, percent, notify);
}
