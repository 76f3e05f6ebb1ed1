// The leaderboard scores of SaveManager: every score is recomputed from the progress and offered to
// the achievement cache, which tells whether the store platform is to be sent it.
#include "save/progress/LevelListWalk.h"
#include "save/progress/SaveManager.h"
#include "services/data/LeaderboardTable.h"
#include "services/gamedata/XmlElements.h"
#include "services/social/AchievementCache.h"
#include "services/social/SocialPlatformI.h"

#include <algorithm>
#include <limits>

namespace {

// The leaderboard positions: the totals of a mode at its base (clones, then missions), a pack's
// clones and missions after them, the best times of the packs and their total at their own.
constexpr int32_t coopBase = 12;
constexpr int32_t bestTimeTotal = 22;
constexpr int32_t bestTimeOfPack0 = 23;
constexpr int32_t coopBestTimeOffset = 6;
constexpr int32_t communityClones = 33;
// The packs with positions of their own.
constexpr int32_t lastSinglePlayerScorePack = 4;
constexpr int32_t lastCoopScorePack = 3;
constexpr int32_t lastBestTimePack = 3;

} // namespace

int32_t SaveManager::leaderboardMilliseconds(int64_t ticks) {
    const float milliseconds = static_cast<float>(ticks) * 16.66666f;
    // Past what the score holds (only a damaged save gets there) the score stays at its largest.
    constexpr float largest = 2147483520.0f;
    return milliseconds >= largest ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(milliseconds);
}

void SaveManager::reportProgress() {
    submitLeaderboardScores();
    recountAchievements();
}

void SaveManager::submitScore(int32_t position, int32_t score) const {
    AchievementCache* cache = theAchievementCache;
    if (!cache)
        return; // nothing is recorded, or sent, before the cache exists
    const LeaderboardSlot& board = leaderboardTable(position);
    const auto key = static_cast<uint32_t>(board.number);
    if (cache->setScore(key, score) == 0)
        return;
    const int32_t answer = theSocialPlatform ? theSocialPlatform->uploadScore(board, score) : 0;
    cache->setSyncStateByKey(key, cache->leaderboards(), score, answer);
}

void SaveManager::submitScoresOfList(const XmlNode* list, bool coop) const {
    const int32_t base = coop ? coopBase : 0;
    const int32_t lastScorePack = coop ? lastCoopScorePack : lastSinglePlayerScorePack;
    const int32_t bestTimeOffset = coop ? coopBestTimeOffset : 0;
    int64_t clonesTotal = 0;
    int64_t missionsTotal = 0;
    int64_t ticksTotal = 0;
    for (const XmlNode* pack = firstChildElement(list); pack; pack = nextSiblingElement(pack)) {
        const int32_t packId = levelwalk::idOf(pack);
        const int32_t clones = clonesSavedInPack(packId, coop);
        const int32_t missions = missionsCompletedInPack(packId, coop);
        const int64_t ticks = bestTicksOfPack(packId, coop);
        const bool ownPosition = packId >= 0 && packId <= lastScorePack;
        if (clones > 0 && ownPosition)
            submitScore(base + 2 * packId + 2, clones);
        if (missions > 0 && ownPosition)
            submitScore(base + 2 * packId + 3, missions);
        if (ticks > 0 && packId >= 0 && packId <= lastBestTimePack && isPackCompleted(packId, coop) &&
            hasPackBestTimes(packId, coop))
            submitScore(bestTimeOfPack0 + bestTimeOffset + packId, leaderboardMilliseconds(ticks));
        clonesTotal += clones;
        missionsTotal += missions;
        ticksTotal += ticks;
    }
    constexpr int64_t largest = std::numeric_limits<int32_t>::max();
    if (clonesTotal > 0)
        submitScore(base, static_cast<int32_t>(std::min(clonesTotal, largest)));
    if (missionsTotal > 0)
        submitScore(base + 1, static_cast<int32_t>(std::min(missionsTotal, largest)));
    if (ticksTotal > 0 && areAllPacksCompleted(coop) && haveAllPacksBestTimes(coop))
        submitScore(bestTimeTotal + bestTimeOffset, leaderboardMilliseconds(ticksTotal));
}

void SaveManager::submitLeaderboardScores() {
    submitScoresOfList(levelwalk::builtInList(false), false);
    submitScoresOfList(levelwalk::builtInList(true), true);
    // The downloaded packs: their own totals go to the single-player totals again, and the cache
    // decides whether they are sent.
    if (const XmlNode* downloaded = levelwalk::downloadedList(false))
        submitScoresOfList(downloaded, false);
    submitScore(communityClones, communityClonesTotal ? communityClonesTotal() : 0);
}
