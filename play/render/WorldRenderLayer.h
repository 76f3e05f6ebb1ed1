#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "game/world/core/WorldRenderer.h"
#include "play/render/RenderContainers.h"
#include "play/render/WorldRenderState.h"
#include "services/layout/ScreenLayout.h"
#include "services/layout/WorldRenderControl.h"

#include <box2d/b2_dynamic_tree.h>

#include <array>
#include <compare>
#include <cstdint>
#include <memory_resource>

namespace engine {
class ParticleBatchNode;
class SpriteBatchNode;
class Texture2D;
namespace ui {
class PrimitiveBatchNode;
class RectanglePrimitive;
} // namespace ui
} // namespace engine

struct WorldLayerEntry;

// Two GL blend factors, ordered by source, then destination.
struct BlendPair {
    uint32_t source = 0;
    uint32_t destination = 0;
    friend auto operator<=>(const BlendPair&, const BlendPair&) = default;
};

// One culling record per sprite batch, particle batch, primitive group or plain node: the node is a
// child of its world layer's node only while these bounds overlap the view.
struct CullRecord {
    engine::Node* node = nullptr; // not owned
    WorldLayerEntry* entry = nullptr;
    int32_t z = 0; // the z-order the node is attached with
    Bounds bounds;
    int32_t proxy = -1;
};

struct ByProxy {
    bool operator()(const CullRecord* a, const CullRecord* b) const { return a->proxy < b->proxy; }
};

// The one, or three, sprite batches of a texture in a world layer, in band order.
struct TextureBands {
    std::array<engine::SpriteBatchNode*, 3> batches{};
    int32_t count = 0;
};

struct WorldLayerEntry {
    explicit WorldLayerEntry(std::pmr::memory_resource* pool)
        : textureBatches(pool), particleBatches(pool), primitiveGroups(pool), blendGroupIndex(pool) {}

    engine::Node* layerNode = nullptr; // owned; child of the parallax node
    world_render::Map<engine::Texture2D*, TextureBands> textureBatches;
    world_render::Map<engine::Texture2D*,
                      world_render::Map<BlendPair, std::array<engine::ParticleBatchNode*, 3>>>
        particleBatches;
    world_render::Map<BlendPair, world_render::Map<int32_t, engine::ui::PrimitiveBatchNode*>> primitiveGroups;
    world_render::Map<BlendPair, int32_t> blendGroupIndex;
    engine::Point parallaxRatio;
    int32_t batchCapacity = 29;
    int32_t layerId = 0;
};

// The layer through which every visual of a running world reaches the screen. Objects hand their
// display nodes over with a world-layer id and a depth; the layer batches sprites per texture,
// primitives per blend pair and particles per texture and blend pair, keeps a culling record per
// batch, group or plain node in a dynamic AABB tree and attaches a record's node to its world
// layer only while it is in view. Each world layer sits under the render state's parallax node with
// its parallax ratio; the camera is followed by syncWithCamera, once per frame after the world's
// update, and world layer 0 has black letterbox bars above and below it.
class WorldRenderLayer : public engine::Layer, public WorldRenderer, public WorldRenderControl {
public:
    // Creates the render state when none exists; null (and no render state) when the layer cannot
    // be initialised.
    static WorldRenderLayer* create();
    ~WorldRenderLayer() override;

    bool init() override;
    void visit() override;

    // World layers.
    void addLayer(int32_t layerId, int32_t z, const engine::Point& parallaxRatio);
    void addLayer(int32_t layerId, int32_t z, float ratioX, float ratioY) override {
        addLayer(layerId, z, engine::Point(ratioX, ratioY));
    }
    void removeLayer(int32_t layerId) override;
    void clearLayers();
    engine::Point layerPointToWorld(const engine::Point& point, int32_t layerId);

    // WorldRenderer
    void addSprite(engine::Sprite* sprite, int32_t layerId, int32_t z, int32_t order,
                   bool useHdrShader) override;
    void removeSprite(engine::Sprite* sprite) override;
    void spriteMoved(engine::Sprite* sprite) override;
    void reorderSprite(engine::Sprite* sprite, int32_t z, int32_t layerId, int32_t order) override;
    void addNode(engine::Node* node, int32_t layerId, int32_t z, int32_t zOffset) override;
    void removeNode(engine::Node* node) override;
    void moveNode(engine::Node* node, int32_t z, int32_t layerId, int32_t zOffset) override;
    void addGroupedNode(engine::Node* node, int32_t layerId, int32_t z, int32_t zOffset, uint32_t blendSource,
                        uint32_t blendDestination) override;
    void updateGroupedNode(engine::Node* node, int32_t layerId, int32_t z, int32_t zOffset, bool forceReadd,
                           uint32_t blendSource, uint32_t blendDestination) override;
    void removeGroupedNode(engine::Node* node) override;
    engine::ParticleBatchNode* prepareParticleBatch(engine::Texture2D* texture, int32_t layerId, int32_t z,
                                                    uint32_t blendSource, uint32_t blendDestination) override;
    void addParticleSystem(engine::ParticleSystem* system, int32_t layerId, int32_t z) override;
    void removeParticleSystem(engine::ParticleSystem* system) override;
    void unregisterNode(engine::Node* node) override;
    // Through the layer node's transform (the parallax and the camera); the point itself for a
    // layer that has no node.
    std::pair<float, float> layerPointToWorld(int32_t layerId, float x, float y) const override;
    engine::Node* worldLayerNode(int32_t layerId) const override;
    void anchorToCamera(engine::Node* node) override { cameraAnchoredNodes.insert(node); }
    void releaseFromCamera(engine::Node* node) override { cameraAnchoredNodes.erase(node); }

    // Follows the camera: places the world node and the bars and anchored nodes, updates what is
    // visible and ticks the frame-rate counter.
    void syncWithCamera(const WorldCamera& camera);

    // Effects.
    void setLightTintPreset(int32_t index);
    void setLightTintStrength(float strength) override;
    void enterDeathEffect() override;
    void setDeathStrength(float strength) override;
    void leaveDeathEffect() override;
    void setFadeAlpha(int32_t level) override;

    // WorldRenderControl
    bool lightTintActive() const override;
    float renderScaleFactor(int32_t index) const override;
    void setRenderScaleFactor(int32_t index, float factor) override;
    // The bounds last computed for a registered node (an empty, inverted box for any other).
    void childBounds(engine::Node* child, float& minX, float& minY, float& maxX, float& maxY) override;

    // Counts for tests and benchmarks.
    int32_t proxyCount() const { return static_cast<int32_t>(proxyRecords.size()); }
    int32_t visibleCount() const { return static_cast<int32_t>(visibleRecords.size()); }
    bool isRegistered(engine::Node* node) const { return nodeProxies.count(node) != 0; }
    const WorldLayerEntry* layerEntry(int32_t layerId) const;
    engine::ui::RectanglePrimitive* barTop() const { return topBar; }
    engine::ui::RectanglePrimitive* barBottom() const { return bottomBar; }

    std::pmr::unsynchronized_pool_resource pool;
    world_render::Set<engine::Node*> cameraAnchoredNodes{&pool};
    float tintStrength = 0.0f;
    // Attaches and detaches made by the visibility updates so far.
    int64_t attachCount = 0;
    int64_t detachCount = 0;

private:
    friend class VisibilityQueryCallback;

    WorldLayerEntry* entryFor(int32_t layerId);
    CullRecord* makeRecord(engine::Node* node, WorldLayerEntry* entry, int32_t z, const Bounds& bounds);
    void schedule(engine::Node* node, int32_t proxy);
    void forgetMember(engine::Node* node, int32_t* proxy);
    void dropRecord(int32_t proxy);
    void dropRecordsOf(WorldLayerEntry* entry);
    void tearDown(WorldLayerEntry& entry);
    // Keeps the size a texture's batches reached in a world layer, for the batches of the layer's next
    // build (an undo or a reload brings back much the same sprites): they are made at that size
    // rather than grown to it a third at a time.
    void keepBatchSizes(const WorldLayerEntry& entry, engine::Texture2D* texture, const TextureBands& bands);
    void updateVisibility();
    void drawWorld();

    world_render::Map<int32_t, WorldLayerEntry*> worldLayers{&pool};
    engine::ui::RectanglePrimitive* topBar = nullptr;
    engine::ui::RectanglePrimitive* bottomBar = nullptr;
    b2DynamicTree cullTree;
    world_render::Set<CullRecord*, ByProxy> visibleRecords{&pool};
    world_render::Map<engine::Node*, int32_t> nodeProxies{&pool};
    world_render::Set<int32_t> dirtyProxies{&pool};
    world_render::Set<engine::Node*> movedNodes{&pool};
    world_render::Map<engine::Node*, Bounds> nodeBoundsCache{&pool};
    world_render::Map<int32_t, CullRecord> proxyRecords{&pool};
    world_render::Vector<CullRecord*> collected{&pool};
    // The kept sizes, by world layer, texture and band; taken when the batches are made again.
    struct BatchSizeKey {
        int32_t layerId = 0;
        engine::Texture2D* texture = nullptr;
        int32_t band = 0;
        auto operator<=>(const BatchSizeKey&) const = default;
    };
    world_render::Map<BatchSizeKey, uint32_t> keptBatchSizes{&pool};
};
