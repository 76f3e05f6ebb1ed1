#pragma once

#include "services/social/SocialPlatformI.h"
#include "services/store/StorePlatform.h"

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

class LeaderboardResult;

// The social platform of this program, over our store layer. It mirrors the game's achievements
// into the store's statistics ("stat_<id>", the percent) and achievements, queues leaderboard
// uploads and downloads through one board find at a time, names the user, and moves the save file
// through the store's cloud files, from whose copy it builds the cloud values of the progress merge.
//
// The store's results arrive in update(), once per world update. Main thread only.
class SocialPlatformStore : public SocialPlatformI {
public:
    // Downloaded rows kept of one download; a download reporting more fills this many.
    static constexpr int32_t entryBufferSize = 10;

    // One statistic per achievement id, in definition order. The store must outlive the platform.
    SocialPlatformStore(StorePlatform& store, const std::vector<std::string>& achievementIds);
    ~SocialPlatformStore() override;
    SocialPlatformStore(const SocialPlatformStore&) = delete;
    SocialPlatformStore& operator=(const SocialPlatformStore&) = delete;

    // The store user's id in decimal, kept from the first call on.
    std::string userIdString();

    void signIn(int32_t) override {}
    bool isSignedIn() override { return true; }
    void update() override;
    int32_t setAchievementProgress(const std::string& id, int32_t percent, int32_t flag) override;
    void syncAchievements() override;
    bool isAchievementCompleted(const std::string& id) override;
    int32_t achievementProgress(const std::string& id) override;
    void showAchievements() override {}
    void showLeaderboard(const std::string&) override {}
    int32_t uploadScore(const LeaderboardSlot& board, int32_t score) override;
    bool downloadScores(const LeaderboardSlot& board, int32_t scope, int32_t range,
                        LeaderboardResult& result) override;
    std::string userName() override { return m_personaName; }
    uint64_t userId() override { return m_store.userId(); }
    void setUserName(const std::string& name) override { m_personaName = name; }
    bool syncCloud(CloudSyncListener& listener) override;
    bool readCloudFile(const std::string& name, std::vector<unsigned char>& bytes) override;
    bool cloudFloat(const std::string& key, float& value) override;
    bool cloudInt(const std::string& key, int32_t& value) override;
    bool isCloudAvailable() override;
    void writeCloudFile(const std::string& name, const unsigned char* bytes, int32_t size) override;

    // The save's cloud copy of the store's user: "steamsave_" + user id + ".bin" (SaveManager::fileName).
    const std::string& cloudFileName() const { return m_cloudFileName; }
    bool statsReceived() const { return m_statsReceived; }
    const std::map<std::string, float>& cloudValues() const { return m_cloudValues; }

    // The statistics result of the store: counted only for this application and an OK result.
    void onUserStatsReceived(uint32_t appId, bool ok);
    // Copies the cloud file into the cache folder; false without one or when it cannot be read whole.
    bool downloadCloudFile();
    // Reads the cache folder's copy with the save reader and stores its values.
    void buildCloudValues();

private:
    struct StatEntry {
        std::string id;
        std::string statName; // "stat_" + id
        int32_t progress = 0;
        bool achieved = false;
    };
    struct Upload {
        std::string board;
        StorePlatform::BoardSort sort = StorePlatform::BoardSort::LargestFirst;
        int32_t score = 0;
    };
    struct DownloadRequest {
        int32_t boardIndex = 0;
        std::string board;
        StorePlatform::BoardSort sort = StorePlatform::BoardSort::LargestFirst;
        int32_t scope = 0;
        int32_t range = 0;
        LeaderboardResult* result = nullptr;
    };

    bool storeReady() const { return m_store.statsAvailable() && m_store.loggedOn(); }
    StatEntry* findStat(const std::string& id);
    void reconcile(StatEntry& entry);
    // Starts a board find with the board's sort; the one in flight (upload or download) is cancelled.
    void findBoard(const std::string& name, StorePlatform::BoardSort sort, bool forUpload);
    void onUploadBoardFound(bool found, StorePlatform::BoardHandle board, bool ioFailure);
    void onDownloadBoardFound(bool found, StorePlatform::BoardHandle board, bool ioFailure);
    void onScoresDownloaded(StorePlatform::EntriesHandle entries, int32_t count, bool ioFailure);
    void startNextDownload();

    StorePlatform& m_store;
    std::string m_personaName;
    uint32_t m_ownAppId;
    bool m_statsReceived = false;
    std::string m_cachedUserId;
    std::string m_cloudFileName;
    std::vector<StatEntry> m_stats;

    StorePlatform::CallHandle m_findCall = 0;
    StorePlatform::CallHandle m_downloadCall = 0;
    std::deque<Upload> m_uploads;
    std::vector<DownloadRequest> m_downloads;
    DownloadRequest m_current;
    StorePlatform::BoardHandle m_board = 0;
    std::array<StorePlatform::LeaderboardEntry, entryBufferSize> m_entries{};
    int32_t m_entriesRead = 0;

    std::map<std::string, float> m_cloudValues;
};
