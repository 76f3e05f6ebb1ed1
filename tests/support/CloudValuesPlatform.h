/*
 * Answers cloud reads from a map that the test fills, and stubs the rest of the platform interface
 * with fixed results. A sync changes no values: it adds to the counter and calls the listener,
 * which can then read the map through cloudFloat and cloudInt.
 */
#pragma once

// A signed-in platform whose cloud values are set by hand (or copied from a save): every sync is
// ready at once and counted; achievements and scores go nowhere.
#include "services/social/CloudSyncListener.h"
#include "services/social/SocialPlatformI.h"

#include <cstdint>
#include <map>
#include <string>

class CloudValuesPlatform : public SocialPlatformI {
public:
    // Integers are kept as floats too, so those beyond 2^24 may be rounded.
    std::map<std::string, float> values;
    bool signedIn = true;
    int syncs = 0;

    void signIn(int32_t) override {}
    bool isSignedIn() override { return signedIn; }
    void update() override {}
    int32_t setAchievementProgress(const std::string&, int32_t, int32_t) override { return 1; }
    void syncAchievements() override {}
    bool isAchievementCompleted(const std::string&) override { return false; }
    int32_t achievementProgress(const std::string&) override { return 0; }
    void showAchievements() override {}
    void showLeaderboard(const std::string&) override {}
    int32_t uploadScore(const LeaderboardSlot&, int32_t) override { return 2; }
    bool downloadScores(const LeaderboardSlot&, int32_t, int32_t, LeaderboardResult&) override {
        return false;
    }
    std::string userName() override { return "Me"; }
    bool syncCloud(CloudSyncListener& listener) override {
        ++syncs;
        // The listener runs before syncCloud returns, whatever signedIn says.
        listener.onCloudDataReady();
        return true;
    }
    bool cloudFloat(const std::string& key, float& value) override {
        auto found = values.find(key);
        // A missing key returns false and leaves the caller's value as it was.
        if (found == values.end())
            return false;
        value = found->second;
        return true;
    }
    bool cloudInt(const std::string& key, int32_t& value) override {
        float read = 0.0f;
        if (!cloudFloat(key, read))
            return false;
        // Going through 64 bits makes large values wrap instead of overflowing the float
        // conversion: 3000000000 becomes -1294967296. Fractions are cut off, so 2.9 reads as 2.
        value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(read)));
        return true;
    }
};
