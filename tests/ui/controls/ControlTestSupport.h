/*
 * Gives the control tests their shared fixture, an event recorder and a touch receiver that sits
 * below the controls. The fixture sends made-up touches through the real dispatcher, so that
 * claiming, swallowing and priorities take part in each test. Recorder and lower receiver write to
 * the same log, which makes the order between events and touches visible to a comparison.
 */
#pragma once

#include "tests/support/SceneTestSupport.h"
#include "tests/support/SpriteTestSupport.h"

#include "engine/core/containers/Set.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDelegate.h"
#include "engine/core/input/TouchDispatcher.h"
#include "ui/controls/Control.h"

#include <string>

// Notes every event a control sends it, as "<name> <event>".
class EventRecorder : public engine::Object {
public:
    // The log is only pointed to, so it must outlive the recorder; the fixture's log member does.
    EventRecorder(std::string name, Log* log) : name(std::move(name)), log(log) {}
    void onEvent(engine::Object*, uint32_t event) { log->push_back(name + " " + std::to_string(event)); }
    void onOther(engine::Object*, uint32_t event) {
        log->push_back(name + " other " + std::to_string(event));
    }
    std::string name;
    Log* log;
};

inline engine::ui::ControlHandler recordEvent() {
    // The cast drops the class from the handler's type, so the target registered with it must be
    // an EventRecorder.
    return static_cast<engine::ui::ControlHandler>(&EventRecorder::onEvent);
}
inline engine::ui::ControlHandler recordOther() {
    return static_cast<engine::ui::ControlHandler>(&EventRecorder::onOther);
}

// A targeted handler at a low priority that notes the touches that reach it.
class LowerReceiver : public engine::Object, public engine::TouchDelegate {
public:
    explicit LowerReceiver(Log* log) : log(log) {}
    bool onTouchBegan(engine::Touch*, void*) override {
        log->push_back("lower began");
        return true;
    }
    Log* log;
};

// A 480 × 320 window with a running scene; touches go through the director's touch dispatcher with
// their points given in GL coordinates; time goes on through frames.
class ControlTest : public FakeTextureTest {
protected:
    void SetUp() override {
        FakeTextureTest::SetUp();
        director()->setView(new RecordingView(&ignored, 480, 320));
        director()->setProjection(engine::Director::kProjection2D);
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        frame();
        recorder = new EventRecorder("r", &log);
    }
    void TearDown() override {
        // A test that sent no touch has none to release.
        if (touch)
            touch->release();
        recorder->release();
        FakeTextureTest::TearDown();
    }

    engine::TouchDispatcher* dispatcher() { return director()->getTouchDispatcher(); }

    void touchAt(int32_t phase, float x, float y) {
        if (phase == engine::TouchDispatcher::Began) {
            if (touch)
                touch->release();
            touch = new engine::Touch();
        }
        // Touches carry view coordinates, whose y runs downwards, so y is flipped against the
        // window height: 110 becomes 210. Phases after Began reuse the touch made there, so Began
        // must come first; the touch stays alive after its end for tests that look at it.
        touch->setTouchInfo(0, x, 320.0f - y);
        engine::Set touches;
        touches.addObject(touch);
        dispatcher()->dispatchTouches(&touches, nullptr, phase);
    }
    void began(float x, float y) { touchAt(engine::TouchDispatcher::Began, x, y); }
    void moved(float x, float y) { touchAt(engine::TouchDispatcher::Moved, x, y); }
    void ended(float x, float y) { touchAt(engine::TouchDispatcher::Ended, x, y); }
    void tap(float x, float y) {
        began(x, y);
        ended(x, y);
    }
    void addLowerReceiver() {
        auto* receiver = new LowerReceiver(&log);
        // Handlers with lower priority numbers come first, so at 100 this one hears only what a
        // control before it lets through.
        dispatcher()->addTargetedDelegate(receiver, 100, true);
        receiver->release();
    }
    // Runs frames of 1/100 s for the given time.
    void advance(float seconds) {
        // Rounds to the nearest frame count, so that 0.5 s gives 50 frames even if the product
        // falls slightly short.
        for (int i = 0; i < static_cast<int>(seconds * 100.0f + 0.5f); ++i)
            frame(0.01f);
    }

    // Takes the view's own notes, keeping them out of the log the tests compare.
    Log ignored;
    Log log;
    engine::Scene* scene = nullptr;
    engine::Touch* touch = nullptr;
    EventRecorder* recorder = nullptr;
};
