// The command line: "--level N" and "--editor FILE" (whose bytes are read with the arguments), and
// what is refused with a line on stderr rather than started: an unknown argument, a missing value,
// a level number that is no positive number, an editor level file that cannot be read (missing, a
// folder, empty), and both roads at once.
#include "app/LevelLaunch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class LaunchArgumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("quillow-arguments-" + std::to_string(getpid()));
        fs::create_directories(folder);
        std::ofstream(folder / "level.dat", std::ios::binary) << std::string("QLW1\0level", 10);
        std::ofstream(folder / "empty.dat", std::ios::binary);
    }
    void TearDown() override {
        fs::remove_all(folder);
        launchOptions() = LaunchOptions();
    }

    bool parse(std::vector<std::string> arguments) {
        std::vector<char*> argv{const_cast<char*>("quillow")};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        return parseLaunchArguments(static_cast<int>(argv.size()), argv.data());
    }
    std::string path(const char* name) const { return (folder / name).string(); }

    fs::path folder;
};

TEST_F(LaunchArgumentsTest, EachRoadReadsItsValueAndWhatCannotStartIsRefused) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        bool accepted;
        int32_t level;
        bool editor;
    } cases[] = {
        {"nothing", {}, true, 0, false},
        {"a level", {"--level", "3"}, true, 3, false},
        {"a level file for the editor", {"--editor", path("level.dat")}, true, 0, true},
        {"no level number", {"--level"}, false, 0, false},
        {"a level number of 0", {"--level", "0"}, false, 0, false},
        {"no level file", {"--editor"}, false, 0, false},
        {"a missing level file", {"--editor", path("missing.dat")}, false, 0, false},
        {"a folder for a level file", {"--editor", folder.string()}, false, 0, false},
        {"an empty level file", {"--editor", path("empty.dat")}, false, 0, false},
        {"both roads", {"--level", "3", "--editor", path("level.dat")}, false, 3, true},
        {"an unknown argument", {"--edit", path("level.dat")}, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse(c.arguments), c.accepted);
        if (!c.accepted)
            continue;
        EXPECT_EQ(launchOptions().level, c.level);
        EXPECT_EQ(launchOptions().editor, c.editor);
        if (c.editor) {
            EXPECT_EQ(std::string(launchOptions().editorLevel.begin(), launchOptions().editorLevel.end()),
                      std::string("QLW1\0level", 10));
        }
    }
}

} // namespace
