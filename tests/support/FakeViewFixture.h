#pragma once

#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Set.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/gl/GL.h"
#include "engine/core/input/InputEventQueue.h"
#include "engine/core/input/MouseInUse.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDelegate.h"
#include "engine/core/runtime/EGLView.h"
#include "platform/Clock.h"
#include "platform/FakeWindowSystem.h"
#include "platform/MessageBox.h"
#include "services/config/DesktopConfig.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// GL as the fake window's context offers it: the version and extension texts, and whether the core
// framebuffer entry points exist.
struct FakeGL {
    static inline std::string extensions = "GL_ARB_framebuffer_object";
    static inline bool coreFramebuffers = true;
    static inline bool loaderSucceeds = true;
    static inline std::vector<GLenum> enabled;

    static const GLubyte* GLAPIENTRY getString(GLenum name) {
        static const char* version = "2.1 fake";
        return reinterpret_cast<const GLubyte*>(name == GL_EXTENSIONS ? extensions.c_str() : version);
    }
    static void GLAPIENTRY enable(GLenum capability) { enabled.push_back(capability); }
    static void GLAPIENTRY genFramebuffers(GLsizei, GLuint*) {}

    // The view's GL set-up step for a fake window.
    static bool load() {
        engine::gl.getString = getString;
        engine::gl.enable = enable;
        if (coreFramebuffers)
            engine::gl.genFramebuffers = genFramebuffers;
        engine::setGLHasFramebuffers(coreFramebuffers);
        return loaderSucceeds;
    }

    static void reset() {
        extensions = "GL_ARB_framebuffer_object";
        coreFramebuffers = true;
        loaderSucceeds = true;
        enabled.clear();
        engine::resetGLFunctions();
    }
};

// A touch delegate that claims every touch and notes what it hears, e.g. "began 0 480,270" (slot
// id, then the location in view coordinates).
class NotingTouchDelegate : public engine::TouchDelegate {
public:
    bool onTouchBegan(engine::Touch* touch, void*) override {
        note("began", touch);
        return true;
    }
    void onTouchMoved(engine::Touch* touch, void*) override { note("moved", touch); }
    void onTouchEnded(engine::Touch* touch, void*) override { note("ended", touch); }
    void onTouchCancelled(engine::Touch* touch, void*) override { note("cancelled", touch); }

    std::vector<std::string> calls;

private:
    void note(const char* what, engine::Touch* touch) {
        char text[96];
        engine::Point at = touch->getLocationInView();
        std::snprintf(text, sizeof text, "%s %d %g,%g", what, touch->getID(), static_cast<double>(at.x),
                      static_cast<double>(at.y));
        calls.emplace_back(text);
    }
};

// The view over a fake window system and a fake clock, with the engine log, message boxes and the
// director's hooks recorded. The configuration starts from its defaults (windowed 1280 × 720).
class FakeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setWindowSystem(&system);
        platform::setClock(&clock);
        clock.now = 1000000000; // 1 s
        FakeGL::reset();
        engine::EGLView::setGLLoader(&FakeGL::load);
        *DesktopConfig::instance() = DesktopConfig();
        // The user folder is named in the log once per process; that line is not the view's.
        engine::FileUtils::instance()->getWritablePath();
        engine::setEngineLogSink([this](const char* line) { log.emplace_back(line); });
        platform::setMessageBoxRecorder([this](const char* title, const char* message) {
            boxes.push_back(std::string(title) + ": " + message);
        });
        engine::resetEngineHooks();
        engine::engineHooks().end = [this] { ++directorEnds; };
        engine::engineHooks().displaySettings = DesktopConfig::instance();
        engine::inputEventQueue().clear();
        *engine::mouseInUseFlag() = false;
    }

    void TearDown() override {
        if (view)
            view->end();
        engine::EGLView::setGLLoader(nullptr);
        FakeGL::reset();
        engine::resetEngineHooks();
        engine::setEngineLogSink(nullptr);
        platform::setMessageBoxRecorder(nullptr);
        platform::setWindowSystem(nullptr);
        platform::setClock(nullptr);
        engine::inputEventQueue().clear();
        *engine::mouseInUseFlag() = false;
        *DesktopConfig::instance() = DesktopConfig();
        engine::PoolManager::purge();
    }

    // Makes the view; with a frame size it also sizes the window like the program's start does.
    engine::EGLView* makeView(int32_t width = 0, int32_t height = 0) {
        view = engine::EGLView::instance();
        if (view && width > 0)
            view->setFrameSizeAndCenter(width, height);
        return view;
    }

    // Hands an event to the view as the run loop does.
    void send(const platform::Event& event) { engine::EGLView::staticWindowProc(event); }

    // Takes the events the view posted until the queue is empty.
    std::vector<platform::Event> drainEvents() {
        std::vector<platform::Event> events;
        platform::Event event;
        while (system.fakeEvents.poll(event))
            events.push_back(event);
        return events;
    }

    // The configuration file the window saves goes to a data folder of the test's own.
    TempTree dataTree;
    ScopedEnv dataHome{"XDG_DATA_HOME", dataTree.path("xdg").c_str()};
    platform::FakeWindowSystem system;
    platform::FakeClock clock;
    engine::EGLView* view = nullptr;
    std::vector<std::string> log;
    std::vector<std::string> boxes;
    int directorEnds = 0;
};

inline platform::Event windowEvent(platform::EventType type, int32_t width = 0, int32_t height = 0) {
    platform::Event event;
    event.type = type;
    event.width = width;
    event.height = height;
    return event;
}
