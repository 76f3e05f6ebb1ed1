#pragma once

#include "services/store/StorePlatform.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

// The store platform of this machine. Statistics, achievements and leaderboard scores live in
// "store_<user id>.json" of the user data folder's "data/", each cloud file in
// "cloud_<user id>_<name>" beside it; every change is written at once through replaceUserFile, so
// the store survives the end of the process. A store file that cannot be read whole (not JSON, cut,
// a value of an unexpected type) is kept beside it as it was (keepDamagedUserFile) before the next
// write, which starts from what could be read; while it cannot be kept, nothing is written.
//
// The user id and the persona name come from the caller (the services configuration gives them
// to the program). An in-memory store (persistent false) touches no file.
//
// Results of requests are queued in the order of the calls and delivered by runCallbacks().
class LocalStore : public StorePlatform {
public:
    // The application id this store answers with.
    static constexpr uint32_t localAppId = 1;

    LocalStore(uint64_t userId, std::string personaName, bool persistent = true);
    ~LocalStore() override = default;
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    // Reads the store's files (once per store); true.
    bool init() override;
    void shutdown() override;
    void runCallbacks() override;

    uint32_t appId() const override { return localAppId; }
    uint64_t userId() const override { return m_userId; }
    bool loggedOn() const override { return m_started; }
    bool statsAvailable() const override { return m_started; }
    std::string personaName() const override { return m_personaName; }
    std::string friendPersonaName(uint64_t userId) const override;

    void setStatsReceivedHandler(StatsReceivedHandler handler) override;
    bool requestCurrentStats() override;
    bool getAchievement(const std::string& name, bool& achieved) const override;
    bool getStat(const std::string& name, int32_t& value) const override;
    bool setStat(const std::string& name, int32_t value) override;
    bool setAchievement(const std::string& name) override;
    bool storeStats() override;

    CallHandle findLeaderboard(const std::string& name, BoardSort sort, FindHandler handler) override;
    void cancel(CallHandle call) override;
    std::string leaderboardName(BoardHandle board) const override;
    CallHandle uploadScore(BoardHandle board, bool keepBest, int32_t score) override;
    CallHandle downloadEntries(BoardHandle board, DownloadType type, int32_t start, int32_t end,
                               DownloadHandler handler) override;
    bool downloadedEntry(EntriesHandle entries, int32_t index, LeaderboardEntry& entry) const override;
    int32_t entryCount(BoardHandle board) const override;

    bool fileExists(const std::string& name) const override;
    int32_t fileSize(const std::string& name) const override;
    int32_t fileRead(const std::string& name, unsigned char* buffer, int32_t size) const override;
    bool fileWrite(const std::string& name, std::span<const unsigned char> bytes) override;

    // The store's file names in the user data folder's "data/".
    std::string storeFileName() const;
    std::string cloudFileName(const std::string& name) const;

    // The rank (from 1) of a user on a board, 0 without a score there.
    int32_t rankOf(BoardHandle board, uint64_t userId) const;

protected:
    // What a queued result is, for a store that treats kinds differently.
    enum class ResultKind { Stats, Find, Upload, Download };
    struct Pending {
        CallHandle call = 0;
        ResultKind kind = ResultKind::Stats;
        // Delivers the result; ioFailure: the request failed on the way.
        std::function<void(bool ioFailure)> deliver;
    };

    CallHandle queue(ResultKind kind, std::function<void(bool ioFailure)> deliver);
    size_t pendingCount() const { return m_pending.size(); }
    // How runCallbacks delivers, for a store that tests drive: whether it delivers now, newest first,
    // and which kinds arrive as failures.
    virtual bool deliversNow() const { return true; }
    virtual bool deliversNewestFirst() const { return false; }
    virtual bool fails(ResultKind) const { return false; }

    // Stores a score of any user (for stores that show other players); a board it makes sorts largest
    // first until a find says otherwise.
    void putScore(const std::string& board, uint64_t userId, int32_t score, bool keepBest);
    void putFriendName(uint64_t userId, std::string name) { m_names[userId] = std::move(name); }

private:
    struct Board {
        std::string name;
        // The store file keeps no sort: a board takes the sort of the finds that ask for it.
        BoardSort sort = BoardSort::LargestFirst;
        std::map<uint64_t, int32_t> scores;
    };
    // Whether a score is better than another on the board.
    static bool isBetter(const Board& board, int32_t score, int32_t than);
    // The entries of a board in rank order: best score first, equal scores by user id.
    std::vector<LeaderboardEntry> ranked(const Board& board) const;
    Board* boardOf(BoardHandle handle);
    const Board* boardOf(BoardHandle handle) const;
    BoardHandle handleOf(const std::string& name);
    void readStoreFile();
    // The store file on disk must not be written over: keep it aside now, or before the next write.
    void setAsideStoreFile(const std::string& reason);
    void writeStoreFile();

    uint64_t m_userId;
    std::string m_personaName;
    bool m_persistent;
    bool m_started = false;
    bool m_read = false;
    // A damaged store file is still to be kept aside before the next write.
    bool m_keepPending = false;
    std::string m_keepReason;

    StatsReceivedHandler m_statsHandler;
    // The statistics as set, and as the user's last request received them.
    std::map<std::string, int32_t> m_stats;
    std::map<std::string, bool> m_achievements;
    bool m_statsReceived = false;

    std::vector<Board> m_boards; // a board's handle is its position + 1
    std::map<uint64_t, std::string> m_names;
    std::map<EntriesHandle, std::vector<LeaderboardEntry>> m_downloads;
    EntriesHandle m_lastEntries = 0;

    std::map<std::string, std::vector<unsigned char>> m_cloud;

    std::deque<Pending> m_pending;
    // The results being delivered by runCallbacks; one cancelled meanwhile is skipped.
    std::deque<Pending> m_delivering;
    CallHandle m_lastCall = 0;
};
