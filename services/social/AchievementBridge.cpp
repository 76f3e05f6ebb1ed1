/*
 * Connects the game to the achievement cache and the store platform. A progress report goes to the
 * cache first, then to the platform if the cache asks for it, and the answer returns to the cache.
 * Leaderboard requests hand the platform a result object kept by request key, in which the user's
 * own row can later be marked or merged. Cache, platform and listeners are global pointers that
 * may still be null.
 */
#include "services/social/AchievementBridge.h"

#include "services/social/AchievementCache.h"
#include "services/social/AchievementsListener.h"
#include "services/social/LeaderBoardListener.h"
#include "services/social/SocialPlatformI.h"

int32_t achievementTotal = 0;
std::map<uint32_t, std::unique_ptr<LeaderboardResult>> leaderboardResults;
AchievementsListener* theAchievementsListener = nullptr;
LeaderBoardListener* theLeaderBoardListener = nullptr;

// Board 5, scope 2 and range 1 give 0x50012. Higher bits of scope and range are cut off, so range
// 0x1001 shares the key of range 1.
uint32_t leaderboardRequestKey(int32_t boardNumber, int32_t scope, int32_t range) {
    return (static_cast<uint32_t>(boardNumber) << 16) | ((static_cast<uint32_t>(range) & 0xFFF) << 4) |
           (static_cast<uint32_t>(scope) & 0xF);
}

void reportAchievementProgress(const std::string& id, int32_t percent, bool notify) {
    if (percent < 1)
        return;
    if (percent > 100)
        percent = 100;
    if (!theAchievementCache)
        return; // nothing can be recorded before the cache exists
    const int32_t recorded = theAchievementCache->setProgress(id, percent);
    if (recorded == 0)
        return; // not new, and the platform already answered it
    // Without a platform the answer is 0, which leaves the value marked as still to be sent, for a
    // later report or resendAchievements.
    const int32_t answer = theSocialPlatform ? theSocialPlatform->setAchievementProgress(id, percent, 0) : 0;
    theAchievementCache->setSyncState(id, percent, answer);
    // The cache returns 1 only for a new or larger value and percent is capped at 100, so this
    // branch runs once per recorded achievement: after 40, 100, 100 only the second report enters
    // it.
    if (recorded == 1 && percent == 100) {
        if (theAchievementsListener && notify) {
            theAchievementsListener->onAchievementUnlocked(id);
            theAchievementCache->setNotified(id, true);
        }
        completedAchievementCount = theAchievementCache->countCompleted();
    }
}

// The result lives on the heap, so its address stays the same as the map grows, until
// resetSocialState clears the map. A repeated request passes the same object to the platform
// again, with whatever it already holds.
LeaderboardResult& requestLeaderboardEntries(const LeaderboardSlot& board, int32_t scope, int32_t range) {
    std::unique_ptr<LeaderboardResult>& result =
        leaderboardResults[leaderboardRequestKey(board.number, scope, range)];
    if (!result)
        result = std::make_unique<LeaderboardResult>();
    if (theSocialPlatform)
        theSocialPlatform->downloadScores(board, scope, range, *result);
    return *result;
}

void markOwnLeaderboardEntry(LeaderboardResult& result) {
    if (!theSocialPlatform || !result.rows)
        return;
    const uint64_t user = theSocialPlatform->userId();
    if (user == 0)
        return;
    for (uint32_t i = 0; i < result.count; ++i) {
        if (result.rows[i].userId == user) {
            result.rows[i].own = 1;
            return;
        }
    }
}

void mergeOwnLeaderboardEntry(LeaderboardResult& result, const LeaderboardResult& own) {
    if (!theSocialPlatform || result.count == 0 || own.count == 0 || !result.rows || !own.rows)
        return;
    const uint64_t user = theSocialPlatform->userId();
    const LeaderboardRow& ownRow = own.rows[0];
    if (user == 0 || ownRow.userId != user)
        return;
    // A row the result already has for the user is kept as it is, not overwritten with the own
    // row.
    for (uint32_t i = 0; i < result.count; ++i) {
        if (result.rows[i].userId == user) {
            result.rows[i].own = 1;
            return;
        }
    }
    // The count was checked above, so count - 1 cannot wrap. With 10 rows, row 9 is lost and the
    // count stays 10.
    LeaderboardRow& last = result.rows[result.count - 1];
    last = ownRow;
    last.own = 1;
}

// Destroys the stored results, so references from requestLeaderboardEntries end here. The
// listeners, platform and cache are only forgotten, not deleted.
void resetSocialState() {
    leaderboardResults.clear();
    achievementTotal = 0;
    completedAchievementCount = 0;
    theAchievementsListener = nullptr;
    theLeaderBoardListener = nullptr;
    theSocialPlatform = nullptr;
    theAchievementCache = nullptr;
    platformKind = 0;
}
