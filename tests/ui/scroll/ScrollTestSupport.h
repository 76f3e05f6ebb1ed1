#pragma once

#include "tests/support/SceneTestSupport.h"

#include "engine/core/containers/Set.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/core/runtime/Application.h"
#include "platform/FakeWindowSystem.h"
#include "platform/WindowSystem.h"
#include "ui/scroll/ScrollView.h"
#include "ui/scroll/ScrollViewDelegate.h"

#include <map>
#include <string>

// Notes what a scroll view tells its delegate: "scrolled", "zoomed", "ended".
class RecordingScrollDelegate : public engine::ui::ScrollViewDelegate {
public:
    explicit RecordingScrollDelegate(Log* log) : log(log) {}
    void scrollViewScrolled(engine::ui::ScrollView*) override { log->push_back("scrolled"); }
    void scrollViewZoomed(engine::ui::ScrollView*) override { log->push_back("zoomed"); }
    void scrollViewAnimationEnded(engine::ui::ScrollView*) override { log->push_back("ended"); }
    Log* log;
};

// A 480 × 320 window with a running scene, a screen of 96 DPI (a drag starts after 4.2 points) and
// touches handed to the director's dispatcher by id, at GL points.
class ScrollTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        windowSystem.fakeDisplay.dpi = 96.0f;
        platform::setWindowSystem(&windowSystem);
        ASSERT_EQ(engine::getScreenDPI(), 96);
        director()->setView(new RecordingView(&ignored, 480, 320));
        director()->setProjection(engine::Director::kProjection2D);
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        frame();
    }
    void TearDown() override {
        for (auto& [id, touch] : touches)
            touch->release();
        touches.clear();
        SceneGraphTest::TearDown();
        platform::setWindowSystem(nullptr);
    }

    engine::TouchDispatcher* dispatcher() { return director()->getTouchDispatcher(); }

    // One phase of the touch with the id at a GL point; Began makes a new touch.
    engine::Touch* touchAt(int32_t id, int32_t phase, float x, float y) {
        engine::Touch*& touch = touches[id];
        if (phase == engine::TouchDispatcher::Began) {
            if (touch)
                touch->release();
            touch = new engine::Touch();
        }
        touch->setTouchInfo(id, x, 320.0f - y);
        engine::Set set;
        set.addObject(touch);
        dispatcher()->dispatchTouches(&set, nullptr, phase);
        return touch;
    }
    void begin(int32_t id, float x, float y) { touchAt(id, engine::TouchDispatcher::Began, x, y); }
    void move(int32_t id, float x, float y) { touchAt(id, engine::TouchDispatcher::Moved, x, y); }
    void end(int32_t id, float x, float y) { touchAt(id, engine::TouchDispatcher::Ended, x, y); }

    void frames(int count) {
        for (int i = 0; i < count; ++i)
            frame();
    }

    platform::FakeWindowSystem windowSystem;
    engine::Scene* scene = nullptr;
    std::map<int32_t, engine::Touch*> touches;
    Log ignored;
};
