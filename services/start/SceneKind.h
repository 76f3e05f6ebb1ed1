#pragma once

#include <cstdint>

// The screens of the program by the kind a change of screen names. Every kind but the intro and the
// splash can be the target of a change.
enum class SceneKind : int32_t {
    Game = 0,
    MainMenu = 1,
    Editor = 2,
    LevelPacks = 3,
    LevelSelect = 4,
    Lobby = 5,
    MultiplayerLevelSelect = 6,
    Credits = 7,
    Intro = 8,
    Community = 10,
    // The community's downloads still pending, then the main menu (or the community screen).
    PendingDownloads = 11,
    Splash = 12,
    OnlineLevelList = 13,
};
