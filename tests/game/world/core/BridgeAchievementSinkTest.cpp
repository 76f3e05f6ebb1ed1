// The world's achievement reports reach the bridge with their notify flag: only a notified first
// completion is announced.
#include "game/world/core/BridgeAchievementSink.h"

#include "services/social/AchievementBridge.h"
#include "services/social/AchievementCache.h"
#include "services/social/SocialServices.h"
#include "tests/services/social/SocialTestPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The two reports differ only in their name and last argument, the notify flag, so that flag alone
// accounts for the different outcome.
TEST(BridgeAchievementSinkTest, AFirstCompletionIsAnnouncedOnlyWhenTheReportNotifies) {
    resetSocialState();
    AchievementCache cache;
    RecordingAchievementsListener listener;
    // The globals point at locals of this test, which is why the state is reset again before they
    // go out of scope.
    theAchievementCache = &cache;
    theAchievementsListener = &listener;
    AchievementSink& sink = BridgeAchievementSink::instance();
    sink.reportAchievementProgress("silent", 100, false, false);
    sink.reportAchievementProgress("announced", 100, false, true);
    EXPECT_EQ(listener.unlocked, std::vector<std::string>{"announced"});
    // Completion and notification are kept apart: the silent report is stored as completed
    // although nothing was announced.
    EXPECT_TRUE(cache.isCompleted("silent"));
    EXPECT_FALSE(cache.isNotified("silent"));
    EXPECT_TRUE(cache.isNotified("announced"));
    resetSocialState();
}

} // namespace
