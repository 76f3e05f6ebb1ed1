#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AchievementsListener;
class StorePlatform;

// Starts the social platform of the run over the running store (theStorePlatform): makes and loads
// the achievement cache of the store's user (the definitions name its entries), sets the process-wide
// values of the bridge, makes the platform, and, when it is signed in, clears every cached score's
// sync state so that each is offered again at its next report and starts the save's synchronisation
// with its cloud copy (startSave().startCloudSync(false): the program's save manager restores a
// missing or unusable local save from the copy and merges the copy's values). Without a running
// store no platform is made: reports are then kept in the cache alone. Called once by the launch.
void initSocialPlatform(AchievementsListener* listener, const std::vector<std::string>& achievementIds);

// Deletes the platform and the cache made by initSocialPlatform (the program's end and tests).
void shutdownSocialPlatform();
