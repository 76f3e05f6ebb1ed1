#pragma once

#include <cstdint>
#include <utility>

namespace engine {
class Node;
class ParticleBatchNode;
class ParticleSystem;
class Sprite;
class Texture2D;
} // namespace engine

// What the world and its objects need of the layer they draw into: they never add their display
// nodes to the scene graph themselves but hand them over here with a world-layer id and a depth,
// and the layer batches them and draws only what the camera sees. It also keeps the level's colour
// settings. The game scene's render layer implements it; NullWorldRenderer keeps only the settings,
// so worlds run headless in tests and tools.
class WorldRenderer {
public:
    virtual ~WorldRenderer() = default;

    // Sprites, batched per world layer and texture. renderTag is the order inside the batch
    // (-999: the order is z); useHdrShader allows the premultiplied-alpha bloom shader.
    virtual void addSprite(engine::Sprite* sprite, int32_t layer, int32_t z, int32_t renderTag,
                           bool useHdrShader) = 0;
    virtual void removeSprite(engine::Sprite* sprite) = 0;
    // The sprite moved or changed: its bounds are refreshed at the next camera sync.
    virtual void spriteMoved(engine::Sprite* sprite) = 0;
    // Note that z comes before the layer id.
    virtual void reorderSprite(engine::Sprite* sprite, int32_t z, int32_t layer, int32_t renderTag) = 0;

    // Plain nodes, drawn by themselves and culled one by one; attached at z + zOffset (z when
    // zOffset < 0) while they are in view.
    virtual void addNode(engine::Node* /*node*/, int32_t /*layer*/, int32_t /*z*/, int32_t /*zOffset*/) {}
    virtual void removeNode(engine::Node* /*node*/) {}
    virtual void moveNode(engine::Node* /*node*/, int32_t /*z*/, int32_t /*layer*/, int32_t /*zOffset*/) {}

    // Coloured primitives, sharing one batch per blend pair and depth.
    virtual void addGroupedNode(engine::Node* /*node*/, int32_t /*layer*/, int32_t /*z*/, int32_t /*zOffset*/,
                                uint32_t /*blendSource*/, uint32_t /*blendDestination*/) {}
    virtual void updateGroupedNode(engine::Node* /*node*/, int32_t /*layer*/, int32_t /*z*/,
                                   int32_t /*zOffset*/, bool /*forceReadd*/, uint32_t /*blendSource*/,
                                   uint32_t /*blendDestination*/) {}
    virtual void removeGroupedNode(engine::Node* /*node*/) {}

    // Particle systems: the batch of the texture, blend pair and band (clamp(z, 0, 2)) is prepared
    // first, then the system is added with the same z.
    virtual engine::ParticleBatchNode* prepareParticleBatch(engine::Texture2D* /*texture*/, int32_t /*layer*/,
                                                            int32_t /*z*/, uint32_t /*blendSource*/,
                                                            uint32_t /*blendDestination*/) {
        return nullptr;
    }
    virtual void addParticleSystem(engine::ParticleSystem* /*system*/, int32_t /*layer*/, int32_t /*z*/) {}
    virtual void removeParticleSystem(engine::ParticleSystem* /*system*/) {}

    // A registered node changed position, size, rotation or content: its bounds are refreshed at
    // the next camera sync. Without this call the node is culled by its old bounds.
    virtual void unregisterNode(engine::Node* /*node*/) {}

    // The node of a world layer: id, drawing order among the world's layers and parallax ratio.
    // Adding an id that exists replaces that layer (its nodes go with the old one).
    virtual void addLayer(int32_t /*layerId*/, int32_t /*z*/, float /*ratioX*/, float /*ratioY*/) {}
    virtual void removeLayer(int32_t /*layerId*/) {}

    // A point of a world layer (points) in world space, through the layer node's transform; the
    // point itself while the layers do not move.
    virtual std::pair<float, float> layerPointToWorld(int32_t /*layerId*/, float x, float y) const {
        return {x, y};
    }
    // The node that draws a world layer, null while the layer has none.
    virtual engine::Node* worldLayerNode(int32_t /*layerId*/) const { return nullptr; }

    // Nodes placed every frame at the camera position times their world layer's parallax ratio.
    virtual void anchorToCamera(engine::Node* /*node*/) {}
    virtual void releaseFromCamera(engine::Node* /*node*/) {}

    // The world's fade: level 255 shows the world as it is, lower levels darken it towards black.
    virtual void setFadeAlpha(int32_t /*level*/) {}
    // The grey-out of a death: enterDeathEffect switches the world's drawing to the grey shading at
    // strength 0, setDeathStrength sets how grey it is (0 the colours as they are, 1 grey only), and
    // leaveDeathEffect returns to plain drawing (nothing when the grey shading is not on).
    virtual void enterDeathEffect() {}
    virtual void setDeathStrength(float /*strength*/) {}
    virtual void leaveDeathEffect() {}

    // The level's bloom settings back at their defaults (a new level starts with them).
    void resetBloomSettings() {
        bloomAmount = 0.3f;
        brightness = 1.0f;
        contrast = 0.0f;
        bloomExponent = 6.3f;
        maxColor = 3.0f;
    }

    float bloomAmount = 0.3f;
    float brightness = 1.0f;
    float contrast = 0.0f;
    float bloomExponent = 6.3f;
    float maxColor = 3.0f;
};

class NullWorldRenderer : public WorldRenderer {
public:
    void addSprite(engine::Sprite*, int32_t, int32_t, int32_t, bool) override {}
    void removeSprite(engine::Sprite*) override {}
    void spriteMoved(engine::Sprite*) override {}
    void reorderSprite(engine::Sprite*, int32_t, int32_t, int32_t) override {}
    void addNode(engine::Node*, int32_t, int32_t, int32_t) override {}
    void removeNode(engine::Node*) override {}
    void moveNode(engine::Node*, int32_t, int32_t, int32_t) override {}
    void addGroupedNode(engine::Node*, int32_t, int32_t, int32_t, uint32_t, uint32_t) override {}
    void updateGroupedNode(engine::Node*, int32_t, int32_t, int32_t, bool, uint32_t, uint32_t) override {}
    void removeGroupedNode(engine::Node*) override {}
    engine::ParticleBatchNode* prepareParticleBatch(engine::Texture2D*, int32_t, int32_t, uint32_t,
                                                    uint32_t) override {
        return nullptr;
    }
    void addParticleSystem(engine::ParticleSystem*, int32_t, int32_t) override {}
    void removeParticleSystem(engine::ParticleSystem*) override {}
    void unregisterNode(engine::Node*) override {}
    void anchorToCamera(engine::Node*) override {}
    void releaseFromCamera(engine::Node*) override {}
};
