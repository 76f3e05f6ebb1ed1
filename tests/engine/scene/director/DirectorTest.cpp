/*
 * Drives a director frame by frame and compares what happened with a list of short notes. The
 * recording scenes, nodes and view, the replaced GL entries, the controller poll and an object
 * freed by the autorelease pool all push into one log, so the position of a note gives the order
 * of the steps. Scene changes, key presses and wheel movement are requested first and take effect
 * when frame() or mainLoop() runs next. The ordering tests therefore empty the log, make their
 * requests, run a frame and compare the whole list, so an extra note fails as surely as a lacking
 * one.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/TypeInfo.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/input/PadFocus.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/transitions/TransitionFade.h"

#include <algorithm>
#include <cstdint>
#include <functional>

using namespace engine;

namespace {

// Where the GL stand-ins and the controller poll write.
Log* g_log = nullptr;

// The GL table holds plain function pointers that carry no context, so these functions reach the
// log through g_log.
void GLAPIENTRY noteClear(GLbitfield) {
    g_log->push_back("clear");
}

void GLAPIENTRY noteViewport(GLint, GLint, GLsizei, GLsizei) {
    g_log->push_back("viewport");
}

void noteControllerPoll() {
    g_log->push_back("controller");
}

// Notes when the autorelease pool lets it go.
class DrainMarker : public Object {
public:
    explicit DrainMarker(Log* log) : m_log(log) {}
    ~DrainMarker() override { m_log->push_back("drained"); }

private:
    Log* m_log;
};

class DirectorTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        g_log = &log;
    }

    void TearDown() override {
        // The base tears down first, so a GL entry or a poll called meanwhile still finds g_log
        // set.
        SceneGraphTest::TearDown();
        g_log = nullptr;
    }

    // A window view of 480 × 320 with the two-dimensional projection, and GL clears and viewports
    // noted in the log.
    void installView(uint32_t width = 480, uint32_t height = 320) {
        gl.clear = noteClear;
        gl.viewport = noteViewport;
        director()->setView(new RecordingView(&log, width, height));
        director()->setProjection(Director::kProjection2D);
    }

    // Runs the scene until it is the running one; the log starts empty afterwards.
    void runScene(Scene* scene) {
        // runWithScene() leaves the scene pending. The frame makes it enter, and the notes of that
        // entry are dropped with the log.
        director()->runWithScene(scene);
        frame();
        log.clear();
    }

    // The event waits in the input queue until a frame delivers it; an enabled keypad layer then
    // notes it as "key 0 4".
    static void pressKey() {
        pushInputEvent(0, InputEvent::kKeyboard, InputEvent::kPress, 4, 0.0f, 0.0f, false);
    }

    // The pool holds the marker's one reference, so "drained" is noted at the moment the pool lets
    // go.
    void markDrain() { (new DrainMarker(&log))->autorelease(); }
};

TEST_F(DirectorTest, FrameRunsItsStepsInOrder) {
    installView();
    auto* first = RecordingScene::create("A", &log);
    auto* worker = RecordingNode::create("n", &log);
    first->addChild(worker);
    worker->runAction(RecordingAction::create("n action", &log));
    // Even at priority -1000 the update comes after the action step; it is ahead of the timer.
    worker->scheduleUpdateWithPriority(-1000);
    worker->schedule(static_cast<ScheduleSelector>(&RecordingNode::tick));
    runScene(first);
    frame(); // a timer's first tick only starts it
    log.clear();

    auto* second = RecordingScene::create("B", &log);
    auto* keys = KeypadLayer::create(&log);
    keys->setKeypadEnabled(true);
    second->addChild(keys);
    second->addChild(RecordingNode::create("m", &log));
    director()->setOverlayNode(RecordingNode::create("overlay", &log));
    director()->replaceScene(second);
    pressKey();
    // The movements of one frame add up: -12 and -12 arrive as a single "scroll 0 -24 0".
    director()->addScrollDelta(0.0f, -12.0f, 1);
    director()->addScrollDelta(0.0f, -12.0f, 1);
    markDrain();
    engineHooks().controllerPoll = noteControllerPoll;

    frame();
    // A's node still gets its action step, update and timer in this frame, as the change of scene
    // comes after them. A is gone before B enters, and B is drawn in the same frame. Input is
    // delivered after the swap and the drain, so the key reaches B's layer although it was pressed
    // while A was running.
    EXPECT_EQ(log, (Log{"n action step", "n update", "n timer", "clear", "A exit started", "A exit",
                        "A cleanup", "A destroyed", "B enter", "B enter finished", "viewport", "m draw",
                        "overlay draw", "swap", "drained", "key 0 4", "scroll 0 -24 0", "controller"}));
    EXPECT_EQ(director()->getRunningScene(), second);
    // One frame in runScene(), one to start the timer and the one checked above make 3.
    EXPECT_EQ(director()->getTotalFrames(), 3u);
}

// With drawing off a frame still updates, changes scenes, drains, delivers and counts itself, but
// neither clears, draws nor swaps; drawing the current frame on demand draws and swaps the scene as
// it stands, without an update, a scene change or a frame counted.
TEST_F(DirectorTest, AFrameWithoutDrawingOnlyUpdatesAndTheCurrentFrameDrawsOnDemand) {
    installView();
    auto* first = RecordingScene::create("A", &log);
    auto* worker = RecordingNode::create("n", &log);
    first->addChild(worker);
    worker->scheduleUpdateWithPriority(-1000);
    runScene(first);
    const uint32_t framesBefore = director()->getTotalFrames();

    auto* second = RecordingScene::create("B", &log);
    auto* keys = KeypadLayer::create(&log);
    keys->setKeypadEnabled(true);
    second->addChild(keys);
    second->addChild(RecordingNode::create("m", &log));
    director()->replaceScene(second);
    pressKey();
    markDrain();
    director()->setFrameDrawing(false);
    frame();
    EXPECT_EQ(log, (Log{"n update", "A exit started", "A exit", "A cleanup", "A destroyed", "B enter",
                        "B enter finished", "drained", "key 0 4"}));
    EXPECT_EQ(director()->getRunningScene(), second);
    EXPECT_EQ(director()->getTotalFrames(), framesBefore + 1);

    log.clear();
    director()->drawCurrentFrame();
    EXPECT_EQ(log, (Log{"clear", "viewport", "m draw", "swap"}));
    EXPECT_EQ(director()->getTotalFrames(), framesBefore + 1);

    log.clear();
    director()->setFrameDrawing(true);
    frame();
    // "n update" is missing because n went away with scene A, not because updates are off.
    EXPECT_EQ(log, (Log{"clear", "viewport", "m draw", "swap"}));
}

TEST_F(DirectorTest, StoppedLoopDoesNothing) {
    auto* scene = RecordingScene::create("A", &log);
    auto* keys = KeypadLayer::create(&log);
    keys->setKeypadEnabled(true);
    scene->addChild(keys);
    runScene(scene);
    engineHooks().controllerPoll = noteControllerPoll;

    director()->stopFrameLoop();
    // While the loop is stopped the key stays queued and the marker stays in the pool. The first
    // frame after the restart deals with both.
    pressKey();
    markDrain();
    frame();
    EXPECT_TRUE(log.empty()) << "no drawing, no drain, no delivery, no controller poll";

    director()->startFrameLoop();
    frame();
    // No view is installed in this test, so the frame's drawing leaves no notes here.
    EXPECT_EQ(log, (Log{"drained", "key 0 4", "controller"}));
}

TEST_F(DirectorTest, EndShutsDownAtTheNextFrame) {
    installView();
    auto* scene = RecordingScene::create("A", &log);
    runScene(scene);

    // end() only records the request; the scene keeps running until the main loop is called again.
    director()->end();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(scene->isRunning());

    // The scene is freed in this call, so its state had to be checked before. It leaves and is
    // destroyed before the view is told to end.
    director()->mainLoop(nullptr);
    EXPECT_EQ(log, (Log{"A exit started", "A exit", "A cleanup", "A destroyed", "view end"}));
    engineHooks().mainLoop();
    EXPECT_EQ(log.size(), 5u) << "the hooks do nothing once the director is gone";
    // The old director had counted the frame of runScene(), so 0 cannot be its number.
    EXPECT_EQ(director()->getTotalFrames(), 0u) << "a new director";
}

TEST_F(DirectorTest, SeveralReplacesInOneFrameRunOnlyTheLast) {
    runScene(RecordingScene::create("A", &log));
    director()->replaceScene(RecordingScene::create("B", &log));
    auto* last = RecordingScene::create("C", &log);
    // Each replacement takes over the top slot of the stack, which holds A, then B, then C, so one
    // entry remains.
    director()->replaceScene(last);

    frame();
    EXPECT_EQ(log, (Log{"A exit started", "A exit", "A cleanup", "A destroyed", "C enter", "C enter finished",
                        "B destroyed"}));
    EXPECT_EQ(director()->getRunningScene(), last);
    ASSERT_EQ(director()->getScenesStack()->count(), 1u);
    EXPECT_EQ(director()->getScenesStack()->objectAtIndex(0), last);
}

// A scene made pending while another is pending gives the earlier one back; it never runs.
TEST_F(DirectorTest, EarlierPendingSceneIsReleased) {
    // No frame runs between these calls, so A does not enter either. The stack goes from A to A, B
    // and then to A, C, as the replacement swaps only the top.
    director()->runWithScene(RecordingScene::create("A", &log));
    auto* pushed = RecordingScene::create("B", &log);
    director()->pushScene(pushed);
    director()->replaceScene(RecordingScene::create("C", &log));

    frame();
    EXPECT_EQ(log, (Log{"C enter", "C enter finished", "B destroyed"}));
    EXPECT_EQ(director()->getScenesStack()->count(), 2u) << "A stays on the stack under C";

    log.clear();
    shutDownDirector();
    // A is freed without exit or cleanup notes because it never entered.
    EXPECT_EQ(log, (Log{"C exit started", "C exit", "C cleanup", "C destroyed", "A destroyed"}));
}

// A scene made for a change that never came runs an action already; the shut-down lets it go with
// its action.
TEST_F(DirectorTest, EndLetsGoOfAPendingSceneThatRunsAnAction) {
    installView();
    runScene(RecordingScene::create("A", &log));
    auto* pending = RecordingScene::create("B", &log);
    // No frame passes before the shut-down, so the one-second delay is still running on B when the
    // director goes.
    pending->runAction(DelayTime::create(1.0f));
    director()->replaceScene(pending);

    director()->end();
    director()->mainLoop(nullptr);
    EXPECT_NE(std::find(log.begin(), log.end(), "B destroyed"), log.end());
}

// A transition cut short by the shut-down ends its incoming scene's entry as it leaves, and the
// scene schedules its update then: it goes with the director all the same.
TEST_F(DirectorTest, EndLetsGoOfASceneThatSchedulesAsATransitionLeaves) {
    struct LateScene : RecordingScene {
        using RecordingScene::RecordingScene;
        void onEnterTransitionFinished() override {
            RecordingScene::onEnterTransitionFinished();
            scheduleUpdate();
        }
    };
    installView();
    runScene(RecordingScene::create("A", &log));
    // The inherited create() makes a plain RecordingScene, so a LateScene has to be constructed,
    // initialised and given to the pool by hand.
    auto* incoming = new LateScene("B", &log);
    incoming->init();
    incoming->autorelease();
    director()->replaceScene(TransitionFade::create(1.0f, incoming));
    // One frame sets the one-second fade going, so end() catches it unfinished.
    frame();

    director()->end();
    director()->mainLoop(nullptr);
    EXPECT_NE(std::find(log.begin(), log.end(), "B destroyed"), log.end());
}

TEST_F(DirectorTest, DeltaTimeIsNeverNegative) {
    struct Step {
        int64_t advanceMilliseconds;
        bool zeroNext;
        float delta;
    };
    const Step steps[] = {
        {16, false, 0.016f},  {16, true, 0.0f}, // exactly one frame has delta 0 ...
        {20, false, 0.020f},                    // ... and the next counts from it
        {-1000, false, 0.0f},                   // the clock stepped back
        {5, false, 0.005f},
    };
    director()->startFrameLoop();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.advanceMilliseconds);
        // The sum is done in signed numbers so that a negative step can take the clock back. One
        // millisecond is 1,000,000 units of the clock.
        clock.now =
            static_cast<uint64_t>(static_cast<int64_t>(clock.now) + step.advanceMilliseconds * 1000000);
        director()->setNextDeltaTimeZero(step.zeroNext);
        director()->mainLoop(nullptr);
        // Counted from the start, the clock stands at 16, 32, 52, -948 and -943 ms. The backward
        // step gives 0 instead of -1 s, and the last step gives 5 ms because the director goes on
        // from the earlier time.
        EXPECT_NEAR(director()->getDeltaTime(), step.delta, 1e-6f);
        EXPECT_GE(director()->getDeltaTime(), 0.0f);
    }
}

TEST_F(DirectorTest, WheelMessagesOfAFrameBecomeOneScrollEvent) {
    struct Call {
        float x, y;
        int32_t kind;
    };
    struct Case {
        const char* name;
        std::vector<Call> calls;
        Log expected;
    };
    // The last number of a note is the kind as the layer receives it: 1 arrives as 0, 2 as 1, and
    // 0 with movement as 3. In the second case the sums are 5 + 1 = 6 and 0 + 1 = 1, and the later
    // kind 0 does not displace the 2, so the note ends in 1. Without movement, kind 1 still makes
    // an event and kind 0 makes none.
    const Case cases[] = {
        {"three notches of the mouse wheel", {{0, -12, 1}, {0, -12, 1}, {0, -12, 1}}, {"scroll 0 -36 0"}},
        {"the first kind stays unless a later one is positive", {{5, 0, 2}, {1, 1, 0}}, {"scroll 6 1 1"}},
        {"kind 0 with movement", {{0, 3, 0}}, {"scroll 0 3 3"}},
        {"kind 1 without movement", {{0, 0, 1}}, {"scroll 0 0 0"}},
        {"kind 0 without movement", {{0, 0, 0}}, {}},
        {"nothing", {}, {}},
    };
    auto* scene = Scene::create();
    auto* keys = KeypadLayer::create(&log);
    keys->setKeypadEnabled(true);
    scene->addChild(keys);
    runScene(scene);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        for (const Call& call : c.calls)
            director()->addScrollDelta(call.x, call.y, call.kind);
        // The second frame must add no note: the sums and the kind are used up by the first.
        frame();
        frame();
        EXPECT_EQ(log, c.expected);
    }

    setPadInUse();
    director()->addScrollDelta(0, -12, 1);
    EXPECT_FALSE(isPadInUse()) << "the mouse wheel ends pad navigation";
}

TEST_F(DirectorTest, TransitionScenesTakeOverTheNotifications) {
    auto* ordinary = RecordingScene::create("A", &log);
    ordinary->retain(); // a transition would hold its outgoing scene
    runScene(ordinary);

    // The third argument makes T count as a transition scene for the director.
    auto* transition = RecordingScene::create("T", &log, true);
    // This layer would note the key if it were delivered, so an empty log shows that it was
    // dropped.
    auto* keys = KeypadLayer::create(&log);
    keys->setKeypadEnabled(true);
    transition->addChild(keys);
    director()->replaceScene(transition);
    frame();
    EXPECT_EQ(log, (Log{"T enter", "T enter finished"})) << "the old scene gets no exit and no cleanup";

    log.clear();
    pressKey();
    frame();
    EXPECT_TRUE(log.empty()) << "input queued while a transition runs is dropped";

    director()->replaceScene(RecordingScene::create("B", &log));
    frame();
    EXPECT_EQ(log, (Log{"T exit started", "T exit", "T cleanup", "T destroyed"}))
        << "the incoming scene gets no enter from the director";

    log.clear();
    // The test's own reference is the last one, so A is destroyed right here.
    ordinary->release();
    EXPECT_EQ(log, (Log{"A destroyed"}));
}

TEST_F(DirectorTest, ClassTypeIds) {
    struct Case {
        const char* name;
        uint32_t hash;
    };
    // Letter case does not count: the last two names give the same number, and "a" gives 65, the
    // code of "A".
    const Case cases[] = {
        {"", 0u},
        {"a", 65u},
        {"ab", 1090545169u},
        {"engine::Director", 3902859650u},
        {"ENGINE::director", 3902859650u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classNameHash(c.name), c.hash) << c.name;
    EXPECT_EQ(director()->getClassTypeId(), 3902859650u);
}

TEST_F(DirectorTest, ViewSizesAndPointConversion) {
    EXPECT_TRUE(director()->getWindowSize().equals(Size(0, 0))) << "no view yet";
    installView(960, 640);
    auto* view = director()->getView();
    view->setDesignSize(Size(480, 320));
    // The projection is set again because the design size has changed since installView() set it.
    director()->setProjection(Director::kProjection2D);

    uint32_t width = 0;
    uint32_t height = 0;
    director()->getFrameSize(width, height);
    EXPECT_EQ(width, 960u);
    EXPECT_EQ(height, 640u);
    EXPECT_TRUE(director()->getWindowSize().equals(Size(480, 320)));
    EXPECT_FLOAT_EQ(director()->getTapRadius(), 24.0f);
    float x = 96.0f;
    float y = 64.0f;
    // Both arguments are changed in place. The frame is twice the design size, so 96 becomes 48
    // and 64 becomes 32.
    director()->frameToDesign(x, y);
    EXPECT_FLOAT_EQ(x, 48.0f);
    EXPECT_FLOAT_EQ(y, 32.0f);

    const struct {
        Point view;
        Point gl;
    } points[] = {
        {Point(0, 0), Point(0, 320)}, {Point(480, 320), Point(480, 0)}, {Point(100, 20), Point(100, 300)}};
    // View y runs down from the top and GL y up from the bottom, so a view y of 20 becomes 320 -
    // 20 = 300.
    for (const auto& p : points) {
        Point converted = engineHooks().convertViewToGL(p.view);
        EXPECT_NEAR(converted.x, p.gl.x, 1e-3f);
        EXPECT_NEAR(converted.y, p.gl.y, 1e-3f);
    }

    // The middle of the window maps to itself in the perspective projection too; the tolerance is
    // wider than for the flat one.
    director()->setProjection(Director::kProjection3D);
    Point centre = director()->convertViewToGL(Point(240, 160));
    EXPECT_NEAR(centre.x, 240.0f, 0.05f);
    EXPECT_NEAR(centre.y, 160.0f, 0.05f);
}

} // namespace
