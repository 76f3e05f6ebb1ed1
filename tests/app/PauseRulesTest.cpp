// When minimising or leaving the window asks a running level to pause.

#include "app/AppDelegate.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"

#include "engine/scene/node/Node.h"
#include "engine/scene/node/Scene.h"

#include <gtest/gtest.h>

namespace {

TEST(PauseRulesTest, OverlaysAndStatesThatKeepTheLevelRunning) {
    struct Case {
        const char* name;
        int32_t childTag; // -1: no overlay
        int32_t state;
        bool requested;
    };
    const Case cases[] = {
        {"plain play", -1, 3, true},        {"countdown", -1, 2, true},
        {"mission brief", 18, 3, false},    {"pause menu", 4, 3, false},
        {"blocking menu 17", 17, 3, false}, {"blocking menu 23", 23, 3, false},
        {"result screen", 5, 3, false},     {"skip-checkpoint popup", 22, 3, false},
        {"an unrelated child", 9, 3, true}, {"state 7", -1, 7, false},
        {"state 8", -1, 8, false},          {"state 9", -1, 9, true},
        {"state 10", -1, 10, false},        {"state 15", -1, 15, false},
        {"state 16", -1, 16, true},
    };
    for (const Case& c : cases) {
        NullWorldRenderer renderer;
        engine::Scene* scene = engine::Scene::create();
        scene->retain();
        {
            World world(scene, &renderer, new LevelInfo(0));
            if (c.childTag >= 0) {
                engine::Node* overlay = engine::Node::create();
                overlay->setTag(c.childTag);
                scene->addChild(overlay);
            }
            world.setState(c.state);
            EXPECT_EQ(pauseWorldIfAllowed(world), c.requested) << c.name;
            EXPECT_EQ(world.playState().pauseRequested(), c.requested) << c.name;
        }
        scene->release();
    }
}

} // namespace
