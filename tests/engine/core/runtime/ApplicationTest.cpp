/*
 * Drives Application::run over a fake event queue and a fake clock, and checks in which pass and
 * at what time frames run and how the loop ends. The fixture hooks the queue's poll to move the
 * clock and the engine's main loop to record each frame, and posts a quit once enough frames have
 * run. The remaining tests call the smaller runtime services directly, and those that install a
 * fake or a sink take it out again before it is destroyed.
 */
#include "engine/core/base/EngineHooks.h"
#include "tests/support/FakeViewFixture.h"

#include "engine/core/runtime/Application.h"
#include "engine/core/runtime/TimeValue.h"

using namespace engine;
using platform::EventType;

namespace {

class TestApplication : public Application {
public:
    // Notes the call before answering, so a test can tell a launch that failed from one that never
    // happened.
    bool onLaunchFinished() override {
        launched = true;
        return launchSucceeds;
    }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
    void onPause() override {}
    void onResume() override {}

    bool launchSucceeds = true;
    bool launched = false;
};

// The run loop over the fake event queue and clock. Each poll of the queue is one pass of the loop;
// the clock moves by `step` on every pass. Frames note the pass they ran in and the clock's time.
class RunLoopTest : public FakeViewTest {
protected:
    // The base set-up comes first because it provides the window system and clock used here. start
    // is read last, so frame times count from the moment the test body begins.
    void SetUp() override {
        FakeViewTest::SetUp();
        ASSERT_NE(makeView(1280, 720), nullptr);
        system.fakeEvents.onPoll = [this] { clock.advanceNanoseconds(step); };
        engineHooks().mainLoop = [this] {
            framePasses.push_back(system.fakeEvents.polls);
            frameTimes.push_back((clock.now - start) / 1000000);
            // Runs after the frame is recorded, so framePasses.size() is the number of the current
            // frame, counted from 1. It runs before the quit below is posted, so events it pushes
            // are queued ahead of that quit.
            if (onFrame)
                onFrame();
            if (framePasses.size() == framesWanted)
                system.fakeEvents.postQuit(0);
        };
        start = clock.now;
    }

    void other(int count) {
        for (int i = 0; i < count; ++i)
            system.fakeEvents.push(windowEvent(EventType::Other));
    }

    TestApplication application;
    // Nanoseconds per pass. One is enough to make a frame due on every pass when the interval is
    // zero.
    uint64_t step = 1;
    uint64_t start = 0;
    // Zero switches the automatic quit off, since the count is at least 1 when it is compared; the
    // test must then end the loop itself.
    size_t framesWanted = 4;
    std::function<void()> onFrame;
    std::vector<unsigned> framePasses;
    std::vector<uint64_t> frameTimes;
};

TEST_F(RunLoopTest, IntervalZeroRunsAFrameOnEveryEmptyPass) {
    application.setFrameInterval(0.0);
    EXPECT_EQ(application.run(), 0);
    // The quit posted in the fourth frame is taken in pass 5, which therefore runs no frame.
    EXPECT_EQ(framePasses, (std::vector<unsigned>{1, 2, 3, 4}));
    EXPECT_TRUE(system.window->shown);
}

TEST_F(RunLoopTest, NoFrameWhileTheClockStandsStill) {
    application.setFrameInterval(0.0);
    step = 0;
    framesWanted = 1;
    // Replaces the fixture's poll handler. A frame needs strictly more time than the interval, and
    // 0 is not more than 0, so passes 1 to 49 stay idle and the first moving pass, 50, runs the
    // frame.
    system.fakeEvents.onPoll = [this] {
        if (system.fakeEvents.polls == 50) // then let time move on
            step = 1;
        clock.advanceNanoseconds(step);
    };
    EXPECT_EQ(application.run(), 0);
    EXPECT_EQ(framePasses, (std::vector<unsigned>{50}));
}

TEST_F(RunLoopTest, BurstOfEventsDelaysTheFrameByOnePassEach) {
    application.setFrameInterval(0.0);
    other(3);
    onFrame = [this] {
        if (framePasses.size() == 2)
            other(2);
    };
    EXPECT_EQ(application.run(), 0);
    // A pass takes one event or runs a frame, not both. Three events use passes 1 to 3, frames
    // follow in 4 and 5, the two events pushed in the second frame use 6 and 7, and frames go on
    // in 8 and 9.
    EXPECT_EQ(framePasses, (std::vector<unsigned>{4, 5, 8, 9}));
}

TEST_F(RunLoopTest, LateFrameIsFollowedByTheNextOneAnIntervalAfterItsCheck) {
    step = 1000000; // 1 ms per pass
    application.setFrameInterval(0.010);
    framesWanted = 4;
    onFrame = [this] {
        // The clock goes from 11 to 36 ms inside the frame, and the next pass makes it 37. The
        // interval then restarts at 37, so lost time is not caught up.
        if (framePasses.size() == 1)
            clock.advanceMilliseconds(25); // a long frame
    };
    EXPECT_EQ(application.run(), 0);
    // Frames when more than 10 ms have passed: at 11, late at 37, then 48 and 59 (not 41 and 51).
    EXPECT_EQ(frameTimes, (std::vector<uint64_t>{11, 37, 48, 59}));
}

TEST_F(RunLoopTest, QuitCodeIsTheExitCode) {
    application.setFrameInterval(0.0);
    framesWanted = 0;
    onFrame = [this] { system.fakeEvents.postQuit(7); };
    EXPECT_EQ(application.run(), 7);
    EXPECT_EQ(framePasses.size(), 1u);
}

TEST_F(RunLoopTest, ClosingTheWindowEndsTheLoopWithZeroAndNoFurtherFrame) {
    application.setFrameInterval(0.0);
    // The interval is zero, so a frame would run in the first pass without an event; the close has
    // to end the loop before that happens.
    system.fakeEvents.push(windowEvent(EventType::WindowClose));
    EXPECT_EQ(application.run(), 0);
    EXPECT_TRUE(framePasses.empty());
    EXPECT_EQ(directorEnds, 1);
    EXPECT_EQ(system.window, nullptr);
}

TEST_F(RunLoopTest, FailedLaunchReturnsZeroBeforeTheWindowIsShown) {
    application.launchSucceeds = false;
    EXPECT_EQ(application.run(), 0);
    EXPECT_TRUE(application.launched);
    EXPECT_FALSE(system.window->shown);
    EXPECT_EQ(system.fakeEvents.polls, 0u);
}

TEST_F(RunLoopTest, WindowIsCentredAndShownAtTheStart) {
    framesWanted = 1;
    // Moves the window away from where makeView left it, so that the position below can only come
    // from run: (1920 − 1280) / 2 = 320 and (1080 − 720) / 2 = 180.
    system.window->x = 0;
    system.window->y = 0;
    EXPECT_EQ(application.run(), 0);
    EXPECT_EQ(system.window->x, 320);
    EXPECT_EQ(system.window->y, 180);
    EXPECT_TRUE(system.window->shown);
}

TEST(ApplicationServicesTest, LanguageCodesByLocale) {
    struct Case {
        const char* locale;
        int32_t code;
    };
    const Case cases[] = {
        {"ar_EG.UTF-8", 12}, {"zh_CN", 1}, {"fr_FR.UTF-8", 2}, {"it_IT", 3}, {"de_DE.UTF-8", 4},
        {"es_ES", 5},        {"ru_RU", 7}, {"ko_KR", 8},       {"ja_JP", 9}, {"hu_HU", 10},
        {"pt_BR.UTF-8", 11}, {"en_US", 0}, {"nl_NL", 0},       {"C", 0},     {"", 0},
        {"DE_de", 4}};
    // Languages without a code of their own, such as nl, and the C and empty locales share 0 with
    // English. The last row shows that letter case does not matter.
    for (const Case& c : cases)
        EXPECT_EQ(languageForLocale(c.locale), c.code) << c.locale;
}

TEST(ApplicationServicesTest, TimeOfDayFromTheClock) {
    platform::FakeClock clock;
    platform::setClock(&clock);
    clock.now = 3000250000; // 3 s and 250 µs
    TimeValue now;
    EXPECT_EQ(getTimeOfDay(&now), 0);
    EXPECT_EQ(now.seconds, 3);
    EXPECT_EQ(now.microseconds, 250);
    EXPECT_DOUBLE_EQ(getMilliseconds(), 3000.25);
    EXPECT_EQ(getTimeOfDay(nullptr), 0);
    EXPECT_EQ(readTimeOfDay(nullptr), 0);
    // The clock is a local object, so it must be taken out before it goes out of scope.
    platform::setClock(nullptr);
}

TEST(ApplicationServicesTest, FrameIntervalIsTruncatedToWholeTicks) {
    struct : Application {
        bool onLaunchFinished() override { return false; }
        void onEnterBackground() override {}
        void onEnterForeground() override {}
        void onPause() override {}
        void onResume() override {}
    } application;
    // As a float, 1 / 60 is slightly too large and gives about 16666667.54 nanoseconds. Rounding
    // would make that 16666668, so the expected value proves truncation.
    application.setFrameInterval(static_cast<double>(1.0f / 60.0f));
    EXPECT_EQ(application.getFrameIntervalTicks(), 16666667); // 1/60 as a float is 0.016666668
    EXPECT_EQ(Application::instance(), &application);
}

TEST(ApplicationServicesTest, LogIsCutAt16384Characters) {
    std::vector<std::string> lines;
    setEngineLogSink([&](const char* line) { lines.emplace_back(line); });
    std::string longText(20000, 'x');
    engineLog("%s", longText.c_str());
    engineLog("%d apples", 3);
    // The sink refers to the local lines and must not outlive it.
    setEngineLogSink(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 16384u);
    EXPECT_EQ(lines[1], "3 apples");
}

TEST(ApplicationServicesTest, ScreenDpiIsReadOnce) {
    platform::FakeWindowSystem system;
    platform::setWindowSystem(&system);
    system.fakeDisplay.dpi = 120.4f;
    // The first reading is kept, so an earlier call under another display would decide this
    // result.
    EXPECT_EQ(getScreenDPI(), 120);
    system.fakeDisplay.dpi = 200.0f;
    EXPECT_EQ(getScreenDPI(), 120);
    platform::setWindowSystem(nullptr);
}

} // namespace
