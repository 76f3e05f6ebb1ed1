// Starts the menu window program on an X server of the test's own and clicks its menu with xdotool,
// as a user does with the mouse.

#include "tests/support/PrivateXServer.h"
#include "tests/support/ShellCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class MenuWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "needs xdotool";
        ASSERT_TRUE(server.isRunning()) << server.error();
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        program = fork();
        if (program == 0) {
            dup2(ends[1], STDOUT_FILENO);
            close(ends[0]);
            close(ends[1]);
            execl(MENU_WINDOW_PROGRAM, MENU_WINDOW_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        output = ends[0];
        ASSERT_GT(program, 0);
        // A search can come back empty when a window it is looking at goes away under it (the program's
        // own start makes and drops windows): it searches again while the program runs.
        for (int attempt = 0; attempt < 5 && window.empty(); ++attempt) {
            window = capture(
                "timeout 600 xdotool search --sync --onlyvisible --name '^Quillow menu test$' | head -n 1");
            int status = 0;
            if (window.empty() && waitpid(program, &status, WNOHANG) == program) {
                program = -1;
                FAIL() << "the menu window program ended before its window showed (status " << status << ")";
            }
        }
    }
    void TearDown() override {
        if (program > 0) {
            kill(program, SIGKILL);
            waitpid(program, nullptr, 0);
        }
        if (output >= 0)
            close(output);
    }

    // A left click at a point of the window, in pixels from its top left.
    bool click(int x, int y) {
        return std::system(("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
                            std::to_string(y) + " click 1")
                               .c_str()) == 0;
    }

    // The lines the program printed until `count` of them came or 20 s passed.
    std::vector<std::string> lines(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{output, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t length = read(output, buffer, sizeof buffer);
            if (length <= 0)
                break;
            pending.append(buffer, static_cast<size_t>(length));
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                received.push_back(pending.substr(0, end));
        }
        return received;
    }

    // A display of the test's own, so that no other test's window takes the clicks.
    PrivateXServer& server = PrivateXServer::start(1280, 720);
    pid_t program = -1;
    int output = -1;
    std::string window;
    std::string pending;
    std::vector<std::string> received;
};

TEST_F(MenuWindowTest, ClickOnAnItemActivatesThatItemOnly) {
    ASSERT_FALSE(window.empty()) << "no window titled \"Quillow menu test\"";
    // Between the items first: that click activates nothing, so the first line comes from item 2.
    ASSERT_TRUE(click(320, 240));
    ASSERT_TRUE(click(480, 240));
    ASSERT_TRUE(click(100, 270));
    EXPECT_EQ(lines(2), (std::vector<std::string>{"activated 2", "activated 1"}));
}

} // namespace
