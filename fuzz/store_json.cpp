// The local store's file on arbitrary bytes, as "store_1.json" in the user folder: the store starts
// from it, then answers what the game asks (statistics, achievements, every leaderboard in the file
// found, downloaded in each way, ranked), records a statistic, which writes the file again, and a
// second store starts from what was written. A statistic the file holds as an integer under a UTF-8
// name reads back as that value, a board's rows come best first with ranks from 1, and the written
// file reads back to the same statistics.
#include "services/store/LocalStore.h"

#include "fuzz/FuzzTempFolder.h"
#include "platform/JsonText.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Store = LocalStore;

void checkBoard(Store& store, const std::string& name, Store::BoardSort sort) {
    Store::BoardHandle board = 0;
    store.findLeaderboard(name, sort, [&board](bool found, Store::BoardHandle handle, bool) {
        if (found)
            board = handle;
    });
    store.runCallbacks();
    if (board == 0 || store.leaderboardName(board) != name)
        __builtin_trap();
    for (auto type :
         {Store::DownloadType::Global, Store::DownloadType::AroundUser, Store::DownloadType::Friends}) {
        Store::EntriesHandle entries = 0;
        int32_t count = -1;
        store.downloadEntries(board, type, type == Store::DownloadType::AroundUser ? -3 : 1,
                              type == Store::DownloadType::AroundUser ? 3 : 50,
                              [&](Store::EntriesHandle handle, int32_t rows, bool) {
                                  entries = handle;
                                  count = rows;
                              });
        store.runCallbacks();
        Store::LeaderboardEntry previous;
        for (int32_t i = 0; i < count; ++i) {
            Store::LeaderboardEntry entry;
            if (!store.downloadedEntry(entries, i, entry) || entry.globalRank < 1)
                __builtin_trap();
            if (i > 0 && (entry.globalRank <= previous.globalRank ||
                          (sort == Store::BoardSort::LargestFirst ? entry.score > previous.score
                                                                  : entry.score < previous.score)))
                __builtin_trap();
            previous = entry;
        }
    }
    store.rankOf(board, 1);
    store.entryCount(board);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTempFolder::clearUserFolder();
    FuzzTempFolder::writeUserFile("store_1.json", data, size);
    // The file as the store's reader sees it, for the names the questions ask about.
    Json::Value root;
    const char* text = reinterpret_cast<const char*>(data);
    const bool parsed =
        platform::parseJsonText(text, text + size, root, nullptr, {.nestingLimit = 20}) && root.isObject();

    Store store(1, "Player");
    store.init();
    store.requestCurrentStats();
    store.runCallbacks();
    std::vector<std::string> statNames{"s_playTime"};
    if (parsed) {
        const Json::Value& stats = root["stats"];
        if (stats.isObject()) {
            for (const std::string& name : stats.getMemberNames()) {
                statNames.push_back(name);
                int32_t value = 0;
                // A name that is not UTF-8 is left out: written back, it would come out as another.
                if (stats[name].isInt() && platform::isUtf8Text(name) &&
                    (!store.getStat(name, value) || value != stats[name].asInt()))
                    __builtin_trap();
            }
        }
        const Json::Value& achievements = root["achievements"];
        if (achievements.isObject()) {
            for (const std::string& name : achievements.getMemberNames()) {
                bool achieved = false;
                store.getAchievement(name, achieved);
                store.setAchievement(name);
            }
        }
        const Json::Value& boards = root["boards"];
        if (boards.isObject()) {
            int turn = 0;
            for (const std::string& name : boards.getMemberNames())
                if (!name.empty())
                    checkBoard(store, name,
                               ++turn % 2 ? Store::BoardSort::LargestFirst : Store::BoardSort::SmallestFirst);
        }
    }
    store.setStat("s_playTime", 7);
    store.storeStats();
    store.runCallbacks();

    // What was written is read again whole: the same statistics.
    Store again(1, "Player");
    again.init();
    again.requestCurrentStats();
    again.runCallbacks();
    for (const std::string& name : statNames) {
        int32_t before = 0;
        int32_t after = 0;
        const bool had = store.getStat(name, before);
        if (had != again.getStat(name, after) || before != after)
            __builtin_trap();
    }
    return 0;
}
