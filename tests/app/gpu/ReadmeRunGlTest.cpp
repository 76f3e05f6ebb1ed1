// The game as the README's commands start it, in the whole program in this process, on the sample
// data, from a data folder of the test's own whose save has the intro seen. "scripts/run ARGUMENTS"
// builds the game and then starts it with the arguments in the data folder; this test does the
// start, with the arguments of QUILLOW_README_ARGUMENTS (split at spaces, a level file's path made
// absolute; none when it is not set), and waits for the screen they lead to: the main menu, the
// level's ready state or the editor's editing screen. tests/scripts/readme_commands_test.py runs it
// once per command. The screenshot test takes the README's picture, level 1 at 1280 × 720 in its
// ready state, and compares it with docs/screenshot.png (QUILLOW_UPDATE_GOLDEN=1 writes it anew).
#include "editor/model/EditorController.h"
#include "engine/scene/director/Director.h"
#include "game/world/core/World.h"
#include "menus/front/MainMenuScene.h"
#include "tests/app/gpu/ProgramRunFixture.h"
#include "tests/app/gpu/RunningScreens.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ReadmeRunGlTest : public ProgramRunFixture {
protected:
    ReadmeRunGlTest() : ProgramRunFixture(640, 360, "readme-") {}
};

// The command's arguments and the screen they must reach.
struct Expected {
    std::vector<std::string> arguments;
    std::string screen;
    std::function<bool()> reached;
};

Expected expectedFor(const std::string& text) {
    Expected expected;
    std::istringstream words(text);
    for (std::string word; words >> word;)
        expected.arguments.push_back(word);
    const std::vector<std::string>& arguments = expected.arguments;
    if (arguments.empty()) {
        expected.screen = "the main menu";
        expected.reached = [] {
            return dynamic_cast<const MainMenuScene*>(programview::scene()) && !programview::nextScene() &&
                   running::menuLayer() != nullptr;
        };
    } else if (arguments.size() == 2 && arguments[0] == "--level") {
        const int level = std::atoi(arguments[1].c_str());
        expected.screen = "level " + arguments[1] + " ready to play";
        expected.reached = [level] {
            return running::world() && running::world()->levelId() == level &&
                   running::world()->playState().state() == PlayState::Ready;
        };
    } else if (arguments.size() == 2 && arguments[0] == "--editor") {
        expected.screen = "the editor's editing screen";
        expected.reached = [] {
            return programview::editor() && programview::editor()->mode() == EditorMode::Editing;
        };
    }
    return expected;
}

TEST_F(ReadmeRunGlTest, TheCommandReachesItsScreen) {
    // Without the variable (as its own CTest entry), the start of plain "scripts/run".
    const char* given = std::getenv("QUILLOW_README_ARGUMENTS");
    const char* text = given ? given : "";
    const Expected expected = expectedFor(text);
    ASSERT_TRUE(expected.reached) << "no screen known for the arguments \"" << text << "\"";
    drawWithoutBloom();
    bool reached = false;
    EXPECT_EQ(
        runProgram({{expected.screen, expected.reached, [&] { reached = true; }}}, true, expected.arguments),
        0);
    EXPECT_TRUE(reached) << "\"" << text << "\" never reached " << expected.screen
                         << "; the last step: " << driver->reached();
}

class ReadmeScreenshotGlTest : public ProgramRunFixture {
protected:
    ReadmeScreenshotGlTest() : ProgramRunFixture(1280, 720, "readme-") {}
};

TEST_F(ReadmeScreenshotGlTest, LevelOneAsTheReadmeShowsIt) {
    golden::Image picture;
    EXPECT_EQ(
        runProgram(
            {{"level 1 ready",
              [] { return running::world() && running::world()->playState().state() == PlayState::Ready; },
              [] {}},
             wait("settled", 0.5f),
             {"picture", [] { return true; }, [&] { picture = screenshot("level-1"); }}},
            true, {"--level", "1"}),
        0);
    ASSERT_EQ(picture.width, 1280) << "no picture; the last step: " << driver->reached();
    const std::string path = std::string(QUILLOW_DOCS) + "/screenshot.png";
    const char* update = std::getenv("QUILLOW_UPDATE_GOLDEN");
    if (update && std::strcmp(update, "1") == 0) {
        ASSERT_TRUE(golden::writePng(path, picture)) << "could not write " << path;
        return;
    }
    golden::Image committed;
    ASSERT_TRUE(golden::readPng(path, committed)) << "no " << path << " (QUILLOW_UPDATE_GOLDEN=1 writes it)";
    ASSERT_EQ(committed.width, picture.width);
    ASSERT_EQ(committed.height, picture.height);
    size_t differing = 0;
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(picture.rgb[i + c] - committed.rgb[i + c]) > 8) {
                ++differing;
                break;
            }
    EXPECT_LE(differing, picture.rgb.size() / 3 / 100)
        << "the game no longer looks as " << path << " shows it: QUILLOW_UPDATE_GOLDEN=1 writes it anew "
        << "(the picture taken is in the build folder)";
}

} // namespace
