// The box that tells the player his save was damaged, as the X server shows it on a small screen: the
// whole box, and so its first line and the kept file's name, lies on the screen.
#include "save/progress/SaveManager.h"

#include "platform/MessageBox.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScreenCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Bounds {
    int left = -1, top = -1, right = -1, bottom = -1;
    bool empty() const { return left < 0; }
};

// The pixels that differ from the screen's top-left one (the root window's background).
Bounds boxOn(const golden::Image& screen) {
    Bounds bounds;
    const uint8_t* background = screen.rgb.data();
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const uint8_t* pixel = screen.rgb.data() + (static_cast<size_t>(y) * screen.width + x) * 3;
            if (pixel[0] == background[0] && pixel[1] == background[1] && pixel[2] == background[2])
                continue;
            if (bounds.empty()) {
                bounds = {x, y, x, y};
                continue;
            }
            bounds.left = std::min(bounds.left, x);
            bounds.right = std::max(bounds.right, x);
            bounds.top = std::min(bounds.top, y);
            bounds.bottom = std::max(bounds.bottom, y);
        }
    return bounds;
}

// In a process of its own with an X server of the given size: shows the box for an unusable save (the
// longer text), reads the screen until the box is there, and exits 0 when it lies whole on the screen,
// 2 when it reaches an edge, 3 when it never showed.
int boxFitsScreen(int width, int height) {
    PrivateXServer& server = PrivateXServer::start(width, height);
    if (!server.isRunning())
        return 4;
    const pid_t shower = ::fork();
    if (shower == 0) {
        platform::showMessageBox("Quillow", damagedSaveMessage(true, "save_1.bin.damaged-12").c_str(),
                                 platform::MessageBoxIcon::Warning);
        _exit(0);
    }
    int result = 3;
    Bounds last;
    // The box appears once its process has connected and drawn; until then the screen is bare. Its
    // size is final once two readings agree.
    for (int attempt = 0; attempt < 600; ++attempt) {
        golden::Image screen;
        if (golden::readScreen(screen)) {
            const Bounds bounds = boxOn(screen);
            if (!bounds.empty() && bounds.left == last.left && bounds.right == last.right &&
                bounds.top == last.top && bounds.bottom == last.bottom) {
                const bool whole = bounds.left > 0 && bounds.top > 0 && bounds.right < screen.width - 1 &&
                                   bounds.bottom < screen.height - 1;
                result = whole ? 0 : 2;
                break;
            }
            last = bounds;
        }
        ::usleep(50000);
    }
    ::kill(shower, SIGKILL);
    ::waitpid(shower, nullptr, 0);
    return result;
}

TEST(DamagedSaveBoxGlTest, TheBoxLiesWholeOnTheScreen) {
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{640, 360}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int result = boxFitsScreen(width, height);
            PrivateXServer::stop();
            _exit(result);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << "2: the box reaches the screen's edge; 3: it never showed; 4: no "
               "X server";
    }
}

} // namespace
