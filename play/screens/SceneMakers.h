#pragma once

#include "online/content/EditorOpening.h"
#include "play/screens/SceneRouter.h"

#include <cstdint>
#include <functional>
#include <optional>

struct GameSetup;
struct OnlineLevel;
class World;

namespace engine {
class Scene;
}

// The screens a loading scene hands over to, made by the floors above (the menus, the editor, the
// community screens) and installed by the program at start; the program installs stand-ins for the
// ones not built yet. A missing maker builds nothing: the loading scene then stays where it is.
//
// kindOfScene names the kind of a running scene that one of these made (and the intro's and the
// splash's); none for any other scene.
struct SceneMakers {
    // The main menu's flag when a loading scene falls back to it: the server error its popup tells
    // of. The community screen takes 0 for none.
    static constexpr int32_t menuErrorNone = -1;
    static constexpr int32_t menuErrorDownload = 1;  // the level could not be downloaded
    static constexpr int32_t menuErrorNotALevel = 2; // what was downloaded is no level

    static inline std::function<engine::Scene*(World*, int32_t page, int32_t flag)> mainMenu;
    // The editor on the level handed on with the change of screen (a new level without one).
    static inline std::function<engine::Scene*(World*, std::optional<EditorOpening>)> editor;
    static inline std::function<engine::Scene*(World*, int32_t index, const GameSetup&)> levelPacks;
    static inline std::function<engine::Scene*(World*, int32_t index, TimeOfDay timeOfDay, const GameSetup&)>
        levelSelect;
    static inline std::function<engine::Scene*(World*, const GameSetup&)> multiplayerLobby;
    static inline std::function<engine::Scene*(World*, const GameSetup&)> multiplayerLevelSelect;
    static inline std::function<engine::Scene*(World*, bool slowReveal)> credits;
    static inline std::function<engine::Scene*(World*, int32_t page, int32_t flag)> community;
    static inline std::function<engine::Scene*(World*, int32_t index, const GameSetup&)> onlineLevelList;
    static inline std::function<std::optional<SceneKind>(const engine::Scene*)> kindOfScene;
    // The editor's import of a downloaded community level.
    static inline std::function<void(const OnlineLevel& level, const unsigned char* bytes, uint32_t length)>
        importDownloadedLevel;

    static void clear() {
        mainMenu = nullptr;
        editor = nullptr;
        levelPacks = nullptr;
        levelSelect = nullptr;
        multiplayerLobby = nullptr;
        multiplayerLevelSelect = nullptr;
        credits = nullptr;
        community = nullptr;
        onlineLevelList = nullptr;
        kindOfScene = nullptr;
        importDownloadedLevel = nullptr;
    }
};
