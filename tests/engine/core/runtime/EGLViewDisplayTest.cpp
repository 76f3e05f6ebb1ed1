/*
 * Checks how the view sizes, shapes and places its window, and how it keeps the stored desktop
 * settings in step. The first two tests call the pure sizing rules; the others make a view on a
 * fake window system and either call it directly or send it window events. In those the fake
 * window holds the real size, the view derives a frame size and drawing area from it, and
 * DesktopConfig counts its saves, so a test can see both a wrong value and a needless write.
 */
#include "tests/support/FakeViewFixture.h"

#include "engine/core/runtime/Application.h"

#include <cmath>

using namespace engine;
using platform::EventType;

namespace {

TEST(DisplayRulesTest, FitToAspectNarrowsOnlyTheWidthAndRoundsUp) {
    struct Case {
        float width, height, ratio;
        float fittedWidth, fittedHeight;
    };
    const Case cases[] = {
        {2560, 1080, EGLView::kWidestAspectRatio, 1920, 1080}, // wider than 16:9
        {1280, 540, EGLView::kWidestAspectRatio, 960, 540},
        {1920, 1080, EGLView::kWidestAspectRatio, 1920, 1080}, // exactly 16:9
        {1366, 768, EGLView::kWidestAspectRatio, 1366, 768},   // 1365.33 rounds back up
        {1280, 1024, EGLView::kWidestAspectRatio, 1280, 1024}, // narrower: unchanged
        {1000.5f, 800.25f, 1.25f, 1001, 801},                  // narrower but off the ratio: rounded up
        {1000.5f, 800.4f, 1000.5f / 800.4f, 1000.5f, 800.4f},  // exactly the ratio: untouched
        {2000, 1000, 1.6f, 1600, 1000},
    };
    for (const Case& c : cases) {
        // A size wider than the ratio gets the width height * ratio, rounded up: 768 * 16 / 9 =
        // 1365.33 becomes 1366. The product has to be taken in float: 1.6f lies slightly above
        // 1.6, and in double 1000 * 1.6f would exceed 1600 and round up to 1601. The height is not
        // reduced for a narrow size, and a size exactly on the ratio keeps its fractions.
        Rect fitted = EGLView::fitToAspectRatio(c.width, c.height, c.ratio);
        EXPECT_EQ(fitted.origin.x, 0.0f);
        EXPECT_EQ(fitted.origin.y, 0.0f);
        EXPECT_EQ(fitted.size.width, c.fittedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(fitted.size.height, c.fittedHeight) << c.width << " x " << c.height;
    }
}

TEST(DisplayRulesTest, BorderDragKeepsTheAspectRatioByTheEdgeThatMoved) {
    const float r = 16.0f / 9.0f;
    struct Case {
        const char* name;
        int32_t oldWidth, oldHeight, newWidth, newHeight;
        EGLView::SizingEdge edge;
        float width, height;
    };
    const Case cases[] = {
        {"side sets the height", 1280, 720, 1600, 720, EGLView::SizingEdge::Side, 1600, 900},
        {"top or bottom sets the width", 1280, 720, 1280, 900, EGLView::SizingEdge::TopOrBottom, 1600, 900},
        {"corner, too wide: narrower", 1280, 720, 1600, 720 + 80, EGLView::SizingEdge::Corner, 800 * r, 800},
        {"corner, too high: lower", 1280, 720, 1000, 800, EGLView::SizingEdge::Corner, 1000, 1000 / r},
        {"corner on the ratio: unchanged", 1280, 720, 1600, 900, EGLView::SizingEdge::Corner, 1600, 900},
        {"nothing changed counts as a corner", 1280, 720, 1280, 720, EGLView::SizingEdge::Corner, 1280, 720},
    };
    for (const Case& c : cases) {
        // The moved edge is found by comparing the old and new sizes: only the width changed means
        // a side, only the height means top or bottom, both or neither a corner.
        EGLView::SizingEdge edge = EGLView::sizingEdgeFor(c.oldWidth, c.oldHeight, c.newWidth, c.newHeight);
        EXPECT_EQ(edge, c.edge) << c.name;
        auto width = static_cast<float>(c.newWidth);
        auto height = static_cast<float>(c.newHeight);
        // Corrects width and height in place. A side or a top or bottom edge fixes the other
        // dimension, for example 1600 / (16 / 9) = 900. A corner reduces whichever is too large:
        // 1600 × 800 becomes 1422.2 × 800, and 1000 × 800 becomes 1000 × 562.5.
        EGLView::keepAspectAfterDrag(edge, r, width, height);
        EXPECT_FLOAT_EQ(width, c.width) << c.name;
        EXPECT_FLOAT_EQ(height, c.height) << c.name;
    }
}

using DisplayTest = FakeViewTest;

TEST_F(DisplayTest, AspectRatioIsTheDesktopsClampedTo16By9UntilTheWindowedModeSetsOne) {
    struct Case {
        int32_t desktopWidth, desktopHeight;
        float expected;
    };
    for (const Case& c :
         {Case{2560, 1080, EGLView::kWidestAspectRatio}, Case{1280, 1024, 1.25f}, Case{1920, 1200, 1.6f}}) {
        system.fakeDisplay.setDesktop(c.desktopWidth, c.desktopHeight);
        ASSERT_NE(makeView(), nullptr);
        EXPECT_FLOAT_EQ(view->getAspectRatio(), c.expected) << c.desktopWidth << " x " << c.desktopHeight;
        // Each desktop needs a new view. The ended one must not be used again, so the pointer is
        // cleared before makeView sets it anew.
        view->end();
        view = nullptr;
    }

    system.fakeDisplay.setDesktop(2560, 1080);
    ASSERT_NE(makeView(), nullptr);
    view->setAspectRatio(1.5f);
    EXPECT_FLOAT_EQ(view->getAspectRatio(), 1.5f); // windowed: the configured shape stays
    // Only the stored mode changes here, not the window: the ratio follows the configuration. 2560
    // / 1080 is about 2.37 and is clamped to 16:9.
    DesktopConfig::instance()->mode = DesktopConfig::Fullscreen;
    EXPECT_FLOAT_EQ(view->getAspectRatio(), EGLView::kWidestAspectRatio); // fullscreen: the desktop's again
}

TEST_F(DisplayTest, WideDesktopInFullscreenGetsAPillarBoxAndHalfSizeWindowedFitted) {
    system.fakeDisplay.setDesktop(2560, 1080);
    ASSERT_NE(makeView(), nullptr);
    DesktopConfig* config = DesktopConfig::instance();

    view->setFrameSizeAndCenter(2560, 1080);
    EXPECT_TRUE(view->enterFullscreen());
    uint32_t width = 0;
    uint32_t height = 0;
    view->getFrameSize(width, height);
    EXPECT_EQ(width, 1920u);
    EXPECT_EQ(height, 1080u);
    // The 1920 wide frame is centred on the 2560 wide display, leaving (2560 − 1920) / 2 = 320 on
    // each side.
    platform::ScreenRect area = view->getDrawingArea();
    EXPECT_EQ(area.x, 320);
    EXPECT_EQ(area.y, 0);
    EXPECT_EQ(area.width, 1920);
    EXPECT_EQ(system.window->width - area.x - area.width, 320); // the bar on the right

    uint32_t saves = config->saveCount();
    // Half the desktop is 1280 × 540, which is wider than 16:9, so the width is cut to 540 * 16 /
    // 9 = 960. The new mode and size are stored together with a single save.
    view->toggleFullscreen(false);
    EXPECT_FALSE(system.window->fullscreen);
    EXPECT_EQ(system.window->width, 960);
    EXPECT_EQ(system.window->height, 540);
    EXPECT_EQ(config->mode, DesktopConfig::Windowed);
    EXPECT_EQ(config->width, 960);
    EXPECT_EQ(config->height, 540);
    EXPECT_EQ(config->saveCount(), saves + 1);
    view->getFrameSize(width, height);
    EXPECT_EQ(width, 960u);
    EXPECT_EQ(height, 540u);
    EXPECT_EQ(view->getDrawingArea().x, 0);
    EXPECT_EQ(system.window->x, (2560 - 960) / 2); // centred
    EXPECT_EQ(system.window->y, (1080 - 540) / 2);

    view->toggleFullscreen(true);
    EXPECT_TRUE(system.window->fullscreen);
    EXPECT_EQ(config->mode, DesktopConfig::Fullscreen);
    // The stored size is that of the window covering the display, not the 1920 wide frame inside
    // it.
    EXPECT_EQ(config->width, 2560);
    EXPECT_EQ(config->height, 1080);
    EXPECT_EQ(config->saveCount(), saves + 2);
}

TEST_F(DisplayTest, AltEnterSwitchesByTheConfiguredMode) {
    ASSERT_NE(makeView(1280, 720), nullptr);
    platform::Event altEnter;
    altEnter.type = EventType::KeyDown;
    altEnter.code = 40;
    altEnter.modifiers = platform::ModLeftAlt;
    send(altEnter);
    EXPECT_TRUE(system.window->fullscreen);
    EXPECT_EQ(DesktopConfig::instance()->mode, DesktopConfig::Fullscreen);
    // The same event switches back, because the direction comes from the stored mode, which the
    // first press set to fullscreen.
    send(altEnter);
    EXPECT_FALSE(system.window->fullscreen);
    EXPECT_EQ(DesktopConfig::instance()->mode, DesktopConfig::Windowed);
    EXPECT_TRUE(inputEventQueue().empty()); // a system key queues nothing
}

// From a small shown window, on a window system that leaves a shown window's size alone when it goes
// fullscreen (X without a window manager): the window itself takes the display's size, and the
// frame, the stored mode and size are what the window has. Alt+Enter and the switch alike.
TEST_F(DisplayTest, FullscreenFromASmallWindowCoversTheDisplayWithoutAWindowManager) {
    struct Case {
        int32_t desktopWidth, desktopHeight;
        bool altEnter;
        uint32_t frameWidth, frameHeight;
    };
    const Case cases[] = {
        {1280, 720, true, 1280, 720},
        {1280, 720, false, 1280, 720},
        {2560, 1080, true, 1920, 1080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.desktopWidth) + " x " + std::to_string(c.desktopHeight) +
                     (c.altEnter ? ", Alt+Enter" : ", switch"));
        system.fakeDisplay.setDesktop(c.desktopWidth, c.desktopHeight);
        DesktopConfig* config = DesktopConfig::instance();
        // The settings object is shared between the cases and the previous one left it in
        // fullscreen. Alt+Enter would then switch the wrong way.
        config->mode = DesktopConfig::Windowed;
        ASSERT_NE(makeView(640, 360), nullptr);
        view->showWindow();
        // Set after showWindow, as it concerns the size of a window already on screen: the fake no
        // longer resizes it on its own, so the view has to.
        system.window->fullscreenKeepsShownSize = true;
        if (c.altEnter) {
            platform::Event altEnter;
            altEnter.type = EventType::KeyDown;
            altEnter.code = 40;
            altEnter.modifiers = platform::ModLeftAlt;
            send(altEnter);
        } else {
            view->toggleFullscreen(true);
        }
        EXPECT_TRUE(system.window->fullscreen);
        EXPECT_EQ(system.window->width, c.desktopWidth);
        EXPECT_EQ(system.window->height, c.desktopHeight);
        EXPECT_EQ(system.window->x, 0);
        EXPECT_EQ(system.window->y, 0);
        uint32_t width = 0;
        uint32_t height = 0;
        view->getFrameSize(width, height);
        EXPECT_EQ(width, c.frameWidth);
        EXPECT_EQ(height, c.frameHeight);
        // The bars are half of what the frame leaves free: 320 for the wide desktop, 0 where frame
        // and display have the same size.
        EXPECT_EQ(view->getDrawingArea().x, (c.desktopWidth - static_cast<int32_t>(c.frameWidth)) / 2);
        EXPECT_EQ(config->mode, DesktopConfig::Fullscreen);
        EXPECT_EQ(config->width, c.desktopWidth);
        EXPECT_EQ(config->height, c.desktopHeight);
        view->end();
        view = nullptr;
    }
}

// A display that refuses the fullscreen request leaves the window, the frame and the stored settings
// as they were.
TEST_F(DisplayTest, ARefusedFullscreenLeavesTheWindowAsItWas) {
    system.fakeDisplay.setDesktop(1280, 720);
    DesktopConfig* config = DesktopConfig::instance();
    config->mode = DesktopConfig::Windowed;
    // The stored size matches the window and differs from the desktop, so a switch that stored the
    // display's size despite the refusal would be noticed.
    config->width = 640;
    config->height = 360;
    ASSERT_NE(makeView(640, 360), nullptr);
    view->showWindow();
    system.window->fullscreenRefused = true;
    // Read after the view is made, because starting a view saves the settings once by itself.
    const uint32_t saves = config->saveCount();
    view->toggleFullscreen(true);
    EXPECT_FALSE(system.window->fullscreen);
    EXPECT_EQ(system.window->width, 640);
    EXPECT_EQ(system.window->height, 360);
    uint32_t width = 0;
    uint32_t height = 0;
    view->getFrameSize(width, height);
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 360u);
    EXPECT_EQ(config->mode, DesktopConfig::Windowed);
    EXPECT_EQ(config->width, 640);
    EXPECT_EQ(config->saveCount(), saves);
}

TEST_F(DisplayTest, SizeChangesAreStoredAndSavedButMinimisingStoresNothing) {
    ASSERT_NE(makeView(1280, 720), nullptr);
    DesktopConfig* config = DesktopConfig::instance();
    // The size the view asked for arrives.
    send(windowEvent(EventType::WindowSizeChanged, 1280, 720));
    EXPECT_EQ(config->width, 1280);
    EXPECT_EQ(config->height, 720);
    uint32_t saves = config->saveCount();

    // An Application registers itself as the instance when it is constructed, which is how the
    // view's events reach this recorder. It is made only after the first size event, so its calls
    // begin with the minimising.
    struct Recorder : Application {
        bool onLaunchFinished() override { return true; }
        void onEnterBackground() override { calls.push_back("background"); }
        void onEnterForeground() override { calls.push_back("foreground"); }
        void onPause() override {}
        void onResume() override {}
        std::vector<std::string> calls;
    } application;

    send(windowEvent(EventType::WindowMinimized));
    EXPECT_EQ(config->saveCount(), saves);
    // The restore event carries no size, so the view has to ask the window for it. That is why the
    // fake's size is changed before the event is sent.
    system.window->width = 1024; // restored at another size
    system.window->height = 576;
    send(windowEvent(EventType::WindowRestored));
    EXPECT_EQ(config->width, 1024);
    EXPECT_EQ(config->height, 576);
    EXPECT_EQ(config->saveCount(), saves + 1);
    uint32_t width = 0;
    uint32_t height = 0;
    view->getFrameSize(width, height);
    EXPECT_EQ(width, 1024u);
    send(windowEvent(EventType::WindowFocusLost));
    send(windowEvent(EventType::WindowFocusGained));
    // Minimising and losing the focus both count as going to the background, restoring and gaining
    // the focus as coming back. The calls appear in the order of the four events.
    EXPECT_EQ(application.calls,
              (std::vector<std::string>{"background", "foreground", "background", "foreground"}));
}

TEST_F(DisplayTest, DraggingABorderCorrectsTheSizeToTheAspectRatio) {
    ASSERT_NE(makeView(1280, 720), nullptr);
    view->setAspectRatio(16.0f / 9.0f);
    // Settles 1280 × 720 as the old size. The edge that moved is found by comparison with it, so
    // the drag below needs this starting point.
    send(windowEvent(EventType::WindowSizeChanged, 1280, 720));
    DesktopConfig* config = DesktopConfig::instance();
    uint32_t saves = config->saveCount();

    // The right border dragged out by 120 pixels: the height follows.
    system.window->width = 1400;
    // Event and window must agree, as a size the window does not have is ignored. Only the width
    // differs from the old size, so the height becomes 1400 / (16 / 9) = 787.5. The frame rounds
    // this up to 788 while the window and the stored settings drop the fraction.
    send(windowEvent(EventType::WindowSizeChanged, 1400, 720));
    uint32_t width = 0;
    uint32_t height = 0;
    view->getFrameSize(width, height);
    EXPECT_EQ(width, 1400u);
    EXPECT_EQ(height, 788u); // 787.5 rounded up
    EXPECT_EQ(system.window->width, 1400);
    EXPECT_EQ(system.window->height, 787); // the window gets whole pixels
    EXPECT_EQ(config->width, 1400);
    EXPECT_EQ(config->height, 787);
    EXPECT_EQ(config->saveCount(), saves + 1);

    // The window's answer settles the frame size.
    send(windowEvent(EventType::WindowSizeChanged, 1400, 787));
    view->getFrameSize(width, height);
    EXPECT_EQ(height, 787u);

    // Then the bottom border: the width follows.
    system.window->height = 900;
    // Compared with the settled 1400 × 787 only the height has changed, so it is kept and the
    // width becomes 900 * 16 / 9 = 1600.
    send(windowEvent(EventType::WindowSizeChanged, 1400, 900));
    EXPECT_EQ(system.window->width, 1600);
    EXPECT_EQ(system.window->height, 900);
}

TEST_F(DisplayTest, SizeTheWindowNoLongerHasIsIgnored) {
    system.fakeDisplay.setDesktop(2560, 1080);
    ASSERT_NE(makeView(), nullptr);
    view->setFrameSizeAndCenter(2560, 1080);
    view->enterFullscreen();
    view->toggleFullscreen(false); // the window is 960 × 540 now
    uint32_t saves = DesktopConfig::instance()->saveCount();
    // Leaving fullscreen, the window system reports the size it had on the way.
    send(windowEvent(EventType::WindowSizeChanged, 2560, 1080));
    // The event was compared with the window's real size and dropped. Had it been accepted, the
    // late 2560 × 1080 would have undone the switch and been saved.
    EXPECT_EQ(system.window->width, 960);
    EXPECT_EQ(system.window->height, 540);
    EXPECT_EQ(DesktopConfig::instance()->saveCount(), saves);
    // This report matches the window, so it is taken.
    send(windowEvent(EventType::WindowSizeChanged, 960, 540));
    uint32_t width = 0;
    uint32_t height = 0;
    view->getFrameSize(width, height);
    EXPECT_EQ(width, 960u);
    EXPECT_EQ(DesktopConfig::instance()->width, 960);
}

TEST_F(DisplayTest, MaximisingFitsTheWindowToTheAspectRatio) {
    ASSERT_NE(makeView(1280, 720), nullptr);
    view->setAspectRatio(16.0f / 9.0f);
    // The event has no size of its own, so the fake window must already be in its maximised state.
    // 2000 × 1000 is wider than 16:9, and 1000 * 16 / 9 = 1777.8 is rounded up to 1778.
    system.window->maximized = true;
    system.window->width = 2000;
    system.window->height = 1000;
    send(windowEvent(EventType::WindowMaximized));
    uint32_t width = 0;
    uint32_t height = 0;
    view->getFrameSize(width, height);
    EXPECT_EQ(width, 1778u);
    EXPECT_EQ(height, 1000u);
    EXPECT_EQ(DesktopConfig::instance()->width, 1778);
    EXPECT_EQ(DesktopConfig::instance()->height, 1000);
}

TEST_F(DisplayTest, VsyncIsAppliedAndSavedOnlyWithSwapControl) {
    // Set before the view exists, because making the view is what applies the stored setting to
    // the window.
    DesktopConfig::instance()->vsync = true;
    ASSERT_NE(makeView(), nullptr);
    EXPECT_EQ(system.window->swapInterval, 1);
    EXPECT_EQ(DesktopConfig::instance()->saveCount(), 1u); // every start saves once through the vsync
    view->setVSync(false);
    EXPECT_EQ(system.window->swapInterval, 0);
    EXPECT_FALSE(DesktopConfig::instance()->vsync);
    EXPECT_EQ(DesktopConfig::instance()->saveCount(), 2u);

    // Without swap control the request must leave the setting at false and cause no save, so the
    // stored value does not claim something the window cannot do.
    system.window->swapControl = false;
    view->setVSync(true);
    EXPECT_FALSE(DesktopConfig::instance()->vsync); // not stored either
    EXPECT_EQ(DesktopConfig::instance()->saveCount(), 2u);
}

TEST_F(DisplayTest, CustomResolutionIsGivenBackWhenTheViewEnds) {
    system.fakeDisplay.setDesktop(1920, 1080);
    // Only listed modes can be chosen, so the requested one has to be here before the call.
    system.fakeDisplay.modes = {{1280, 720, 60}, {1024, 768, 60}};
    ASSERT_NE(makeView(1280, 720), nullptr);
    ASSERT_TRUE(view->setCustomResolution(1024, 768));
    EXPECT_EQ(system.fakeDisplay.current.width, 1024);
    EXPECT_TRUE(view->enterFullscreen());
    uint32_t width = 0;
    uint32_t height = 0;
    view->getFrameSize(width, height);
    // The frame is measured against the display's current mode, not the earlier desktop. 1024 ×
    // 768 is narrower than 16:9 and so is not cut.
    EXPECT_EQ(width, 1024u);
    EXPECT_EQ(height, 768u);
    EXPECT_EQ(view->getDesktopWidth(), 1024);

    view->end();
    view = nullptr;
    // Ending the view has to put the old mode back, otherwise the display would stay at 1024 × 768
    // after the game has gone.
    EXPECT_EQ(system.fakeDisplay.current.width, 1920);
    EXPECT_EQ(system.fakeDisplay.current.height, 1080);
}

TEST_F(DisplayTest, CustomResolutionIsGivenBackWhenTheWindowIsClosedOrLeavesFullscreen) {
    system.fakeDisplay.modes = {{1280, 720, 60}};
    ASSERT_NE(makeView(1280, 720), nullptr);
    ASSERT_TRUE(view->setCustomResolution(1280, 720));
    // Giving the mode back does not depend on the window having been fullscreen: this view never
    // entered it.
    view->toggleFullscreen(false);
    EXPECT_EQ(system.fakeDisplay.current.width, 1920);

    // The mode is changed a second time so that closing the window has something to restore.
    ASSERT_TRUE(view->setCustomResolution(1280, 720));
    send(windowEvent(EventType::WindowClose));
    EXPECT_EQ(system.window, nullptr);
    EXPECT_EQ(system.fakeDisplay.current.width, 1920);
    EXPECT_EQ(directorEnds, 1);
    std::vector<platform::Event> posted = drainEvents();
    // Closing posts exactly one quit with code 0, which is what ends the run loop.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, EventType::Quit);
    EXPECT_EQ(posted[0].code, 0);
}

TEST_F(DisplayTest, RefusedCustomResolutionIsLoggedAndFails) {
    system.fakeDisplay.modes = {{1280, 720, 60}};
    ASSERT_NE(makeView(1280, 720), nullptr);
    // Drops the lines logged while the view was made, so the list below can be compared as a
    // whole.
    log.clear();
    // The messages belong in the engine's log alone; anything printed to standard output would
    // fail the check for an empty capture.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(view->setCustomResolution(1234, 567));
    EXPECT_EQ(system.fakeDisplay.current.width, 1920);

    // With no display to read, the call fails with its own message, although 1280 × 720 is in the
    // list of modes.
    system.fakeDisplay.present = false;
    EXPECT_FALSE(view->setCustomResolution(1280, 720));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Custom resolution 1234x567: the display does not offer this mode (it shows "
                       "1920x1080 at 60 Hz)",
                       "Custom resolution 1280x720: the display's current mode could not be read"}));
}

TEST_F(DisplayTest, WindowIsCentredInTheUsableAreaAndTitledByTheViewName) {
    system.fakeDisplay.usable = {0, 40, 1920, 1040}; // a panel along the top
    ASSERT_NE(makeView(), nullptr);
    view->setWindowTitle("Quillow");
    EXPECT_EQ(system.window->title, "EngineWin32"); // shown at the next resize
    view->setFrameSizeAndCenter(1280, 720);
    EXPECT_EQ(system.window->title, "Quillow");
    // Centred within the usable area, whose origin counts too: x = (1920 − 1280) / 2 and y = 40 +
    // (1040 − 720) / 2. The panel stays uncovered.
    EXPECT_EQ(system.window->x, 320);
    EXPECT_EQ(system.window->y, 40 + 160);

    // Plain centring would give x = (1920 − 2000) / 2 = −40 and hide the top left corner off the
    // area, so the offset is held at zero.
    view->setFrameSizeAndCenter(2000, 1200); // larger than the area: placed at its corner
    EXPECT_EQ(system.window->x, 0);
    EXPECT_EQ(system.window->y, 40);

    // The empty and the null title only have to be accepted. The check looks at the name set last,
    // which is cut to 49 characters.
    view->setWindowTitle("");
    view->setWindowTitle(nullptr);
    view->setWindowTitle(std::string(80, 'x').c_str());
    EXPECT_EQ(std::string(view->getViewName()), std::string(49, 'x'));
}

// Without a size of its own the window is made at a stand-in size before its GL context; a driver may
// draw at that size until its first swap. A window sized after its context presents one black frame
// before it shows, or before the first frame when it was sized after showing; nothing more once a frame
// has been presented. A window made at the size it is then given presents none.
TEST_F(DisplayTest, AWindowSizedAfterItsContextPresentsOneFrameBeforeItsFirst) {
    struct Case {
        const char* name;
        int32_t width, height;
        bool sizedAfterShowing;
        bool madeAtItsSize;
        unsigned swapsWhenShown;
        unsigned swapsBeforeFirstFrame;
    };
    const Case cases[] = {
        {"sized, then shown", 1280, 720, false, false, 1, 1},
        {"shown, then sized", 1280, 720, true, false, 0, 1},
        {"at the size it was made", 1000, 1000, false, false, 0, 0},
        {"made at the size it is given", 1280, 720, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        // Has to come before makeView, since the window is made there and its GL context sees the
        // size it has at that moment.
        if (c.madeAtItsSize)
            EGLView::setInitialWindowSize(c.width, c.height);
        // A width of 0 puts the sizing off; setFrameSizeAndCenter then does it after the window is
        // shown.
        ASSERT_NE(makeView(c.sizedAfterShowing ? 0 : c.width, c.height), nullptr) << c.name;
        platform::FakeWindow* window = system.window;
        view->showWindow();
        EXPECT_EQ(window->swaps, c.swapsWhenShown) << c.name;
        if (c.sizedAfterShowing)
            view->setFrameSizeAndCenter(c.width, c.height);
        view->prepareFrame();
        // The swaps are a running total, so the 1 of the first row is the frame already presented
        // at showing, not a second one.
        EXPECT_EQ(window->swaps, c.swapsBeforeFirstFrame) << c.name;
        view->swapBuffers();
        view->setFrameSizeAndCenter(c.width / 2, c.height / 2);
        view->prepareFrame();
        // The one added swap is swapBuffers itself. Halving the size after a presented frame must
        // not cause another.
        EXPECT_EQ(window->swaps, c.swapsBeforeFirstFrame + 1)
            << c.name << ": later sizes need no extra frame";
        view->end();
        view = nullptr;
    }
}

// Fullscreen at the start keeps the window hidden until the run loop shows it for its first frame, so
// it never stands black while the game sets itself up; once shown, going fullscreen shows it again.
TEST_F(DisplayTest, FullscreenBeforeTheWindowFirstShowsLeavesItHidden) {
    ASSERT_NE(makeView(1920, 1080), nullptr);
    EXPECT_TRUE(view->enterFullscreen());
    EXPECT_TRUE(system.window->fullscreen);
    EXPECT_FALSE(system.window->shown);
    view->showWindow();
    EXPECT_TRUE(system.window->shown);
    view->toggleFullscreen(false);
    // Cleared by hand, so that the flag below can only have been set again by the switch to
    // fullscreen. The view left fullscreen first because the next call must be a real change of
    // mode.
    system.window->shown = false;
    view->toggleFullscreen(true);
    EXPECT_TRUE(system.window->shown);
}

} // namespace
