#pragma once

// A running scene without a window, for targets whose reader builds nodes, sprites or textures: a
// view of the game's design size that is not there, GL as the no-op table, and frames advanced by
// the engine's own clock (fixed frame times, no wall time).
#include "engine/core/base/EngineHooks.h"
#include "engine/core/runtime/EGLViewProtocol.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/textures/Image.h"
#include "platform/Clock.h"

#include <cstdint>

class FuzzScene {
public:
    // Once per process, before anything is built.
    static void start() {
        engine::Image::setMaxSide(1024);
        clock().now = 1000000000;
        platform::setClock(&clock());
        engine::installEngineHooks();
        engine::engineHooks().setViewKeyHook = [](engine::ViewKeyHook) {};
        engine::Director* director = engine::Director::instance();
        director->setView(new View());
        director->setProjection(engine::Director::kProjection2D);
        director->runWithScene(engine::Scene::create());
        frame(0.0f);
    }

    // One frame of the main loop, `dt` seconds after the last.
    static void frame(float dt) {
        engine::Director::instance()->mainLoop(&dt);
        clock().advanceNanoseconds(static_cast<uint64_t>(dt * 1e9f));
    }

    static engine::Scene* scene() { return engine::Director::instance()->getRunningScene(); }

private:
    class View : public engine::EGLViewProtocol {
    public:
        View() {
            setFrameSize(1136, 640);
            setDesignSize(engine::Size(1136, 640));
        }
        void end() override { delete this; }
        bool isOpenGLReady() override { return true; }
        void swapBuffers() override {}
        void setKeyboardState(bool) override {}
    };

    static platform::FakeClock& clock() {
        static platform::FakeClock fake;
        return fake;
    }
};
