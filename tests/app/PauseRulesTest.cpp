// When minimising or leaving the window asks a running level to pause.

#include "app/AppDelegate.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"

#include "engine/scene/node/Node.h"
#include "engine/scene/node/Scene.h"

#include <gtest/gtest.h>

namespace {

// Runs each row against a fresh world, so a pause requested in one row cannot carry over into the
// next. The row's overlay and state are put in place first, then pauseWorldIfAllowed is called
// once and its answer compared with the row.
TEST(PauseRulesTest, OverlaysAndStatesThatKeepTheLevelRunning) {
    struct Case {
        const char* name;
        // Any value from 0 up adds one child with that tag to the scene.
        int32_t childTag; // -1: no overlay
        PlayState state;
        bool requested;
    };
    // Rows with an overlay all use Playing, and the other states come without one, so a refusal
    // has a single cause.
    const Case cases[] = {
        {"plain play", -1, PlayState::Playing, true},
        {"countdown", -1, PlayState::Ready, true},
        {"mission brief", 18, PlayState::Playing, false},
        {"pause menu", 4, PlayState::Playing, false},
        {"blocking menu 17", 17, PlayState::Playing, false},
        {"blocking menu 23", 23, PlayState::Playing, false},
        {"result screen", 5, PlayState::Playing, false},
        {"skip-checkpoint popup", 22, PlayState::Playing, false},
        {"an unrelated child", 9, PlayState::Playing, true},
        {"the end fade", -1, PlayState::EndFade, false},
        {"the round fade", -1, PlayState::RoundFade, false},
        {"the level done", -1, PlayState::Done, true},
        {"the result left", -1, PlayState::Finished, false},
        {"the checkpoint flight", -1, PlayState::CheckpointFlight, false},
        {"a state without a name", -1, static_cast<PlayState>(16), true},
    };
    for (const Case& c : cases) {
        NullWorldRenderer renderer;
        engine::Scene* scene = engine::Scene::create();
        scene->retain();
        {
            // The inner block ends the world's life before the scene's reference is given back
            // below.
            World world(scene, &renderer, new LevelInfo());
            if (c.childTag >= 0) {
                engine::Node* overlay = engine::Node::create();
                overlay->setTag(c.childTag);
                scene->addChild(overlay);
            }
            world.setState(c.state);
            EXPECT_EQ(pauseWorldIfAllowed(world), c.requested) << c.name;
            // The returned answer and the flag left in the play state must agree.
            EXPECT_EQ(world.playState().pauseRequested(), c.requested) << c.name;
        }
        scene->release();
    }
}

} // namespace
