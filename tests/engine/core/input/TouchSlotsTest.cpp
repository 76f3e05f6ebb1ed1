#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Set.h"
#include "engine/core/input/EGLTouchDelegate.h"
#include "engine/core/input/Touch.h"
#include "engine/core/runtime/EGLViewProtocol.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Notes every set it is handed: phase, then each touch's slot id and tap count.
class NotingReceiver : public EGLTouchDelegate {
public:
    void touchesBegan(Set* touches, void*) override { note("began", touches); }
    void touchesMoved(Set* touches, void*) override { note("moved", touches); }
    void touchesEnded(Set* touches, void*) override { note("ended", touches); }
    void touchesCancelled(Set* touches, void*) override { note("cancelled", touches); }

    std::vector<std::string> calls;
    // The touches of the last set; only valid while something else holds them.
    std::vector<Touch*> lastTouches;
    int lastTapCount = -1; // of the last set's first touch

private:
    void note(const char* phase, Set* touches) {
        std::string call = phase;
        lastTouches.clear();
        for (Object* member : *touches)
            lastTouches.push_back(static_cast<Touch*>(member));
        // A set keeps its members in the order of their addresses, which depends on what the
        // process allocated before: the note lists them by slot.
        std::sort(lastTouches.begin(), lastTouches.end(),
                  [](const Touch* a, const Touch* b) { return a->getID() < b->getID(); });
        for (const Touch* touch : lastTouches)
            call += " " + std::to_string(touch->getID()) + "/" + std::to_string(touch->tapCount);
        lastTapCount = lastTouches.empty() ? -1 : lastTouches[0]->tapCount;
        calls.push_back(call);
    }
};

class TestView : public EGLViewProtocol {
public:
    void end() override {}
    bool isOpenGLReady() override { return false; }
    void swapBuffers() override {}
    void setKeyboardState(bool) override {}
};

// A 1000 × 1000 frame showing 1000 × 1000 points: pixels and points coincide, the tap radius is 50.
class TouchSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setClock(&clock);
        clock.now = 5000000000; // 5 s
        view.setFrameSize(1000, 1000);
        view.setDesignSize(Size(1000, 1000));
        view.setTouchDelegate(&receiver);
    }
    void TearDown() override {
        for (int id = 0; id < 32; ++id)
            cancel(id);
        platform::setClock(nullptr);
        PoolManager::purge();
    }

    void begin(int id, float x = 100, float y = 100) {
        float value = 1.0f;
        view.handleTouchesBegin(1, &id, &x, &y, &value);
    }
    void end(int id, float x = 100, float y = 100) {
        float value = 1.0f;
        view.handleTouchesEnd(1, &id, &x, &y, &value);
    }
    void cancel(int id) {
        float zero = 0.0f;
        float value = 1.0f;
        view.handleTouchesCancel(1, &id, &zero, &zero, &value);
    }
    void tap(int id, float x, float y) {
        begin(id, x, y);
        clock.advanceMilliseconds(50);
        end(id, x, y);
    }
    int lastTapCount() const { return receiver.lastTapCount; }

    platform::FakeClock clock;
    TestView view;
    NotingReceiver receiver;
};

TEST_F(TouchSlotsTest, SixthTouchIsIgnoredAndAFreedSlotIsReused) {
    int ids[6] = {100, 101, 102, 103, 104, 105};
    float xs[6] = {10, 20, 30, 40, 50, 60};
    float ys[6] = {10, 10, 10, 10, 10, 10};
    float values[6] = {1, 1, 1, 1, 1, 1};
    view.handleTouchesBegin(6, ids, xs, ys, values);
    EXPECT_EQ(receiver.calls.back(), "began 0/0 1/0 2/0 3/0 4/0");

    view.handleTouchesMove(1, &ids[5], &xs[5], &ys[5], &values[5]); // the ignored one stays ignored
    EXPECT_EQ(receiver.calls.size(), 1u);

    end(102); // frees slot 2
    begin(106);
    EXPECT_EQ(receiver.calls.back(), "began 2/0");
    for (int id : {100, 101, 103, 104, 106})
        end(id);
}

TEST_F(TouchSlotsTest, TouchThatBeginsTwiceKeepsItsFirstTouch) {
    begin(7, 100, 100);
    Touch* first = receiver.lastTouches[0];
    first->retain();
    begin(7, 300, 300);
    EXPECT_EQ(receiver.calls.size(), 1u); // the second begin delivered nothing
    end(7, 120, 130);
    ASSERT_EQ(receiver.lastTouches.size(), 1u);
    EXPECT_EQ(receiver.lastTouches[0], first);
    EXPECT_EQ(first->getStartLocationInView().x, 100.0f);
    EXPECT_EQ(first->getLocationInView().y, 130.0f);
    first->release();
}

TEST_F(TouchSlotsTest, TouchPositionsAreScaledToDesignPoints) {
    view.setDesignSize(Size(1137.7778f, 640.0f));
    view.setFrameSize(1920, 1080);
    begin(1, 960, 540);
    EXPECT_FLOAT_EQ(receiver.lastTouches[0]->getLocationInView().x, 568.8889f);
    EXPECT_FLOAT_EQ(receiver.lastTouches[0]->getLocationInView().y, 320.0f);
    end(1, 960, 540);
}

TEST_F(TouchSlotsTest, TapCounting) {
    struct Case {
        const char* name;
        float secondX, secondY;
        uint64_t pauseMs;
        bool cancelFirst;
        int expected;
    };
    const Case cases[] = {
        {"second tap close and soon", 130, 70, 100, false, 2},
        {"second tap just outside the radius", 150, 100, 100, false, 1},
        {"second tap too late", 100, 100, 600, false, 1},
        {"tap after a cancelled touch", 100, 100, 100, true, 1},
    };
    for (const Case& c : cases) {
        clock.advanceMilliseconds(10000); // earlier cases' records are long out of date
        begin(1, 100, 100);
        // Tap records are keyed by the touch's address: the first touch stays alive so that the
        // second one cannot be given the same address (the allocator may hand it out again).
        Touch* first = receiver.lastTouches[0];
        first->retain();
        clock.advanceMilliseconds(50);
        if (c.cancelFirst) {
            cancel(1);
            EXPECT_EQ(lastTapCount(), 0) << c.name;
        } else {
            end(1, 100, 100);
            EXPECT_EQ(lastTapCount(), 1) << c.name;
        }
        clock.advanceMilliseconds(c.pauseMs);
        tap(2, c.secondX, c.secondY);
        EXPECT_EQ(lastTapCount(), c.expected) << c.name;
        first->release();
    }
}

// Rows of taps. Each tap is a touch of its own that nothing keeps once it has ended, so the next
// touch may well be made where it was.
TEST_F(TouchSlotsTest, TapsInARowCountUp) {
    struct Tap {
        int id;
        float x, y;
        uint64_t pauseMs; // before the tap
    };
    struct Case {
        const char* name;
        bool holdAFingerElsewhere; // in slot 0, so that the taps take slot 1
        std::vector<Tap> taps;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"one finger, four taps",
         false,
         {{1, 100, 100, 0}, {1, 110, 90, 100}, {1, 100, 100, 100}, {1, 90, 110, 100}},
         {1, 2, 3, 4}},
        {"new touch ids, one slot",
         false,
         {{1, 100, 100, 0}, {2, 100, 100, 100}, {3, 100, 100, 100}},
         {1, 2, 3}},
        {"a pause starts a new row",
         false,
         {{1, 100, 100, 0}, {1, 100, 100, 100}, {1, 100, 100, 600}, {1, 100, 100, 100}},
         {1, 2, 1, 2}},
        {"a tap elsewhere starts a new row",
         false,
         {{1, 100, 100, 0}, {1, 100, 100, 100}, {1, 400, 400, 100}, {1, 400, 400, 100}},
         {1, 2, 1, 2}},
        {"beside a held finger", true, {{1, 100, 100, 0}, {2, 100, 100, 100}, {3, 100, 100, 100}}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        clock.advanceMilliseconds(10000); // earlier cases' records are long out of date
        if (c.holdAFingerElsewhere)
            begin(9, 900, 900);
        std::vector<std::string> ended;
        for (const Tap& t : c.taps) {
            clock.advanceMilliseconds(t.pauseMs);
            tap(t.id, t.x, t.y);
            ended.push_back(receiver.calls.back());
        }
        std::vector<std::string> expected; // slot/tap count
        for (int count : c.expected)
            expected.push_back("ended " + std::to_string(c.holdAFingerElsewhere ? 1 : 0) + "/" +
                               std::to_string(count));
        EXPECT_EQ(ended, expected) << c.name;
        if (c.holdAFingerElsewhere)
            end(9, 900, 900);
    }
}

} // namespace
