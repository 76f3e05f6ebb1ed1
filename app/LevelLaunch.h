#pragma once

#include <cstdint>

namespace engine {
class Scene;
}

// What the command line asked of the program: "--level N" plays level N straight after the launch
// instead of the splash (0: none).
struct LaunchOptions {
    int32_t level = 0;
};
LaunchOptions& launchOptions();

// Reads the command line into launchOptions(); false, with a line on stderr, for an argument it does
// not know or a level number that is not a positive integer.
bool parseLaunchArguments(int argc, char** argv);

// The loading scene that plays level N (with the loading layer and a tip; its start screen, then
// the intro pan and the ready state): a level of "mp_levels" (multiplayer) or "coop_levels" (co-op)
// for two players on the first two keyboard groups, any other as a story level of "sp_levels" for
// one player. It plays in the running world, or in one made for it when there is none. When the
// level cannot be read, the loading scene goes on to the main menu's stand-in.
engine::Scene* createLevelScene(int32_t levelNumber);

// Installs the stand-ins as the loading scene's targets for the screens not built yet.
void installSceneMakers();

// Installs the screens' ways out through loading scenes (the game scene's main menu and credits,
// the quick starts), the intro that the splash shows on a first start, the layout preload, the
// online content the level start reads, and the stand-in main menu's "Enter: play", which starts
// level 1 by the same road in a 1 s fade.
void installLevelRoads();
