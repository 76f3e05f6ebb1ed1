#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

// The store platform the game runs on: the user's identity, statistics and achievements,
// leaderboards and cloud files. LocalStore keeps them in files of the user data folder; FakeStore
// keeps them in memory for tests and can hold, fail and reorder what it delivers.
//
// Asynchronous results (statistics received, a leaderboard found, scores downloaded) are queued
// and delivered only inside runCallbacks(), on the main thread, which the game calls once per
// world update. A call's result handler runs at most once; cancel() drops a result that has not
// been delivered. Main thread only.
class StorePlatform {
public:
    // A request whose result arrives later; 0 is no request.
    using CallHandle = uint64_t;
    // A leaderboard found, and a set of downloaded entries; 0 is none.
    using BoardHandle = uint64_t;
    using EntriesHandle = uint64_t;

    enum class DownloadType : int32_t { Global = 0, AroundUser = 1, Friends = 2 };
    // Which score of a leaderboard is best: the largest (clones, missions) or the smallest (times).
    enum class BoardSort : int32_t { LargestFirst = 0, SmallestFirst = 1 };

    struct LeaderboardEntry {
        uint64_t userId = 0;
        int32_t globalRank = 0;
        int32_t score = 0;
    };

    using StatsReceivedHandler = std::function<void(uint32_t appId, bool ok)>;
    using FindHandler = std::function<void(bool found, BoardHandle board, bool ioFailure)>;
    using DownloadHandler = std::function<void(EntriesHandle entries, int32_t count, bool ioFailure)>;

    virtual ~StorePlatform() = default;

    // Starting and stopping: false when the store cannot start. shutdown drops every result not yet
    // delivered.
    virtual bool init() = 0;
    virtual void shutdown() = 0;
    // Delivers the results that were ready when it was called.
    virtual void runCallbacks() = 0;

    // Identity.
    virtual uint32_t appId() const = 0;
    virtual uint64_t userId() const = 0;
    virtual bool loggedOn() const = 0;
    // The statistics and the user are there to be asked.
    virtual bool statsAvailable() const = 0;
    virtual std::string personaName() const = 0;
    virtual std::string friendPersonaName(uint64_t userId) const = 0;

    // Statistics and achievements. requestCurrentStats answers through the handler installed with
    // setStatsReceivedHandler; the getters answer what was last received.
    virtual void setStatsReceivedHandler(StatsReceivedHandler handler) = 0;
    virtual bool requestCurrentStats() = 0;
    virtual bool getAchievement(const std::string& name, bool& achieved) const = 0;
    virtual bool getStat(const std::string& name, int32_t& value) const = 0;
    virtual bool setStat(const std::string& name, int32_t value) = 0;
    virtual bool setAchievement(const std::string& name) = 0;
    // Keeps what was set.
    virtual bool storeStats() = 0;

    // Leaderboards. Every board asked for exists (it is made on the first find) and sorts by the
    // sort of the finds that ask for it. An upload with keepBest replaces the user's score only by a
    // better one: larger, or smaller on a board sorted smallest first. Ranks count from 1, the best
    // score first. A download asks for ranks start..end: global as they are, around the user
    // relative to the user's rank, friends: the user's own entry only.
    virtual CallHandle findLeaderboard(const std::string& name, BoardSort sort, FindHandler handler) = 0;
    virtual void cancel(CallHandle call) = 0;
    virtual std::string leaderboardName(BoardHandle board) const = 0;
    virtual CallHandle uploadScore(BoardHandle board, bool keepBest, int32_t score) = 0;
    virtual CallHandle downloadEntries(BoardHandle board, DownloadType type, int32_t start, int32_t end,
                                       DownloadHandler handler) = 0;
    virtual bool downloadedEntry(EntriesHandle entries, int32_t index, LeaderboardEntry& entry) const = 0;
    virtual int32_t entryCount(BoardHandle board) const = 0;

    // Cloud files, by plain name. fileRead reads at most size bytes and answers how many it read;
    // fileWrite replaces the file as a whole.
    virtual bool fileExists(const std::string& name) const = 0;
    virtual int32_t fileSize(const std::string& name) const = 0;
    virtual int32_t fileRead(const std::string& name, unsigned char* buffer, int32_t size) const = 0;
    virtual bool fileWrite(const std::string& name, std::span<const unsigned char> bytes) = 0;
};

// The store of this run, set by the program's entry while the store runs; null otherwise.
StorePlatform* theStorePlatform();
void setTheStorePlatform(StorePlatform* store);
