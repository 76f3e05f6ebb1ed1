#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Scene;
}

// What the command line asked of the program, each straight after the launch instead of the splash:
// "--level N" plays level N (0: none); "--editor FILE" opens the editor on the level file FILE, whose
// bytes are read while the arguments are (so a relative name is taken from where the program
// started).
struct LaunchOptions {
    int32_t level = 0;
    bool editor = false;
    std::string editorFile;
    std::vector<uint8_t> editorLevel;
    // The name the level opens under: the file's name without its folder and extension, cut to the
    // length the editor allows a name.
    std::string editorLevelName;
};
LaunchOptions& launchOptions();

// Reads the command line into launchOptions(); false, with a line on stderr, for an argument it does
// not know, a level number that is not a positive integer, or an editor level file that cannot be
// read.
bool parseLaunchArguments(int argc, char** argv);

// The loading scene that plays level N (with the loading layer and a tip; its start screen, then
// the intro pan and the ready state): a level of "mp_levels" (multiplayer) or "coop_levels" (co-op)
// for two players on the first two keyboard groups, any other as a story level of "sp_levels" for
// one player. It plays in the running world, or in one made for it when there is none. When the
// level cannot be read, the loading scene goes on to the main menu's stand-in.
engine::Scene* createLevelScene(int32_t levelNumber);

// The loading scene that opens the editor on the level bytes of "--editor FILE": the bytes go into
// the online content's level buffer under a record of no editor slot (-1) named `levelName` (the
// level comes in without a picture: the editor takes one when it opens it), the World's level record
// says a level waits for the editor to load it, and the loading scene's target is the editor. It
// works in the running world, or in one made for it when there is none. Bytes that do not read whole
// as a level lead to the main menu instead.
engine::Scene* createEditorLaunchScene(const std::vector<uint8_t>& levelBytes, const std::string& levelName);

// Installs the stand-ins as the loading scene's targets for the screens not built yet.
void installSceneMakers();

// Installs the screens' ways out through loading scenes (the game scene's main menu and credits,
// the quick starts), the intro that the splash shows on a first start, the layout preload, the
// online content the level start reads, and the stand-in main menu's "Enter: play", which starts
// level 1 by the same road in a 1 s fade.
void installLevelRoads();
