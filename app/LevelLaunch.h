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

// A game scene playing level N, started with World::startLevel (its start screen, then the intro
// pan and the ready state): a level of "mp_levels" (multiplayer) or "coop_levels" (co-op) for two
// players on the first two keyboard groups, any other as a story level of "sp_levels" for one
// player. The scene owns its world. When the level cannot be started, the main menu's stand-in
// instead.
engine::Scene* createLevelScene(int32_t levelNumber);

// Installs the game scene's ways out (the main menu and the credits stand-ins), the intro that the
// splash shows on a first start, and the stand-in main menu's "Enter: play", which starts level 1 by
// the same road in a 1 s fade.
void installLevelRoads();
