#pragma once

#include "services/store/LocalStore.h"

#include <string>
#include <vector>

// A store in memory for tests: it keeps what a LocalStore keeps, records the calls that reach it,
// and delivers its results as a test asks: held back until released, newest first, or as failures.
class FakeStore : public LocalStore {
public:
    explicit FakeStore(uint64_t userId = 1, std::string personaName = "Tester");

    // While held, runCallbacks delivers nothing; the results wait in call order.
    bool held = false;
    // Delivers the waiting results newest first.
    bool reversed = false;
    // The next results of these kinds arrive as failures (an I/O failure; for the statistics a
    // result that is not OK).
    bool failStats = false;
    bool failFinds = false;
    bool failDownloads = false;
    // The application id that the statistics result carries.
    uint32_t statsAppId = localAppId;
    // Not logged on: the store answers as one whose user is away.
    bool loggedOff = false;

    // One line per call that reaches the store: "setStat <name> <value>", "setAchievement <name>",
    // "storeStats", "find <board>", "cancel", "upload <board> <score> keepBest|replace",
    // "download <board> <type> <start>..<end>", "write <name> <size>".
    std::vector<std::string> calls;

    // Adds another player's score and name.
    void addScore(const std::string& board, uint64_t userId, const std::string& name, int32_t score);
    size_t waiting() const { return pendingCount(); }

    bool loggedOn() const override { return !loggedOff && LocalStore::loggedOn(); }
    bool statsAvailable() const override { return !loggedOff && LocalStore::statsAvailable(); }
    void setStatsReceivedHandler(StatsReceivedHandler handler) override;
    bool setStat(const std::string& name, int32_t value) override;
    bool setAchievement(const std::string& name) override;
    bool storeStats() override;
    CallHandle findLeaderboard(const std::string& name, BoardSort sort, FindHandler handler) override;
    void cancel(CallHandle call) override;
    CallHandle uploadScore(BoardHandle board, bool keepBest, int32_t score) override;
    CallHandle downloadEntries(BoardHandle board, DownloadType type, int32_t start, int32_t end,
                               DownloadHandler handler) override;
    bool fileWrite(const std::string& name, std::span<const unsigned char> bytes) override;

protected:
    bool deliversNow() const override { return !held; }
    bool deliversNewestFirst() const override { return reversed; }
    bool fails(ResultKind kind) const override;
};
