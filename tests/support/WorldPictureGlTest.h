#pragma once

// GL picture tests of a world's objects drawn without the game's render layer: a scene at the view's
// size with a plain background colour under one root node, to which a small renderer adds every node
// the world hands it at its draw order. Files are found in the sample data set, whose sheets a test
// loads with addSheetFrames; the test makes its world on the renderer once what the world reads at
// its start is loaded.
#include "tests/support/SceneGlTest.h"

#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/particles/ParticleSystem.h"
#include "engine/scene/primitives/PrimitiveNode.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"

#include <memory>

class WorldPictureGlTest : public SceneGlTest {
public:
    // Adds each node at its draw order to the root; a primitive meant for a batch draws on its own
    // buffer with the batch's blend factors; particle systems draw from a batch of their own.
    class RootRenderer : public WorldRenderer {
    public:
        explicit RootRenderer(engine::Node* root) : m_root(root) {}

        void addSprite(engine::Sprite* sprite, int32_t, int32_t z, int32_t, bool) override {
            m_root->addChildWithZ(sprite, z);
        }
        void removeSprite(engine::Sprite* sprite) override { sprite->removeFromParent(); }
        void spriteMoved(engine::Sprite*) override {}
        void reorderSprite(engine::Sprite*, int32_t, int32_t, int32_t) override {}
        void addNode(engine::Node* node, int32_t, int32_t z, int32_t) override {
            m_root->addChildWithZ(node, z);
        }
        void removeNode(engine::Node* node) override { node->removeFromParent(); }
        void moveNode(engine::Node* node, int32_t z, int32_t, int32_t) override {
            m_root->reorderChild(node, z);
        }
        void addGroupedNode(engine::Node* node, int32_t, int32_t z, int32_t, uint32_t source,
                            uint32_t destination) override {
            auto* primitive = static_cast<engine::ui::PrimitiveNode*>(node);
            primitive->createOwnBuffer();
            primitive->setBlendFunc(source, destination);
            m_root->addChildWithZ(node, z);
        }
        void removeGroupedNode(engine::Node* node) override { node->removeFromParent(); }
        engine::ParticleBatchNode* prepareParticleBatch(engine::Texture2D* texture, int32_t, int32_t z,
                                                        uint32_t source, uint32_t destination) override {
            engine::ParticleBatchNode* batch = engine::ParticleBatchNode::create(texture, 500);
            batch->setBlendFunc(engine::BlendFunc{source, destination});
            m_root->addChildWithZ(batch, z);
            return batch;
        }
        void addParticleSystem(engine::ParticleSystem* system, int32_t, int32_t z) override {
            if (auto* batch = system->getBatchNode())
                batch->addChildWithZAndTag(system, z, 0);
        }
        void removeParticleSystem(engine::ParticleSystem* system) override {
            if (auto* batch = system->getBatchNode())
                batch->removeChildWithCleanup(system, true);
        }

    private:
        engine::Node* m_root;
    };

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
        world = std::make_unique<World>(nullptr, renderer.get(), new LevelInfo(levelId));
    }

    engine::Scene* scene = nullptr;
    engine::Node* root = nullptr;
    std::unique_ptr<RootRenderer> renderer;
    std::unique_ptr<World> world;

private:
    engine::Color4B m_background;
};
