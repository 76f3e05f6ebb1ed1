#include "tests/support/PrivateXServer.h"

#include "engine/core/base/AutoreleasePool.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/input/InputEventQueue.h"
#include "engine/core/input/InputKeyBindings.h"
#include "engine/core/input/KeypadDelegate.h"
#include "engine/core/input/KeypadDispatcher.h"
#include "engine/core/runtime/Application.h"
#include "engine/core/runtime/EGLView.h"
#include "platform/WindowSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace engine;

namespace {

// Notes each call with the frame that delivered it, e.g. "frame 21: down 1 4".
class NotingDelegate : public Object, public KeypadDelegate {
public:
    void onKeyDown(int player, int key) override { note("key-down", player, key); }
    void onKeyUp(int player, int key) override { note("key-up", player, key); }
    void onButtonDown(int player, PadButton button) override { note("down", player, padCode(button)); }
    void onButtonUp(int player, PadButton button) override { note("up", player, padCode(button)); }

    std::vector<std::string> calls;
    int frame = 0;

private:
    void note(const char* what, int player, int code) {
        calls.push_back("frame " + std::to_string(frame) + ": " + what + " " + std::to_string(player) + " " +
                        std::to_string(code));
    }
};

// The real run loop over the real window. Each frame delivers the input queue as the director's
// frame does; at frame 20 xdotool types "a" into the window.
class KeypadApplication : public Application {
public:
    bool onLaunchFinished() override {
        setFrameInterval(1.0 / 60.0);
        engineHooks().mainLoop = [this] { frame(); };
        return true;
    }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
    void onPause() override {}
    void onResume() override {}

    void frame() {
        ++frameNumber;
        delegate->frame = frameNumber;
        if (firstQueuedFrame == 0 && !inputEventQueue().empty())
            firstQueuedFrame = frameNumber;
        flushInputEvents(dispatcher);
        PoolManager::instance()->currentPool()->clear();

        if (frameNumber == 20) {
            const std::string command = "timeout 600 xdotool search --sync --onlyvisible --pid " +
                                        std::to_string(getpid()) + " --name . key --window %1 a";
            typed = std::system(command.c_str()) == 0;
        }
        const bool released =
            !delegate->calls.empty() && delegate->calls.back().find("key-up") != std::string::npos;
        if (released || (!typed && frameNumber > 20) || std::chrono::steady_clock::now() > deadline)
            platform::windowSystem().events().postQuit(0);
    }

    KeypadDispatcher* dispatcher = new KeypadDispatcher();
    NotingDelegate* delegate = new NotingDelegate();
    int frameNumber = 0;
    int firstQueuedFrame = 0; // the first frame that found input waiting
    bool typed = false;
    std::chrono::steady_clock::time_point deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);
};

class KeypadEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "needs xdotool";
        ASSERT_TRUE(server.isRunning()) << server.error();
    }
    void TearDown() override {
        if (EGLView* view = EGLView::instance())
            view->end();
        resetEngineHooks();
        application.dispatcher->release();
        application.delegate->release();
        unbindInputKey(4);
        inputEventQueue().clear();
        PoolManager::purge();
    }

    // A display of the test's own, so that no other test's window takes the key.
    PrivateXServer& server = PrivateXServer::start(1280, 720);
    KeypadApplication application;
};

TEST_F(KeypadEndToEndTest, BoundKeyReachesTheDelegateAsButtonThenKeyWithinOneFrame) {
    bindInputKey(4, 1, 1, 4); // "a": player 1's activate button
    application.dispatcher->addDelegate(application.delegate);

    EXPECT_EQ(application.run(), 0);
    ASSERT_TRUE(application.typed) << "xdotool could not type into the window";

    // The frame that first finds the key waiting delivers it: the bound button first, then the
    // raw key; the release follows in the same order.
    const std::string frame = "frame " + std::to_string(application.firstQueuedFrame) + ": ";
    const std::vector<std::string>& calls = application.delegate->calls;
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], frame + "down 1 4");
    EXPECT_EQ(calls[1], frame + "key-down 0 4");
    EXPECT_EQ(calls[2].substr(calls[2].find(':')), ": up 1 4");
    EXPECT_EQ(calls[3].substr(calls[3].find(':')), ": key-up 0 4");
}

} // namespace
