#pragma once

#include <cstdint>

namespace engine {
class Node;
class Sprite;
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

    // Nodes that are not sprites: a node drawn on its own, and a coloured primitive that the layer
    // draws in one batch with the other primitives of its layer, draw order and blend factors.
    // Without a render layer (headless) these keep nothing.
    virtual void addNode(engine::Node*, int32_t /*layer*/, int32_t /*z*/, int32_t /*renderTag*/) {}
    virtual void removeNode(engine::Node*) {}
    virtual void moveNode(engine::Node*, int32_t /*z*/, int32_t /*layer*/, int32_t /*renderTag*/) {}
    virtual void addGroupedNode(engine::Node*, int32_t /*layer*/, int32_t /*z*/, int32_t /*renderTag*/,
                                uint32_t /*source*/, uint32_t /*destination*/) {}
    virtual void removeGroupedNode(engine::Node*) {}
    virtual void moveGroupedNode(engine::Node*, int32_t /*layer*/, int32_t /*z*/, int32_t /*renderTag*/,
                                 uint32_t /*source*/, uint32_t /*destination*/) {}
    // A node the layer keeps over the view every frame (a tint of the whole view), added with
    // addNode before.
    virtual void addViewOverlay(engine::Node*) {}
    virtual void removeViewOverlay(engine::Node*) {}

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
