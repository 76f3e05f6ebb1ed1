// The window over SDL2 and a real GL context, under an X server.

#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScreenCapture.h"
#include "tests/support/TempTree.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/gl/GL.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDelegate.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/core/runtime/Application.h"
#include "engine/core/runtime/EGLView.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Window.h"
#include "platform/WindowSystem.h"
#include "services/config/DesktopConfig.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace engine;

namespace {

class LaunchingApplication : public Application {
public:
    bool onLaunchFinished() override { return true; }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
    void onPause() override {}
    void onResume() override {}
};

class Tapped : public TouchDelegate {
public:
    bool onTouchBegan(Touch* touch, void*) override {
        note("began", touch);
        return true;
    }
    void onTouchEnded(Touch* touch, void*) override { note("ended", touch); }
    std::vector<std::string> calls;

private:
    void note(const char* what, Touch* touch) {
        char text[64];
        Point at = touch->getLocationInView();
        std::snprintf(text, sizeof text, "%s %g,%g", what, static_cast<double>(at.x),
                      static_cast<double>(at.y));
        calls.emplace_back(text);
    }
};

// The real view; what the GL set-up reports is kept, and the view is ended after the test.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        *DesktopConfig::instance() = DesktopConfig();
        resetEngineHooks();
        engineHooks().glMessageBox = [](const char* title, const char* message) {
            std::fprintf(stderr, "%s: %s\n", title, message);
        };
        engineHooks().displaySettings = DesktopConfig::instance();
    }
    void TearDown() override {
        if (view)
            view->end();
        resetEngineHooks();
        PoolManager::purge();
    }

    EGLView* view = nullptr;
    // The configuration file the window saves goes to a data folder of the test's own.
    TempTree dataTree;
    ScopedEnv dataHome{"XDG_DATA_HOME", dataTree.path("xdg").c_str()};
};

TEST_F(WindowTest, OpensWithGLAndShowsItsTitle) {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        GTEST_SKIP() << "SDL already runs on another display: this test needs a process of its own";
    // A display of its own: a window of another test closing during the search fails xdotool.
    PrivateXServer& server = PrivateXServer::start(1920, 1080);
    ASSERT_TRUE(server.isRunning()) << server.error();
    view = EGLView::instance();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_NE(gl.viewport, nullptr);
    view->setWindowTitle("Window test title");
    view->setFrameSizeAndCenter(640, 360);
    view->showWindow();
    EXPECT_EQ(runCommand("timeout 600 xdotool search --sync --name '^Window test title$' >/dev/null"), 0);
}

TEST_F(WindowTest, ScissorInPointsOnA1920By1080Frame) {
    view = EGLView::instance();
    ASSERT_NE(view, nullptr);
    view->setFrameSizeAndCenter(1920, 1080);
    view->setDesignSize(Size(1137.7778f, 640.0f));
    view->setScissorInPoints(0.0f, 0.0f, 568.8889f, 320.0f);
    GLint box[4] = {};
    gl.getIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[2], 960);
    EXPECT_EQ(box[3], 540);
    Rect back = view->getScissorRect();
    EXPECT_FLOAT_EQ(back.origin.x, 0.0f);
    EXPECT_NEAR(back.size.width, 568.8889f, 1e-3f);
    EXPECT_NEAR(back.size.height, 320.0f, 1e-3f);
    EXPECT_FALSE(view->isScissorEnabled());
}

// A box placed or sized out of all measure stays inside the frame; one that is no number clips all.
TEST_F(WindowTest, TheScissorBoxStaysInsideTheFrame) {
    view = EGLView::instance();
    ASSERT_NE(view, nullptr);
    view->setFrameSizeAndCenter(1920, 1080);
    view->setDesignSize(Size(960.0f, 540.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, y, width, height;
        GLint box[4];
    } cases[] = {
        {100.0f, 50.0f, 200.0f, 100.0f, {200, 100, 400, 200}},
        {0.0f, 2.5e30f, 200.0f, 100.0f, {0, 1080, 400, 0}},
        {-2.5e30f, 0.0f, 5.0e30f, 100.0f, {0, 0, 1920, 200}},
        {-100.0f, -50.0f, 200.0f, 100.0f, {0, 0, 200, 100}},
        {900.0f, 500.0f, 200.0f, 100.0f, {1800, 1000, 120, 80}},
        {100.0f, 50.0f, -20.0f, 100.0f, {200, 100, 0, 200}},
        {100.0f, 50.0f, nan, 100.0f, {0, 0, 0, 0}},
        {nan, 50.0f, 200.0f, 100.0f, {0, 0, 0, 0}},
        {100.0f, 50.0f, 200.0f, std::numeric_limits<float>::infinity(), {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        view->setScissorInPoints(c.x, c.y, c.width, c.height);
        GLint box[4] = {-1, -1, -1, -1};
        gl.getIntegerv(GL_SCISSOR_BOX, box);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(box[i], c.box[i])
                << c.x << " " << c.y << " " << c.width << " " << c.height << " [" << i << "]";
    }
}

// On a 2560 × 1080 display in fullscreen the drawing area is the middle 1920 × 1080 with black bars
// beside it. Real clicks (xdotool) on a bar and in the middle; only the second is a touch.
TEST_F(WindowTest, PillarBoxedFullscreenTakesClicksOnlyInTheDrawingArea) {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        GTEST_SKIP() << "SDL already runs on another display: this test needs a process of its own";
    PrivateXServer& server = PrivateXServer::start(2560, 1080);
    ASSERT_TRUE(server.isRunning()) << server.error();
    DesktopConfig::instance()->mode = DesktopConfig::Fullscreen;
    LaunchingApplication application;
    view = EGLView::instance();
    ASSERT_NE(view, nullptr);
    view->setWindowTitle("Pillar box test");
    view->setFrameSizeAndCenter(2560, 1080);
    ASSERT_TRUE(view->enterFullscreen());
    uint32_t width = 0;
    uint32_t height = 0;
    view->getFrameSize(width, height);
    ASSERT_EQ(width, 1920u);
    ASSERT_EQ(height, 1080u);
    view->setDesignSize(Size(960.0f, 540.0f));

    // The scissor box is placed inside the drawing area.
    view->setScissorInPoints(0.0f, 0.0f, 480.0f, 270.0f);
    GLint box[4] = {};
    gl.getIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 320);
    EXPECT_EQ(box[2], 960);
    Rect back = view->getScissorRect();
    EXPECT_FLOAT_EQ(back.origin.x, 0.0f);
    EXPECT_FLOAT_EQ(back.size.width, 480.0f);

    auto* dispatcher = new TouchDispatcher();
    dispatcher->init();
    Tapped tapped;
    dispatcher->addTargetedDelegate(&tapped, 0, true);
    view->setTouchDelegate(dispatcher);

    application.setFrameInterval(1.0 / 60.0);
    uint64_t started = platform::nowNanoseconds();
    int frames = 0;
    GLubyte bar[4] = {};
    GLubyte middle[4] = {};
    engineHooks().mainLoop = [&] {
        view->setViewport();
        gl.clearColor(1.0f, 0.0f, 0.0f, 1.0f);
        gl.clear(GL_COLOR_BUFFER_BIT);
        view->swapBuffers();
        if (++frames == 2) {
            // What the swap showed: Mesa keeps the back buffer's content after a swap.
            gl.readPixels(100, 540, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bar);
            gl.readPixels(1280, 540, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, middle);
            runCommand(
                "timeout 600 xdotool search --sync --onlyvisible --name '^Pillar box test$' >/dev/null;"
                "xdotool mousemove 100 540 click 1 mousemove 1280 540 click 1");
        }
        bool done = tapped.calls.size() >= 2;
        if (done || platform::nowNanoseconds() - started > 20000000000u)
            platform::windowSystem().events().postQuit(0);
    };
    EXPECT_EQ(application.run(), 0);
    EXPECT_EQ(tapped.calls, (std::vector<std::string>{"began 480,270", "ended 480,270"}));
    EXPECT_EQ(bar[0], 0) << "the bar is black";
    EXPECT_EQ(middle[0], 255) << "the drawing area shows the frame";

    view->setTouchDelegate(nullptr);
    dispatcher->release();
}

// Alt+Enter both ways on a 2560 × 1080 display, with the window system's own events handled as they
// come.
TEST_F(WindowTest, FullscreenAndBackSettleOnTheFittedSizes) {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        GTEST_SKIP() << "SDL already runs on another display: this test needs a process of its own";
    PrivateXServer& server = PrivateXServer::start(2560, 1080);
    ASSERT_TRUE(server.isRunning()) << server.error();
    view = EGLView::instance();
    ASSERT_NE(view, nullptr);
    view->setAspectRatio(16.0f / 9.0f);
    view->setFrameSizeAndCenter(1280, 720);
    view->showWindow();
    // Handles the window system's events as they come: for half a second, then on until the check
    // holds (the X server answers a slow machine late), or 20 s have passed.
    auto settle = [](const std::function<bool()>& settled) {
        const uint64_t start = platform::nowNanoseconds();
        platform::Event event;
        for (;;) {
            const uint64_t passed = platform::nowNanoseconds() - start;
            if (passed > 20000000000u || (passed >= 500000000u && settled()))
                return;
            if (platform::windowSystem().events().poll(event))
                EGLView::staticWindowProc(event);
            else
                std::this_thread::yield();
        }
    };
    settle([] { return true; });
    DesktopConfig* config = DesktopConfig::instance();
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;

    view->toggleFullscreen(true);
    settle([&] {
        view->getFrameSize(width, height);
        return width == 1920u && height == 1080u && config->mode == DesktopConfig::Fullscreen;
    });
    view->getFrameSize(width, height);
    EXPECT_EQ(width, 1920u);
    EXPECT_EQ(height, 1080u);
    EXPECT_EQ(view->getDrawingArea().x, 320);
    EXPECT_EQ(config->mode, DesktopConfig::Fullscreen);

    view->toggleFullscreen(false);
    settle([&] {
        view->getFrameSize(width, height);
        view->getWindowHandle()->getSize(windowWidth, windowHeight);
        return width == 960u && height == 540u && windowWidth == 960 && windowHeight == 540 &&
               config->mode == DesktopConfig::Windowed && config->width == 960 && config->height == 540;
    });
    view->getFrameSize(width, height);
    EXPECT_EQ(width, 960u);
    EXPECT_EQ(height, 540u);
    view->getWindowHandle()->getSize(windowWidth, windowHeight);
    EXPECT_EQ(windowWidth, 960);
    EXPECT_EQ(windowHeight, 540);
    EXPECT_EQ(config->mode, DesktopConfig::Windowed);
    EXPECT_EQ(config->width, 960);
    EXPECT_EQ(config->height, 540);
    EXPECT_EQ(view->getDrawingArea().x, 0);
}

// The size of the window titled so, as the X server has it ("1280x720"), or empty.
std::string serverWindowSize(const std::string& title) {
    const std::string command =
        "xwininfo -name '" + title +
        "' 2>/dev/null | awk '/Width:/{w=$2} /Height:/{h=$2} END{if (w) print w \"x\" h}'";
    std::string size;
    if (FILE* out = popen(command.c_str(), "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, out))
            size = line;
        pclose(out);
    }
    while (!size.empty() && (size.back() == '\n' || size.back() == ' '))
        size.pop_back();
    return size;
}

// The colour of one pixel of the whole screen, as "r,g,b" in 0..255.
std::string screenPixel(int x, int y) {
    golden::Image pixel;
    if (!golden::readScreen(pixel, x, y, 1, 1))
        return "nothing (the screen could not be read)";
    return std::to_string(pixel.rgb[0]) + "," + std::to_string(pixel.rgb[1]) + "," +
           std::to_string(pixel.rgb[2]);
}

// On an X server without a window manager, full screen from a small shown window: the window the
// server shows covers the display, the frame and the stored settings are its size, and the picture
// reaches the screen's far corner (before, the window stayed small and showed a quarter of it).
TEST_F(WindowTest, FullscreenFromASmallWindowCoversTheScreenWithoutAWindowManager) {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        GTEST_SKIP() << "SDL already runs on another display: this test needs a process of its own";
    PrivateXServer& server = PrivateXServer::start(1280, 720);
    ASSERT_TRUE(server.isRunning()) << server.error();
    DesktopConfig* config = DesktopConfig::instance();
    config->mode = DesktopConfig::Windowed;
    view = EGLView::instance();
    ASSERT_NE(view, nullptr);
    const std::string title = "Full screen test";
    view->setWindowTitle(title.c_str());
    view->setAspectRatio(16.0f / 9.0f);
    view->setFrameSizeAndCenter(640, 360);
    view->showWindow();
    // Hands the window system's events to the view and draws red frames until the check holds, or
    // 20 s have passed (the X server answers a slow machine late).
    const auto runUntil = [&](const std::function<bool()>& settled) {
        const uint64_t start = platform::nowNanoseconds();
        platform::Event event;
        while (platform::nowNanoseconds() - start < 20000000000u) {
            while (platform::windowSystem().events().poll(event))
                EGLView::staticWindowProc(event);
            view->setViewport();
            gl.clearColor(1.0f, 0.0f, 0.0f, 1.0f);
            gl.clear(GL_COLOR_BUFFER_BIT);
            view->swapBuffers();
            if (settled())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    ASSERT_TRUE(runUntil([&] { return serverWindowSize(title) == "640x360"; })) << serverWindowSize(title);

    view->toggleFullscreen(true);
    EXPECT_TRUE(runUntil([&] {
        return serverWindowSize(title) == "1280x720" && screenPixel(1275, 715) == "255,0,0";
    })) << "the window is "
        << serverWindowSize(title) << ", the far corner shows " << screenPixel(1275, 715);
    uint32_t width = 0;
    uint32_t height = 0;
    view->getFrameSize(width, height);
    EXPECT_EQ(width, 1280u);
    EXPECT_EQ(height, 720u);
    EXPECT_EQ(config->mode, DesktopConfig::Fullscreen);
    EXPECT_EQ(config->width, 1280);
    EXPECT_EQ(config->height, 720);
}

// The tests' screen reader, on a display of 640 × 360 filled by a full-screen window whose quarters
// are cleared to colours with three different channels each. GL counts rows from the bottom, the
// screen from the top: a reader that turned rows over, swapped channels or misplaced a region shows
// the wrong colour somewhere here.
TEST_F(WindowTest, TheScreenReaderSeesEachQuarterOfAFullScreenWindowInPlace) {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        GTEST_SKIP() << "SDL already runs on another display: this test needs a process of its own";
    PrivateXServer& server = PrivateXServer::start(640, 360);
    ASSERT_TRUE(server.isRunning()) << server.error();
    DesktopConfig::instance()->mode = DesktopConfig::Fullscreen;
    view = EGLView::instance();
    ASSERT_NE(view, nullptr);
    view->setAspectRatio(16.0f / 9.0f);
    view->setFrameSizeAndCenter(640, 360);
    ASSERT_TRUE(view->enterFullscreen());
    view->showWindow();
    struct Quarter {
        const char* name;
        GLint glX, glY;       // the quarter's lower left corner in the window, rows from the bottom
        int screenX, screenY; // its upper left corner on the screen, rows from the top
        uint8_t rgb[3];
    } const quarters[] = {
        {"top left", 0, 180, 0, 0, {230, 40, 10}},
        {"top right", 320, 180, 320, 0, {20, 210, 90}},
        {"bottom left", 0, 0, 0, 180, {60, 70, 240}},
        {"bottom right", 320, 0, 320, 180, {130, 160, 5}},
    };
    const auto rgbAt = [](const golden::Image& image, int x, int y) {
        const uint8_t* pixel = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
        return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]);
    };
    const auto rgbOf = [](const Quarter& quarter) {
        return std::to_string(quarter.rgb[0]) + "," + std::to_string(quarter.rgb[1]) + "," +
               std::to_string(quarter.rgb[2]);
    };
    // Draws until the screen shows the whole picture, or 20 s have passed (the X server answers a
    // slow machine late).
    golden::Image screen;
    const uint64_t start = platform::nowNanoseconds();
    platform::Event event;
    while (platform::nowNanoseconds() - start < 20000000000u) {
        while (platform::windowSystem().events().poll(event))
            EGLView::staticWindowProc(event);
        gl.enable(GL_SCISSOR_TEST);
        for (const Quarter& quarter : quarters) {
            gl.scissor(quarter.glX, quarter.glY, 320, 180);
            gl.clearColor(quarter.rgb[0] / 255.0f, quarter.rgb[1] / 255.0f, quarter.rgb[2] / 255.0f, 1.0f);
            gl.clear(GL_COLOR_BUFFER_BIT);
        }
        gl.disable(GL_SCISSOR_TEST);
        view->swapBuffers();
        if (golden::readScreen(screen) && screen.width == 640 && screen.height == 360 &&
            rgbAt(screen, 0, 0) == rgbOf(quarters[0]) && rgbAt(screen, 639, 359) == rgbOf(quarters[3]))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 360);
    for (const Quarter& quarter : quarters)
        for (const auto& [x, y] : {std::pair{0, 0}, {319, 0}, {0, 179}, {319, 179}, {160, 90}})
            EXPECT_EQ(rgbAt(screen, quarter.screenX + x, quarter.screenY + y), rgbOf(quarter))
                << quarter.name << " at " << x << "," << y << " of the whole screen";

    // A region across the middle, where the four quarters meet: two columns and two rows of each.
    golden::Image middle;
    ASSERT_TRUE(golden::readScreen(middle, 318, 178, 4, 4));
    ASSERT_EQ(middle.width, 4);
    ASSERT_EQ(middle.height, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(rgbAt(middle, x, y), rgbOf(quarters[(y < 2 ? 0 : 2) + (x < 2 ? 0 : 1)]))
                << "at " << x << "," << y << " of the middle";
}

// The screen reader refuses what it cannot read, and leaves the image as it was.
TEST_F(WindowTest, TheScreenReaderRefusesRegionsOffTheScreenAndAMissingDisplay) {
    PrivateXServer& server = PrivateXServer::start(64, 48);
    ASSERT_TRUE(server.isRunning()) << server.error();
    golden::Image screen;
    ASSERT_TRUE(golden::readScreen(screen));
    const int w = screen.width; // 64 × 48 unless another test of this process started the server
    const int h = screen.height;
    ASSERT_GT(w, 8);
    ASSERT_GT(h, 8);
    struct Case {
        const char* what;
        int x, y, width, height;
    } const cases[] = {
        {"left of the screen", -1, 0, 2, 2},
        {"above the screen", 0, -1, 2, 2},
        {"past the right edge", w - 1, 0, 2, 1},
        {"past the bottom edge", 0, h - 1, 1, 2},
        {"wider than the screen", 0, 0, w + 1, h},
        {"no width", 4, 4, 0, 4},
        {"no height", 4, 4, 4, 0},
        {"a negative width", 4, 4, -4, 4},
    };
    golden::Image kept;
    kept.width = 7;
    for (const Case& c : cases) {
        EXPECT_FALSE(golden::readScreen(kept, c.x, c.y, c.width, c.height)) << c.what;
        EXPECT_EQ(kept.width, 7) << c.what;
    }
    golden::Image corner;
    EXPECT_TRUE(golden::readScreen(corner, w - 2, h - 2, 2, 2)) << "the last pixels of the screen";
    {
        ScopedEnv noDisplay("DISPLAY", "");
        EXPECT_FALSE(golden::readScreen(kept));
        EXPECT_FALSE(golden::readScreen(kept, 0, 0, 1, 1));
    }
    EXPECT_EQ(kept.width, 7);
}

} // namespace
