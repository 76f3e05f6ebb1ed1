#pragma once

#include <cstdint>
#include <functional>

class OnlineContent;
class ServerCallbackListener;
class WebServiceClient;
class World;

// What the main menu needs from above its floor or from the outside, installed at start (the program
// installs the continue; tests install recorders). A missing one takes the program's own service.
struct FrontServices {
    // Starts the save's last level again in the world given; false when it cannot (the scene then
    // stays as it is). Installed by the program over its quick start.
    static inline std::function<bool(World* world, bool fromCheckpoint)> continueLastLevel;
    // Asks the level service whether it answers (request kind 28); the owner hears
    // onConnectionAvailable or onRequestFailed. Default: the web-service client.
    static inline std::function<void(ServerCallbackListener* owner)> checkConnection;
    // The steps of leaving the game from the exit popup, in this order. Defaults: the save manager's
    // save, the achievement cache's save, the director's end.
    static inline std::function<void()> saveProgress;
    static inline std::function<void()> saveAchievementCache;
    static inline std::function<void()> endDirector;
    // The online content whose news and online level list the menu shows. Default: the program's
    // own, while an HTTP client exists (without one, the menu shows no online content).
    static inline std::function<OnlineContent*()> onlineContent;
    // The level-service client the featured levels' thumbnails are downloaded through. Default (null):
    // the program's own.
    static inline WebServiceClient* webServiceClient = nullptr;

    static void clear() {
        continueLastLevel = nullptr;
        checkConnection = nullptr;
        saveProgress = nullptr;
        saveAchievementCache = nullptr;
        endDirector = nullptr;
        onlineContent = nullptr;
        webServiceClient = nullptr;
    }
};
