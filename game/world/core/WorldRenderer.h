#pragma once

#include <cstdint>

namespace engine {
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
