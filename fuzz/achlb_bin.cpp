// The achievement and leaderboard cache on arbitrary bytes, as "achlb_1.bin" in the user folder: the
// cache loads it against the sample's achievement ids, answers the counts the menus and the silent
// recount ask, takes progress, platform answers and scores, offers its unsent achievements again and
// is saved. Every achievement kept is one of the definitions under its own key, every board below
// the board limit; the counts never pass the entries; the saved file loads to the same entries, and
// from then on writing and reading changes nothing.
#include "services/social/AchievementCache.h"

#include "fuzz/FuzzTempFolder.h"
#include "services/social/AchievementKey.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kDefinitions = {
    "day_1_dawn_cleared", "day_1_noon_cleared", "day_1_cleared",     "doomsday_cleared",
    "40_levels_one_try",  "100_clones_saved",   "1000_clones_saved", "oblivion_two_clones",
};

void checkEntries(const AchievementCache& cache) {
    for (const auto& [key, entry] : cache.achievements())
        if (achievementKey(entry.name) != key)
            __builtin_trap();
    for (const auto& [key, entry] : cache.leaderboards())
        if (key >= AchievementCache::leaderboardKeyLimit)
            __builtin_trap();
    const uint32_t completed = cache.countCompleted();
    if (completed > cache.achievements().size() || cache.countCompletedNotified() > completed ||
        cache.countLeadingUnnotified() > kDefinitions.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTempFolder::clearUserFolder();
    FuzzTempFolder::writeUserFile(AchievementCache::fileName("1"), data, size);
    AchievementCache cache;
    cache.setDefinitions(kDefinitions);
    cache.load("1");
    checkEntries(cache);
    for (const std::string& id : kDefinitions) {
        cache.isNotified(id);
        cache.isCompleted(id);
        const int32_t percent =
            static_cast<int32_t>(std::min<int64_t>(cache.progress(id) + int64_t{10}, INT32_MAX));
        if (cache.setProgress(id, percent) != 0)
            cache.setSyncState(id, percent, 2);
    }
    cache.setNotified(kDefinitions.front(), true);
    for (uint32_t board = 0; board < AchievementCache::leaderboardKeyLimit; board += 5)
        cache.setScore(board, static_cast<int32_t>(board) * 100);
    cache.clearScoreState(0);
    cache.resendAchievements();
    checkEntries(cache);
    cache.save();

    AchievementCache again;
    again.setDefinitions(kDefinitions);
    again.load("1");
    checkEntries(again);
    if (again.achievements().size() != cache.achievements().size() ||
        again.leaderboards().size() != cache.leaderboards().size())
        __builtin_trap();
    const std::vector<unsigned char> written = again.bytes();
    AchievementCache third;
    third.setDefinitions(kDefinitions);
    third.read(written);
    if (third.bytes() != written)
        __builtin_trap();
    return 0;
}
