/*
 * Test doubles for the social services: a platform that keeps achievement reports and score
 * downloads as text, and a listener that keeps the ids of unlocked achievements. A test sets the
 * public fields, lets the code under test call the object and then compares the vectors, which
 * grow in call order and are not emptied here. The remaining calls do nothing or give a fixed
 * answer.
 */
#pragma once

#include "services/social/AchievementsListener.h"
#include "services/social/LeaderboardResult.h"
#include "services/social/SocialPlatformI.h"

#include <string>
#include <vector>

// A platform that records what reaches it and answers achievement reports with `answer`.
class RecordingSocialPlatform : public SocialPlatformI {
public:
    int32_t answer = 1;
    bool signedIn = true;
    std::string name = "Me";
    uint64_t id = 7;
    std::vector<std::string> sent;      // "<id> <percent> <flag>"
    std::vector<std::string> downloads; // "<board> <scope> <range>"

    void signIn(int32_t) override {}
    bool isSignedIn() override { return signedIn; }
    void update() override {}
    // The report is recorded whatever `answer` holds; id "a" with 50 and 1 is kept as "a 50 1".
    int32_t setAchievementProgress(const std::string& id, int32_t percent, int32_t flag) override {
        sent.push_back(id + " " + std::to_string(percent) + " " + std::to_string(flag));
        return answer;
    }
    void syncAchievements() override {}
    // Reports recorded earlier do not change this answer or the progress below.
    bool isAchievementCompleted(const std::string&) override { return false; }
    int32_t achievementProgress(const std::string&) override { return 0; }
    void showAchievements() override {}
    void showLeaderboard(const std::string&) override {}
    int32_t uploadScore(const LeaderboardSlot&, int32_t) override { return 2; }
    // Answers true but leaves the result untouched, so a caller gets no rows from here. Of the
    // board only its name is recorded.
    bool downloadScores(const LeaderboardSlot& board, int32_t scope, int32_t range,
                        LeaderboardResult&) override {
        downloads.push_back(board.name + " " + std::to_string(scope) + " " + std::to_string(range));
        return true;
    }
    std::string userName() override { return name; }
    uint64_t userId() override { return id; }
};

class RecordingAchievementsListener : public AchievementsListener {
public:
    std::vector<std::string> unlocked;
    // Repeated ids are kept, so one unlock can be told from two.
    void onAchievementUnlocked(const std::string& id) override { unlocked.push_back(id); }
    void resyncAchievements() override {}
    void sendAchievementTexts(const std::string&) override {}
};
