/*
 * Wraps LocalStore for tests: an overridden request adds a line to calls and then goes on to
 * LocalStore unchanged. LocalStore keeps the data and the queue, and asks deliversNow,
 * deliversNewestFirst and fails when results are due. A call is recorded before its outcome is
 * known, so one that LocalStore refuses still appears.
 */
#include "services/store/FakeStore.h"

// The false makes the LocalStore non-persistent, so no store file or cloud file is read or
// written.
FakeStore::FakeStore(uint64_t userId, std::string personaName)
    : LocalStore(userId, std::move(personaName), false) {}

void FakeStore::addScore(const std::string& board, uint64_t userId, const std::string& name, int32_t score) {
    // keepBest is false, so a second score of the same player replaces the first even when it is
    // worse.
    putScore(board, userId, score, false);
    putFriendName(userId, name);
}

bool FakeStore::fails(ResultKind kind) const {
    switch (kind) {
    case ResultKind::Stats:
        return failStats;
    case ResultKind::Find:
        return failFinds;
    case ResultKind::Download:
        return failDownloads;
    // An upload's result carries nothing that a failure could change, so it has no flag.
    case ResultKind::Upload:
        break;
    }
    return false;
}

void FakeStore::setStatsReceivedHandler(StatsReceivedHandler handler) {
    // The given handler is wrapped so that it gets statsAppId, read at delivery, in place of the
    // id LocalStore passes.
    LocalStore::setStatsReceivedHandler([this, handler = std::move(handler)](uint32_t, bool ok) {
        if (handler)
            handler(statsAppId, ok);
    });
}

bool FakeStore::setStat(const std::string& name, int32_t value) {
    calls.push_back("setStat " + name + " " + std::to_string(value));
    return LocalStore::setStat(name, value);
}

bool FakeStore::setAchievement(const std::string& name) {
    calls.push_back("setAchievement " + name);
    return LocalStore::setAchievement(name);
}

bool FakeStore::storeStats() {
    calls.push_back("storeStats");
    return LocalStore::storeStats();
}

FakeStore::CallHandle FakeStore::findLeaderboard(const std::string& name, BoardSort sort,
                                                 FindHandler handler) {
    calls.push_back("find " + name);
    return LocalStore::findLeaderboard(name, sort, std::move(handler));
}

void FakeStore::cancel(CallHandle call) {
    calls.push_back("cancel");
    LocalStore::cancel(call);
}

FakeStore::CallHandle FakeStore::uploadScore(BoardHandle board, bool keepBest, int32_t score) {
    // An unknown board has an empty name, so its line has two spaces after "upload".
    calls.push_back("upload " + leaderboardName(board) + " " + std::to_string(score) +
                    (keepBest ? " keepBest" : " replace"));
    return LocalStore::uploadScore(board, keepBest, score);
}

FakeStore::CallHandle FakeStore::downloadEntries(BoardHandle board, DownloadType type, int32_t start,
                                                 int32_t end, DownloadHandler handler) {
    calls.push_back("download " + leaderboardName(board) + " " + std::to_string(static_cast<int32_t>(type)) +
                    " " + std::to_string(start) + ".." + std::to_string(end));
    return LocalStore::downloadEntries(board, type, start, end, std::move(handler));
}

bool FakeStore::fileWrite(const std::string& name, std::span<const unsigned char> bytes) {
    calls.push_back("write " + name + " " + std::to_string(bytes.size()));
    return LocalStore::fileWrite(name, bytes);
}
