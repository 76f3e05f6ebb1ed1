#pragma once

#include <cstdint>

namespace engine {
class Node;
class ParticleBatchNode;
class ParticleSystem;
class Sprite;
class Texture2D;
}

// What the world needs of the layer its objects draw into: sprite registration and the level's
// colour settings. The game scene's render layer implements it; NullWorldRenderer keeps only the
// settings, so worlds run headless in tests and tools.
class WorldRenderer {
public:
    virtual ~WorldRenderer() = default;

    virtual void addSprite(engine::Sprite* sprite, int32_t layer, int32_t z, int32_t renderTag) = 0;
    virtual void removeSprite(engine::Sprite* sprite) = 0;
    virtual void spriteMoved(engine::Sprite* sprite) = 0;
    virtual void reorderSprite(engine::Sprite* sprite, int32_t z, int32_t layer, int32_t renderTag) = 0;

    // Plain nodes, each drawn on its own in its layer at its draw order (render tag -1 for none).
    virtual void addNode(engine::Node*, int32_t /*layer*/, int32_t /*z*/, int32_t /*renderTag*/) {}
    virtual void removeNode(engine::Node*) {}
    // A registered node moved, turned or changed size.
    virtual void nodeMoved(engine::Node*) {}
    // Primitive nodes drawn together in one batch per layer and blend function.
    virtual void addGroupedNode(engine::Node*, int32_t /*layer*/, int32_t /*z*/, int32_t /*renderTag*/,
                                uint32_t /*sourceBlend*/, uint32_t /*destinationBlend*/) {}
    virtual void removeGroupedNode(engine::Node*) {}
    // The particle batch of the texture, layer, draw order and blend function, made on first use;
    // null when none can be made (then the effect has no system).
    virtual engine::ParticleBatchNode* particleBatchFor(engine::Texture2D*, int32_t /*layer*/, int32_t /*z*/,
                                                        uint32_t /*sourceBlend*/, uint32_t /*destinationBlend*/) {
        return nullptr;
    }
    virtual void addParticleSystem(engine::ParticleSystem*, int32_t /*layer*/, int32_t /*z*/) {}
    virtual void removeParticleSystem(engine::ParticleSystem*) {}

    float bloomAmount = 0.3f;
    float brightness = 1.0f;
    float contrast = 0.0f;
    float bloomExponent = 6.3f;
    float maxColor = 3.0f;
};

class NullWorldRenderer : public WorldRenderer {
public:
    void addSprite(engine::Sprite*, int32_t, int32_t, int32_t) override {}
    void removeSprite(engine::Sprite*) override {}
    void spriteMoved(engine::Sprite*) override {}
    void reorderSprite(engine::Sprite*, int32_t, int32_t, int32_t) override {}
};
