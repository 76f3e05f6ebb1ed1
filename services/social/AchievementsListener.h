#pragma once

#include <string>

// What the store platform tells the game about achievements: the application delegate shows the
// banner of a first unlock.
class AchievementsListener {
public:
    virtual ~AchievementsListener() = default;
    virtual void onAchievementUnlocked(const std::string& name) = 0;
    virtual void resyncAchievements() = 0;
    virtual void sendAchievementTexts(const std::string& attributeName) = 0;
};

// The listener given at start-up; null before.
extern AchievementsListener* theAchievementsListener;
