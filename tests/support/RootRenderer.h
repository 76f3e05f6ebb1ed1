/*
 * Maps the world's drawing calls onto one scene graph under a single root node, where z alone
 * decides the order and the other placement arguments are ignored. Sprites, plain nodes and
 * primitives become direct children of the root, while a particle system goes under the batch it
 * already points to. A batch therefore has to be prepared and given to its system before that
 * system is added.
 */
#pragma once

// A world renderer for tests that draw a world's objects without the game's render layer.
#include "engine/scene/node/Node.h"
#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/particles/ParticleSystem.h"
#include "engine/scene/primitives/PrimitiveNode.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/world/core/WorldRenderer.h"

// Adds each node at its draw order to the root; a primitive meant for a batch draws on its own
// buffer with the batch's blend factors; particle systems draw from a batch of their own.
class RootRenderer : public WorldRenderer {
public:
    // The root is borrowed: nothing here retains or releases it, so it must outlive the renderer's
    // use.
    explicit RootRenderer(engine::Node* root) : m_root(root) {}

    void addSprite(engine::Sprite* sprite, int32_t, int32_t z, int32_t, bool) override {
        m_root->addChildWithZ(sprite, z);
    }
    void removeSprite(engine::Sprite* sprite) override { sprite->removeFromParent(); }
    void spriteMoved(engine::Sprite*) override {}
    // A sprite keeps the z it was added with, unlike nodes and primitives, which are reordered
    // under the root.
    void reorderSprite(engine::Sprite*, int32_t, int32_t, int32_t) override {}
    void addNode(engine::Node* node, int32_t, int32_t z, int32_t) override { m_root->addChildWithZ(node, z); }
    void removeNode(engine::Node* node) override { node->removeFromParent(); }
    void moveNode(engine::Node* node, int32_t z, int32_t, int32_t) override { m_root->reorderChild(node, z); }
    void addGroupedNode(engine::Node* node, int32_t, int32_t z, int32_t, uint32_t source,
                        uint32_t destination) override {
        // The cast is unchecked, so a grouped node must be a PrimitiveNode.
        auto* primitive = static_cast<engine::ui::PrimitiveNode*>(node);
        primitive->createOwnBuffer();
        primitive->setBlendFunc(source, destination);
        m_root->addChildWithZ(node, z);
    }
    void updateGroupedNode(engine::Node* node, int32_t, int32_t z, int32_t, bool, uint32_t source,
                           uint32_t destination) override {
        // Reuses the buffer made in addGroupedNode, so only the blend factors and the z change
        // here.
        static_cast<engine::ui::PrimitiveNode*>(node)->setBlendFunc(source, destination);
        m_root->reorderChild(node, z);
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
        // A system without a batch is not drawn, and its removal below is likewise a no-op.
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
