// Starts the program, finds its window by title and closes it the two ways a user does.

#include "CloseRequest.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ShellCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class ProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.error();
        // The program starts in a data folder of its own, which also holds its user data folder.
        dataFolder = std::filesystem::temp_directory_path() / ("quillow-data-" + std::to_string(getpid()));
        std::filesystem::create_directories(dataFolder);
        // The sample data, so that the start's data check passes and shows no box.
        std::filesystem::create_directory_symlink(QUILLOW_SAMPLE_RESOURCES, dataFolder / "Resources");
        program = fork();
        if (program == 0) {
            if (chdir(dataFolder.c_str()) != 0)
                _exit(126);
            // Its configuration file too: the user's own stays untouched.
            setenv("XDG_DATA_HOME", dataFolder.c_str(), 1);
            execl(QUILLOW_PROGRAM, QUILLOW_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(program, 0);
        // Only a mapped window can take the focus (focusing an unmapped one fails with BadMatch).
        window = capture("timeout 600 xdotool search --sync --onlyvisible --name '^Quillow$' | head -n 1");
    }
    void TearDown() override {
        if (program > 0) {
            kill(program, SIGKILL);
            waitpid(program, nullptr, 0);
        }
        std::filesystem::remove_all(dataFolder);
    }

    // The program's exit code once it has ended, or -1 when it is still running after 300 s (a loaded
    // machine running the sanitized program takes its time to close).
    int exitCode() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(program, &status, WNOHANG) == program) {
                program = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    // A display of its own, so that no other test's windows or input get in the way.
    PrivateXServer& server = PrivateXServer::start(1920, 1080);
    std::filesystem::path dataFolder;
    pid_t program = -1;
    std::string window;
};

TEST_F(ProgramWindowTest, CloseButtonEndsTheProgramWithZero) {
    ASSERT_FALSE(window.empty()) << "no window titled Quillow";
    ASSERT_TRUE(requestWindowClose(std::stoul(window)));
    EXPECT_EQ(exitCode(), 0);
}

TEST_F(ProgramWindowTest, AltF4EndsTheProgramWithZero) {
    ASSERT_FALSE(window.empty()) << "no window titled Quillow";
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + window + " key alt+F4").c_str()), 0);
    EXPECT_EQ(exitCode(), 0);
}

} // namespace
