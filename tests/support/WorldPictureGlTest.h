#pragma once

// GL picture tests of a world's objects drawn without the game's render layer: a scene at the view's
// size with a plain background colour under one root node, to which a small renderer adds every node
// the world hands it at its draw order. Files are found in the sample data set, whose sheets a test
// loads with addSheetFrames; the test makes its world on the renderer once what the world reads at
// its start is loaded.
#include "tests/support/RootRenderer.h"
#include "tests/support/SceneGlTest.h"

#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/world/core/World.h"

#include <memory>

class WorldPictureGlTest : public SceneGlTest {
protected:
    WorldPictureGlTest(int width, int height, engine::Color4B background)
        : SceneGlTest(width, height), m_background(background) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        engine::FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        root = engine::Node::create();
        scene->addChild(root);
        scene->addChildWithZ(engine::LayerColor::create(m_background), -1);
        renderer = std::make_unique<RootRenderer>(root);
    }
    void TearDown() override {
        world.reset();
        engine::SpriteFrameCache::destroyInstance();
        engine::FileUtils::purgeFileUtils();
        SceneGlTest::TearDown();
    }

    // A world of the level on the renderer, into `world`.
    void makeWorld(int32_t levelId) {
        world = std::make_unique<World>(nullptr, renderer.get(), new LevelInfo(timeOfDayFrom(levelId)));
    }

    engine::Scene* scene = nullptr;
    engine::Node* root = nullptr;
    std::unique_ptr<RootRenderer> renderer;
    std::unique_ptr<World> world;

private:
    engine::Color4B m_background;
};
