#pragma once

#include "engine/core/base/EngineHooks.h"
#include "engine/core/gl/GL.h"
#include "engine/core/input/Accelerometer.h"
#include "engine/core/input/InputEventQueue.h"
#include "engine/core/runtime/EGLViewProtocol.h"
#include "engine/scene/actions/Action.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Layer.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/node/Scene.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using Log = std::vector<std::string>;

inline std::string formatText(const char* pattern, double a, double b = 0.0, double c = 0.0) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// A window view without a window: frame and design size as given, and what happens to it noted in
// the log. The director owns it and ends it at shut-down.
class RecordingView : public engine::EGLViewProtocol {
public:
    RecordingView(Log* log, uint32_t width, uint32_t height) : m_log(log) {
        setFrameSize(width, height);
        setDesignSize(engine::Size(static_cast<float>(width), static_cast<float>(height)));
    }

    void end() override {
        m_log->push_back("view end");
        delete this;
    }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override { m_log->push_back("swap"); }
    void setKeyboardState(bool) override {}

private:
    Log* m_log;
};

// A node that notes its draw, its per-frame update, its timer and (optionally) its lifecycle.
class RecordingNode : public engine::Node {
public:
    RecordingNode(std::string name, Log* log, bool noteLifecycle = false)
        : name(std::move(name)), log(log), noteLifecycle(noteLifecycle) {}
    ~RecordingNode() override {
        if (noteLifecycle)
            log->push_back(name + " destroyed");
    }

    static RecordingNode* create(std::string name, Log* log, bool noteLifecycle = false) {
        auto* node = new RecordingNode(std::move(name), log, noteLifecycle);
        node->autorelease();
        return node;
    }

    void draw() override { log->push_back(name + " draw"); }
    void update(float) override { log->push_back(name + " update"); }
    void tick(float) { log->push_back(name + " timer"); }
    void onEnter() override {
        note("enter");
        Node::onEnter();
    }
    void onEnterTransitionFinished() override {
        note("enter finished");
        Node::onEnterTransitionFinished();
    }
    void onExitTransitionStarted() override {
        note("exit started");
        Node::onExitTransitionStarted();
    }
    void onExit() override {
        note("exit");
        Node::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Node::cleanup();
    }

    std::string name;
    Log* log;
    bool noteLifecycle;

private:
    void note(const char* what) {
        if (noteLifecycle)
            log->push_back(name + " " + what);
    }
};

// A scene that notes its lifecycle and its destruction; it can pose as a scene transition.
class RecordingScene : public engine::Scene {
public:
    RecordingScene(std::string name, Log* log, bool transition = false)
        : name(std::move(name)), log(log), transition(transition) {}
    ~RecordingScene() override { log->push_back(name + " destroyed"); }

    static RecordingScene* create(std::string name, Log* log, bool transition = false) {
        auto* scene = new RecordingScene(std::move(name), log, transition);
        scene->init();
        scene->autorelease();
        return scene;
    }

    bool isTransition() const override { return transition; }
    void onEnter() override {
        log->push_back(name + " enter");
        Scene::onEnter();
    }
    void onEnterTransitionFinished() override {
        log->push_back(name + " enter finished");
        Scene::onEnterTransitionFinished();
    }
    void onExitTransitionStarted() override {
        log->push_back(name + " exit started");
        Scene::onExitTransitionStarted();
    }
    void onExit() override {
        log->push_back(name + " exit");
        Scene::onExit();
    }
    void cleanup() override {
        log->push_back(name + " cleanup");
        Scene::cleanup();
    }

    std::string name;
    Log* log;
    bool transition;
};

// An action that notes each step and never ends.
class RecordingAction : public engine::Action {
public:
    RecordingAction(std::string name, Log* log) : name(std::move(name)), log(log) {}

    static RecordingAction* create(std::string name, Log* log) {
        auto* action = new RecordingAction(std::move(name), log);
        action->autorelease();
        return action;
    }

    void step(float) override { log->push_back(name + " step"); }
    bool isDone() const override { return false; }

    std::string name;
    Log* log;
};

// A layer that notes the keys and scroll events it receives.
class KeypadLayer : public engine::Layer {
public:
    explicit KeypadLayer(Log* log) : log(log) {}

    static KeypadLayer* create(Log* log) {
        auto* layer = new KeypadLayer(log);
        layer->init();
        layer->autorelease();
        return layer;
    }

    void onKeyDown(int player, int keyCode) override {
        log->push_back("key " + std::to_string(player) + " " + std::to_string(keyCode));
    }
    void onScroll(float x, float y, int kind) override {
        log->push_back(formatText("scroll %g %g %g", x, y, kind));
    }

    Log* log;
};

// Unit tests of the scene graph and the director without GL: a fake clock at 1 s, the accelerometer
// kept away from the window, and the director shut down after each test.
class SceneGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock.now = 1000000000;
        platform::setClock(&clock);
        engine::installEngineHooks();
        engine::engineHooks().setViewKeyHook = [](engine::ViewKeyHook) {};
        engine::inputEventQueue().clear();
        engine::resetGLFunctions();
    }

    void TearDown() override {
        shutDownDirector();
        engine::resetEngineHooks();
        engine::inputEventQueue().clear();
        engine::resetGLFunctions();
        platform::setClock(nullptr);
    }

    static engine::Director* director() { return engine::Director::instance(); }

    // One frame with a fixed delta time.
    static void frame(float dt = 1.0f / 60.0f) { director()->mainLoop(&dt); }

    // end() and the frame that carries it out.
    static void shutDownDirector() {
        director()->end();
        director()->mainLoop(nullptr);
    }

    platform::FakeClock clock;
    Log log;
};
