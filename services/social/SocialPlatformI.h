#pragma once

#include "services/data/LeaderboardTable.h"

#include <cstdint>
#include <string>
#include <vector>

class CloudSyncListener;
class LeaderboardResult;

// The one interface through which the game talks to the store platform it runs on: sign-in,
// achievements and statistics, leaderboards, the user's name, cloud files and the values read from
// the cloud copy of the save. The program holds one implementation, made at launch and reached
// through theSocialPlatform. Main thread only.
//
// The answer of setAchievementProgress and uploadScore becomes the sync state of the value in the
// achievement cache: 0 refused (the value is sent again later), anything else accepted.
class SocialPlatformI {
public:
    // The largest cloud file that is written or read: a larger one is refused before anything is
    // allocated for it.
    static constexpr int32_t cloudFileSizeLimit = 104857600 - 1;

    virtual ~SocialPlatformI() = default;

    // userAsked: 1 when the user asked to sign in, 0 when a screen opens.
    virtual void signIn(int32_t userAsked) = 0;
    virtual void showDashboard() {}
    virtual bool isSignedIn() = 0;
    // Once per world update: the platform's results arrive here.
    virtual void update() = 0;
    virtual int32_t setAchievementProgress(const std::string& id, int32_t percent, int32_t flag) = 0;
    virtual void syncAchievements() = 0;
    virtual bool isAchievementCompleted(const std::string& id) = 0;
    virtual int32_t achievementProgress(const std::string& id) = 0;
    virtual void showAchievements() = 0;
    virtual void showLeaderboard(const std::string& board) = 0;
    virtual int32_t uploadScore(const LeaderboardSlot& board, int32_t score) = 0;
    virtual bool downloadScores(const LeaderboardSlot& board, int32_t scope, int32_t range,
                                LeaderboardResult& result) = 0;
    virtual std::string userName() = 0;
    // The store's id of the signed-in user, by which leaderboard rows are recognised as the user's
    // own (names are for display only: two players may share one); 0 when there is none.
    virtual uint64_t userId() { return 0; }
    virtual void setUserName(const std::string& /*name*/) {}
    // Fetches the cloud copy and tells the listener, before it returns, that its values are ready.
    virtual bool syncCloud(CloudSyncListener& /*listener*/) { return false; }
    // Reads a whole cloud file; false when it is missing, larger than cloudFileSizeLimit or cannot
    // be read whole.
    virtual bool readCloudFile(const std::string& /*name*/, std::vector<unsigned char>& /*bytes*/) {
        return false;
    }
    virtual bool cloudFloat(const std::string& /*key*/, float& /*value*/) { return false; }
    virtual bool cloudInt(const std::string& /*key*/, int32_t& /*value*/) { return false; }
    virtual bool isCloudAvailable() { return false; }
    virtual void writeCloudFile(const std::string& /*name*/, const unsigned char* /*bytes*/,
                                int32_t /*size*/) {}
    virtual void commitCloud() {}
    virtual void addAsFavorite() {}
    virtual bool setAvatarImage(const unsigned char* /*bytes*/, int32_t /*size*/,
                                const std::string& /*mimeType*/) {
        return false;
    }
    virtual void setAchievementText(const std::string& /*id*/, const std::string& /*text*/) {}
    virtual std::string shareUrl() { return std::string(); }
};

// The platform of this run, set once at launch; null before (and in tests that install none).
extern SocialPlatformI* theSocialPlatform;
// The kind of the platform: 10 for the store platform.
extern int32_t platformKind;
