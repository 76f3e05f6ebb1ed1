#pragma once

#include "services/data/LeaderboardTable.h"
#include "services/social/LeaderboardResult.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The free operations through which the game reports achievement progress to the cache and the
// store platform and asks for leaderboard rows. The platform itself is made at launch by
// initSocialPlatform (online/store).

// The number of achievement definitions, given at start-up.
extern int32_t achievementTotal;
// The rows of every leaderboard request of the run, by request key; entries are never removed.
extern std::map<uint32_t, std::unique_ptr<LeaderboardResult>> leaderboardResults;

// (board number << 16) | (range << 4) | scope: scope takes 4 bits and range 12.
uint32_t leaderboardRequestKey(int32_t boardNumber, int32_t scope, int32_t range);

// Records the progress (percent below 1 is ignored, above 100 taken as 100) in the cache, passes a
// new value to the platform and stores its answer. The report that first records 100 announces the
// unlock to the achievements listener when notify is set, and marks it notified; without notify the
// achievement completes silently and stays un-notified, and no later report announces it.
void reportAchievementProgress(const std::string& id, int32_t percent, bool notify);

// The result kept for the board, scope and range (made empty on the first request), after asking
// the platform to fill it; the rows arrive later (LeaderBoardListener).
LeaderboardResult& requestLeaderboardEntries(const LeaderboardSlot& board, int32_t scope, int32_t range);

// Marks the first row that carries the platform user's id as the user's own. Rows are recognised by
// the store's user id only, never by name; nothing is marked while the platform has no user id.
void markOwnLeaderboardEntry(LeaderboardResult& result);
// When both hold rows and the own result's first row is the user's (by id): the result's row of
// that id is marked own, or, without one, the own row replaces the result's last row and is marked
// own.
void mergeOwnLeaderboardEntry(LeaderboardResult& result, const LeaderboardResult& own);

// Empties the process-wide values of the bridge, the cache and the platform (tests).
void resetSocialState();
