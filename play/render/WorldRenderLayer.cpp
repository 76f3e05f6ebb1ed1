/*
 * Decides which of the world's nodes hang in the scene graph. A batch or plain node has a record
 * with a box in a culling tree, and is attached to its layer's node while that box meets the
 * camera's view; the members of a batch share the batch's proxy. Additions and movements merely
 * mark nodes and proxies, and syncWithCamera, after placing the world, has updateVisibility
 * measure them, update the tree and attach or detach. The world node, programs and screen texture
 * live in a global state, which must exist before a layer is initialised.
 */
#include "play/render/WorldRenderLayer.h"

#include "engine/core/containers/Array.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/ParallaxNode.h"
#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/particles/ParticleSystem.h"
#include "engine/scene/primitives/PrimitiveBatchNode.h"
#include "engine/scene/primitives/RectanglePrimitive.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteBatchNode.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/TextureAtlas.h"
#include "play/render/RenderGeometry.h"
#include "services/framerate/FrameRateCounter.h"
#include "services/start/StartState.h"

#include <algorithm>

using engine::Node;
using engine::ParticleBatchNode;
using engine::Point;
using engine::SpriteBatchNode;
using engine::Texture2D;
using engine::ui::PrimitiveBatchNode;
using engine::ui::RectanglePrimitive;

namespace {

constexpr float kFar = 1.0e7f;
constexpr int32_t kBarDepth = 99999;
constexpr int32_t kParticleBatchCapacity = 500;

// Inverted on purpose, with the minimum above the maximum: treeBox recognises such a box as empty.
const Bounds kEmptyBounds{kFar, kFar, -kFar, -kFar};

engine::Size designSize() {
    return engine::Director::instance()->getWindowSize();
}

// A box that overlaps nothing (an empty batch) goes into the tree as a point far outside any view,
// so the tree only ever holds valid boxes.
b2AABB treeBox(const Bounds& bounds) {
    b2AABB box;
    if (bounds.minX > bounds.maxX || bounds.minY > bounds.maxY) {
        box.lowerBound.Set(kFar, kFar);
        box.upperBound.Set(kFar, kFar);
        return box;
    }
    box.lowerBound.Set(bounds.minX, bounds.minY);
    box.upperBound.Set(bounds.maxX, bounds.maxY);
    return box;
}

// Batches draw their members themselves; a bitmap-font label is a sprite batch that is culled as a
// whole, like any plain node.
bool isBatch(Node* node) {
    if (!node || dynamic_cast<engine::LabelBMFont*>(node))
        return false;
    return dynamic_cast<SpriteBatchNode*>(node) || dynamic_cast<ParticleBatchNode*>(node) ||
           dynamic_cast<PrimitiveBatchNode*>(node);
}

// A negative offset means there is none: z 10 with -1 stays 10, and with 4 becomes 14.
int32_t attachDepth(int32_t z, int32_t zOffset) {
    return zOffset >= 0 ? z + zOffset : z;
}

} // namespace

// Collects every record whose box overlaps the view, once, in the order the tree reports them.
class VisibilityQueryCallback {
public:
    VisibilityQueryCallback(world_render::Map<int32_t, CullRecord>& records,
                            world_render::Vector<CullRecord*>& found)
        : m_records(records), m_found(found) {}
    bool QueryCallback(int32 proxy) {
        auto record = m_records.find(proxy);
        if (record != m_records.end())
            m_found.push_back(&record->second);
        // Returning true lets the tree go on with the query; false would end it at the first hit.
        return true;
    }

private:
    world_render::Map<int32_t, CullRecord>& m_records;
    world_render::Vector<CullRecord*>& m_found;
};

// The shared state is made first because init uses it unchecked. The layer returned is
// autoreleased, so the caller has to retain it or give it a parent to keep it.
WorldRenderLayer* WorldRenderLayer::create() {
    if (!g_worldRenderState)
        g_worldRenderState = new WorldRenderState();
    auto* layer = new WorldRenderLayer();
    if (!layer->init()) {
        delete layer;
        destroyWorldRenderState();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool WorldRenderLayer::init() {
    if (!Layer::init())
        return false;
    topBar = nullptr;
    bottomBar = nullptr;
    WorldRenderState& state = *g_worldRenderState;
    // A further layer finds the world node already there and uses the same one.
    if (!state.worldNode) {
        state.worldNode = Node::create();
        state.worldNode->retain();
        // The parallax node is not retained: the world node owns it as its child. That is why the
        // destructor just clears this pointer when it releases the world node.
        state.parallaxNode = engine::ParallaxNode::create();
        state.parallaxNode->setScale(1.0f);
        state.worldNode->addChild(state.parallaxNode);
    }
    tintStrength = 0.0f;
    resetBloomSettings();
    loadGameShaders();
    return true;
}

// The shared nodes and programs are released first and the layers after them. This works because
// each entry holds its own reference to its layer node and batches, so they outlive the world node
// until clearLayers takes them apart.
WorldRenderLayer::~WorldRenderLayer() {
    if (WorldRenderState* state = g_worldRenderState) {
        state->parallaxNode = nullptr;
        engine::releaseSlot(state->worldNode);
        engine::releaseSlot(state->screenTexture);
        state->releaseGameShaders();
    }
    clearLayers();
    destroyWorldRenderState();
    g_avatarSheetsLoaded = false;
}

const WorldLayerEntry* WorldRenderLayer::layerEntry(int32_t layerId) const {
    auto found = worldLayers.find(layerId);
    return found == worldLayers.end() ? nullptr : found->second;
}

engine::Node* WorldRenderLayer::worldLayerNode(int32_t layerId) const {
    const WorldLayerEntry* entry = layerEntry(layerId);
    return entry ? entry->layerNode : nullptr;
}

std::pair<float, float> WorldRenderLayer::layerPointToWorld(int32_t layerId, float x, float y) const {
    const WorldLayerEntry* entry = layerEntry(layerId);
    // An unknown layer gives the coordinates back unchanged, as the Point overload does too.
    if (!entry || !entry->layerNode) {
        return {x, y};
    }
    const engine::Point point = entry->layerNode->convertToWorldSpace(engine::Point(x, y));
    return {point.x, point.y};
}

// The writable counterpart of layerEntry, with the same null for an unknown id.
WorldLayerEntry* WorldRenderLayer::entryFor(int32_t layerId) {
    auto found = worldLayers.find(layerId);
    return found == worldLayers.end() ? nullptr : found->second;
}

// ---- world layers ----

void WorldRenderLayer::addLayer(int32_t layerId, int32_t z, const Point& parallaxRatio) {
    if (worldLayers.count(layerId))
        removeLayer(layerId); // an id is one layer: the old one goes with its records
    const engine::Size design = designSize();
    // The entry's containers draw on this layer's pool, so entries must be deleted while the pool
    // still exists.
    auto* entry = new WorldLayerEntry(&pool);
    entry->parallaxRatio = parallaxRatio;
    // The first capacity of the layer's sprite batches, and also the size above which
    // keepBatchSizes remembers a batch.
    entry->batchCapacity = layerId == 0 ? 200 : 29;
    entry->layerId = layerId;
    entry->layerNode = Node::create();
    entry->layerNode->retain();
    entry->layerNode->setAnchorPoint(Point(0.0f, 0.0f));
    // Entered before the bars are made, because addGroupedNode finds the layer through this map
    // and would ignore them otherwise.
    worldLayers[layerId] = entry;
    engine::ParallaxNode* parallax = g_worldRenderState->parallaxNode;
    // The offset is half of what the design height has over 640: a height of 768 lifts the layer
    // by 64.
    if (parallax)
        parallax->addChildWithRatio(entry->layerNode, z, parallaxRatio,
                                    Point(0.0f, (design.height - 640.0f) * 0.5f));
    if (layerId != 0)
        return;
    if (parallax)
        parallax->resetLastPosition();
    const engine::Color4B black{0, 0, 0, 255};
    topBar = RectanglePrimitive::create(black, design.width, 512.0f);
    topBar->retain();
    // Makes the anchor set next count in the placing. The top bar stands on its lower edge and the
    // bottom bar hangs from its upper edge, so both reach away from the picture.
    topBar->setIgnoreAnchorForPosition(false);
    topBar->setAnchorPoint(Point(0.0f, 0.0f));
    // The same height as letterboxBarPlaces gives without its shift; syncWithCamera places both
    // bars again with the camera.
    topBar->setPosition(
        Point(0.0f, design.height - extraDesignHeight * 0.5f - (design.height - 640.0f) * 0.5f));
    bottomBar = RectanglePrimitive::create(black, design.width, 512.0f);
    bottomBar->retain();
    bottomBar->setIgnoreAnchorForPosition(false);
    bottomBar->setAnchorPoint(Point(0.0f, 1.0f));
    bottomBar->setPosition(Point(0.0f, 0.0f));
    addGroupedNode(topBar, 0, kBarDepth, -1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    addGroupedNode(bottomBar, 0, kBarDepth, -1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void WorldRenderLayer::removeLayer(int32_t layerId) {
    auto found = worldLayers.find(layerId);
    if (found == worldLayers.end())
        return;
    // The bars leave first, while their group and its record still exist, so that
    // removeGroupedNode can do its usual bookkeeping.
    if (layerId == 0) {
        for (RectanglePrimitive** bar : {&topBar, &bottomBar}) {
            if (*bar) {
                removeGroupedNode(*bar);
                engine::releaseSlot(*bar);
            }
        }
        cameraAnchoredNodes.clear();
    }
    WorldLayerEntry* entry = found->second;
    // Nodes still registered on the layer would keep records that point into the entry: they go
    // with it, so that no later visibility update reaches the freed entry through them.
    dropRecordsOf(entry);
    tearDown(*entry);
    delete entry;
    worldLayers.erase(found);
}

// Members share a proxy, so the node entries of every dropped proxy are removed before the proxies
// themselves. The tree hands freed proxy numbers out again, and an entry left behind would later
// lead to another node's record.
void WorldRenderLayer::dropRecordsOf(WorldLayerEntry* entry) {
    world_render::Set<int32_t> dropped{&pool};
    for (auto& [proxy, record] : proxyRecords)
        if (record.entry == entry)
            dropped.insert(proxy);
    if (dropped.empty())
        return;
    for (auto it = nodeProxies.begin(); it != nodeProxies.end();) {
        if (dropped.count(it->second)) {
            movedNodes.erase(it->first);
            nodeBoundsCache.erase(it->first);
            it = nodeProxies.erase(it);
        } else {
            ++it;
        }
    }
    for (int32_t proxy : dropped)
        dropRecord(proxy);
}

// Removes the record alone: taking the node out of nodeProxies and out of the scene is left to the
// callers.
void WorldRenderLayer::dropRecord(int32_t proxy) {
    auto found = proxyRecords.find(proxy);
    if (found == proxyRecords.end())
        return;
    // The visible set points into proxyRecords, so it has to let go before the record is erased.
    visibleRecords.erase(&found->second);
    cullTree.DestroyProxy(proxy);
    dirtyProxies.erase(proxy);
    proxyRecords.erase(found);
}

// Remembers how far the batches' atlases have grown, by layer, texture and band. If a batch that
// started at 29 has reached 116, addSprite creates its successor with 116 and spares it the same
// steps of growth.
void WorldRenderLayer::keepBatchSizes(const WorldLayerEntry& entry, Texture2D* texture,
                                      const TextureBands& bands) {
    for (int32_t band = 0; band < bands.count; ++band) {
        // The atlas never shrinks: its capacity is the most the batch held (or its first size).
        const engine::TextureAtlas* atlas = bands.batches[band]->getTextureAtlas();
        const uint32_t size = atlas ? atlas->getCapacity() : 0;
        if (size > static_cast<uint32_t>(entry.batchCapacity))
            keptBatchSizes[BatchSizeKey{entry.layerId, texture, band}] = size;
    }
}

// Takes the layer's scene objects apart but leaves the culling records, which the callers drop:
// removeLayer before this call, clearLayers after it.
void WorldRenderLayer::tearDown(WorldLayerEntry& entry) {
    for (auto& [texture, bands] : entry.textureBatches) {
        keepBatchSizes(entry, texture, bands);
        for (int32_t band = 0; band < bands.count; ++band) {
            SpriteBatchNode* batch = bands.batches[band];
            batch->removeAllChildrenWithCleanup(true);
            batch->removeFromParentWithCleanup(true);
            batch->release();
        }
    }
    for (auto& [texture, pairs] : entry.particleBatches) {
        for (auto& [pair, slots] : pairs) {
            for (ParticleBatchNode*& batch : slots) {
                if (!batch)
                    continue;
                // The systems are told to forget their batch before they leave it, since a system
                // can outlive it. The cast relies on particle batches holding nothing but particle
                // systems.
                if (engine::Array* children = batch->getChildren())
                    for (engine::Object* child : *children)
                        static_cast<engine::ParticleSystem*>(child)->setBatchNode(nullptr);
                batch->removeAllChildrenWithCleanup(true);
                batch->removeFromParentWithCleanup(true);
                engine::releaseSlot(batch);
            }
        }
    }
    // Plain nodes in view hang directly on the layer node and are detached here.
    entry.layerNode->removeAllChildrenWithCleanup(true);
    entry.layerNode->removeFromParentWithCleanup(true);
    engine::releaseSlot(entry.layerNode);
    for (auto& [pair, depths] : entry.primitiveGroups) {
        for (auto& [depth, group] : depths) {
            group->removeAllChildrenWithCleanup(true);
            group->removeFromParentWithCleanup(true);
            group->release();
        }
    }
    entry.textureBatches.clear();
    entry.particleBatches.clear();
    entry.primitiveGroups.clear();
    entry.blendGroupIndex.clear();
}

// All records go, so they are cleared in one sweep after the teardown, without the search by layer
// that dropRecordsOf makes.
void WorldRenderLayer::clearLayers() {
    for (auto& [id, entry] : worldLayers) {
        tearDown(*entry);
        delete entry;
    }
    worldLayers.clear();
    // Cleared after the loop, because tearDown fills it while taking the batches apart.
    keptBatchSizes.clear();
    for (auto& [proxy, record] : proxyRecords)
        cullTree.DestroyProxy(proxy);
    proxyRecords.clear();
    dirtyProxies.clear();
    movedNodes.clear();
    nodeBoundsCache.clear();
    nodeProxies.clear();
    visibleRecords.clear();
    // These are the references addLayer took; the group that drew the bars has already been torn
    // down.
    engine::releaseSlot(topBar);
    engine::releaseSlot(bottomBar);
    cameraAnchoredNodes.clear();
}

Point WorldRenderLayer::layerPointToWorld(const Point& point, int32_t layerId) {
    WorldLayerEntry* entry = entryFor(layerId);
    return entry ? entry->layerNode->convertToWorldSpace(point) : point;
}

// ---- records ----

CullRecord* WorldRenderLayer::makeRecord(Node* node, WorldLayerEntry* entry, int32_t z,
                                         const Bounds& bounds) {
    // The tree stores no user data: the proxy number is the key by which the query finds the
    // record. The address returned stays valid until the record is erased, because map nodes do
    // not move, and visibleRecords and collected rely on that.
    const int32_t proxy = cullTree.CreateProxy(treeBox(bounds), nullptr);
    CullRecord& stored =
        proxyRecords.insert_or_assign(proxy, CullRecord{node, entry, z, bounds, proxy}).first->second;
    nodeProxies[node] = proxy;
    return &stored;
}

// Marks two things for the next updateVisibility: the node to measure and the proxy whose box must
// be rebuilt. For a sprite the proxy is its batch's. Both are sets, so several moves within a
// frame cost one measurement.
void WorldRenderLayer::schedule(Node* node, int32_t proxy) {
    dirtyProxies.insert(proxy);
    movedNodes.insert(node);
}

// Marks a registered node for a fresh measurement and keeps its registration. syncWithCamera calls
// this for the bars and the camera-anchored nodes after placing them.
void WorldRenderLayer::unregisterNode(Node* node) {
    auto found = nodeProxies.find(node);
    if (found == nodeProxies.end())
        return; // not registered: nothing to refresh
    schedule(node, found->second);
}

// The sprite shares its batch's proxy, so the batch's box is rebuilt as well.
void WorldRenderLayer::spriteMoved(engine::Sprite* sprite) {
    unregisterNode(sprite);
}

// Takes a member out of the bookkeeping; *proxy is its container's proxy, -1 when it had none.
void WorldRenderLayer::forgetMember(Node* node, int32_t* proxy) {
    *proxy = -1;
    auto found = nodeProxies.find(node);
    if (found != nodeProxies.end()) {
        *proxy = found->second;
        nodeProxies.erase(found);
        // The container's box may shrink without this member, so it is marked for rebuilding
        // although the member itself is gone.
        dirtyProxies.insert(*proxy);
    }
    // updateVisibility calls methods on the nodes in this set, so a node that may be freed must
    // not stay in it.
    movedNodes.erase(node);
    nodeBoundsCache.erase(node);
}

// ---- sprites ----

void WorldRenderLayer::addSprite(engine::Sprite* sprite, int32_t layerId, int32_t z, int32_t order,
                                 bool useHdrShader) {
    WorldLayerEntry* entry = entryFor(layerId);
    Texture2D* texture = sprite ? sprite->getTexture() : nullptr;
    if (!entry || !texture)
        return;
    auto bandsAt = entry->textureBatches.find(texture);
    // The first sprite of a texture in this layer creates the batches of all its bands. Band
    // count, blending and program are settled here and stay as they are until the last of these
    // sprites is removed.
    if (bandsAt == entry->textureBatches.end()) {
        TextureBands bands;
        bands.count = world_render::bandCountForSheets(g_worldRenderState->sheetCount(layerId));
        const SheetRecord* sheet = g_worldRenderState->sheetFor(texture, layerId);
        // Without a sheet record the blending is that of premultiplied alpha, and the depth is
        // that of the first sprite.
        const BlendPair pair = sheet ? BlendPair{static_cast<uint32_t>(sheet->blendSource),
                                                 static_cast<uint32_t>(sheet->blendDestination)}
                                     : BlendPair{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        const int32_t sheetZ = sheet ? sheet->z : z;
        for (int32_t band = 0; band < bands.count; ++band) {
            uint32_t capacity = static_cast<uint32_t>(entry->batchCapacity);
            auto kept = keptBatchSizes.find(BatchSizeKey{layerId, texture, band});
            // A remembered size is used once: keepBatchSizes stores it again when the batch goes.
            if (kept != keptBatchSizes.end()) {
                capacity = kept->second;
                keptBatchSizes.erase(kept);
            }
            SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, capacity);
            batch->retain();
            batch->setBlendFunc(engine::BlendFunc{pair.source, pair.destination});
            if (useHdrShader && bloomEnabled == 1 && pair == BlendPair{GL_ONE, GL_ONE_MINUS_SRC_ALPHA})
                batch->setShaderProgram(
                    engine::ShaderCache::instance()->findProgram("ShaderHDRAdjustPreMul"));
            // The batch gets a record but no parent yet; updateVisibility attaches it when its box
            // comes into view.
            makeRecord(batch, entry, world_render::batchDepth(sheetZ, band), nodeBounds(batch, true));
            bands.batches[band] = batch;
        }
        bandsAt = entry->textureBatches.emplace(texture, bands).first;
    }
    const TextureBands& bands = bandsAt->second;
    // With three bands, a sprite of z 1 and order 7 goes to batch 1 with order 7; with a single
    // batch it gets order 10007.
    SpriteBatchNode* batch = bands.batches[world_render::bandForDepth(z, bands.count)];
    batch->addChildWithZ(sprite, world_render::spriteOrder(z, order, bands.count));
    const int32_t proxy = nodeProxies[batch];
    nodeProxies[sprite] = proxy;
    schedule(sprite, proxy);
}

void WorldRenderLayer::removeSprite(engine::Sprite* sprite) {
    if (!sprite)
        return;
    // Parent and texture are read before the removal, which clears the parent and may drop the
    // last reference. After it the sprite's pointer serves as a key and nothing more.
    auto* batch = dynamic_cast<SpriteBatchNode*>(sprite->getParent());
    Texture2D* texture = sprite->getTexture();
    sprite->removeFromParentWithCleanup(true);
    int32_t proxy = -1;
    forgetMember(sprite, &proxy);
    if (!batch || batch->getChildCount() > 0 || proxy < 0)
        return;
    auto recordAt = proxyRecords.find(proxy);
    if (recordAt == proxyRecords.end())
        return;
    CullRecord& record = recordAt->second;
    // The emptied batch leaves the scene at once but keeps its record, so a later sprite in this
    // band lets updateVisibility attach it again.
    visibleRecords.erase(&record);
    batch->removeFromParentWithCleanup(true);
    WorldLayerEntry* entry = record.entry;
    auto bandsAt = entry->textureBatches.find(texture);
    if (bandsAt == entry->textureBatches.end())
        return;
    TextureBands& bands = bandsAt->second;
    for (int32_t band = 0; band < bands.count; ++band)
        if (bands.batches[band]->getChildCount() > 0)
            return; // another band still draws sprites: the emptied batch waits, detached
    // No band has sprites left, so the texture's batches go altogether; their sizes must be read
    // while they still exist.
    keepBatchSizes(*entry, texture, bands);
    for (int32_t band = 0; band < bands.count; ++band) {
        SpriteBatchNode* each = bands.batches[band];
        each->removeFromParentWithCleanup(true);
        auto proxyAt = nodeProxies.find(each);
        if (proxyAt != nodeProxies.end()) {
            const int32_t own = proxyAt->second;
            nodeProxies.erase(proxyAt);
            dropRecord(own);
        }
        each->release();
    }
    entry->textureBatches.erase(bandsAt);
}

void WorldRenderLayer::reorderSprite(engine::Sprite* sprite, int32_t z, int32_t layerId, int32_t order) {
    WorldLayerEntry* entry = entryFor(layerId);
    if (!entry || !sprite)
        return;
    auto bandsAt = entry->textureBatches.find(sprite->getTexture());
    if (bandsAt == entry->textureBatches.end())
        return;
    const TextureBands& bands = bandsAt->second;
    const int32_t value = bands.count == 1 ? z * 10000 + order : order;
    // A new depth in the same band needs a reorder and no more: with three bands, z 2 and z 5 both
    // mean band 2. From z 0 to z 1 the sprite changes its batch and is removed and added again.
    SpriteBatchNode* batch = bands.batches[world_render::bandForDepth(z, bands.count)];
    if (sprite->getParent() == batch) {
        batch->reorderChild(sprite, value);
        return;
    }
    sprite->retain(); // the batch may hold the only reference
    removeSprite(sprite);
    addSprite(sprite, layerId, z, value, false);
    sprite->release();
}

// ---- plain nodes ----

void WorldRenderLayer::addNode(Node* node, int32_t layerId, int32_t z, int32_t zOffset) {
    WorldLayerEntry* entry = entryFor(layerId);
    if (!entry || !node)
        return;
    if (nodeProxies.count(node))
        removeNode(node); // registered twice would leave a record behind
    // The node is recorded and marked, not yet put into the scene: updateVisibility attaches it
    // once its box meets the view. Nothing here retains it.
    CullRecord* record = makeRecord(node, entry, attachDepth(z, zOffset), nodeBounds(node, false));
    schedule(node, record->proxy);
}

void WorldRenderLayer::removeNode(Node* node) {
    if (!node)
        return;
    // The bookkeeping is cleared before the node leaves its parent, because leaving may free it.
    // An unregistered node is still taken from its parent.
    auto found = nodeProxies.find(node);
    if (found != nodeProxies.end()) {
        const int32_t proxy = found->second;
        nodeProxies.erase(found);
        movedNodes.erase(node);
        nodeBoundsCache.erase(node);
        dropRecord(proxy);
    }
    node->removeFromParentWithCleanup(true);
}

// The depth and layer are fixed in the record, so a change means removing and adding the node. It
// is then out of the scene until the next updateVisibility; an unregistered node is ignored.
void WorldRenderLayer::moveNode(Node* node, int32_t z, int32_t layerId, int32_t zOffset) {
    if (!nodeProxies.count(node))
        return;
    node->retain(); // its layer node may hold the only reference
    removeNode(node);
    addNode(node, layerId, z, zOffset);
    node->release();
}

// ---- grouped primitives ----

void WorldRenderLayer::addGroupedNode(Node* node, int32_t layerId, int32_t z, int32_t zOffset,
                                      uint32_t blendSource, uint32_t blendDestination) {
    WorldLayerEntry* entry = entryFor(layerId);
    if (!entry || !node)
        return;
    const BlendPair pair{blendSource, blendDestination};
    // Blend pairs are numbered by first use within the layer, and the number is added to the
    // depth. Two pairs at z 10 thus get groups at 10 and 11 and do not tie.
    auto indexAt = entry->blendGroupIndex.find(pair);
    if (indexAt == entry->blendGroupIndex.end())
        indexAt =
            entry->blendGroupIndex.emplace(pair, static_cast<int32_t>(entry->blendGroupIndex.size())).first;
    const int32_t depth = indexAt->second + z;
    auto& depths = entry->primitiveGroups.try_emplace(pair).first->second;
    PrimitiveBatchNode*& group = depths[depth];
    // One group serves a blend pair at one depth. It is made with the first node and freed by
    // removeGroupedNode with the last.
    if (!group) {
        group = PrimitiveBatchNode::create();
        group->retain();
        group->setBlendFunc(blendSource, blendDestination);
        makeRecord(group, entry, depth, nodeBounds(group, true));
    }
    const int32_t proxy = nodeProxies[group];
    nodeProxies[node] = proxy;
    schedule(node, proxy);
    group->addChildWithZ(node, attachDepth(z, zOffset));
}

void WorldRenderLayer::updateGroupedNode(Node* node, int32_t layerId, int32_t z, int32_t zOffset,
                                         bool forceReadd, uint32_t blendSource, uint32_t blendDestination) {
    auto* group = node ? dynamic_cast<PrimitiveBatchNode*>(node->getParent()) : nullptr;
    if (group && !forceReadd && group->getBlendSource() == blendSource &&
        group->getBlendDestination() == blendDestination) {
        auto proxyAt = nodeProxies.find(group);
        auto recordAt =
            proxyAt == nodeProxies.end() ? proxyRecords.end() : proxyRecords.find(proxyAt->second);
        if (recordAt != proxyRecords.end() && recordAt->second.z == z) {
            const int32_t order = attachDepth(z, zOffset);
            if (node->getZOrder() == order)
                return;
            // Leaving the group may drop the last reference, so the node is held until it is back
            // with its new order.
            node->retain();
            group->removeChildWithCleanup(node, true);
            group->addChildWithZ(node, order);
            node->release();
            return;
        }
    }
    // The node is held across the removal, which may release it. A null node passes through, since
    // both calls below ignore it.
    if (node)
        node->retain();
    removeGroupedNode(node);
    addGroupedNode(node, layerId, z, zOffset, blendSource, blendDestination);
    if (node)
        node->release();
}

void WorldRenderLayer::removeGroupedNode(Node* node) {
    if (!node)
        return;
    auto* group = dynamic_cast<PrimitiveBatchNode*>(node->getParent());
    if (group)
        group->removeChildWithCleanup(node, true);
    int32_t proxy = -1;
    forgetMember(node, &proxy);
    if (!group || group->getChildCount() > 0 || proxy < 0)
        return;
    auto recordAt = proxyRecords.find(proxy);
    if (recordAt == proxyRecords.end()) {
        cullTree.DestroyProxy(proxy);
        dirtyProxies.erase(proxy);
        return;
    }
    // A copy, because dropRecord erases the record while its entry and depth are still needed
    // below.
    const CullRecord record = recordAt->second;
    dropRecord(proxy);
    nodeProxies.erase(group);
    group->removeFromParentWithCleanup(true);
    WorldLayerEntry* entry = record.entry;
    // The record holds the depth but not the blend pair, so the pairs are searched. The group
    // pointer is compared too, because two pairs can reach one depth: number 0 with z 11 and
    // number 1 with z 10 both give 11.
    for (auto pairAt = entry->primitiveGroups.begin(); pairAt != entry->primitiveGroups.end(); ++pairAt) {
        auto depthAt = pairAt->second.find(record.z);
        if (depthAt == pairAt->second.end() || depthAt->second != group)
            continue;
        pairAt->second.erase(depthAt);
        if (pairAt->second.empty()) {
            // The index is erased first, as it reads its key from pairAt, which is invalid once
            // the pair is gone. The break below keeps the loop from advancing it.
            entry->blendGroupIndex.erase(pairAt->first);
            entry->primitiveGroups.erase(pairAt);
        }
        break;
    }
    group->release();
}

// ---- particles ----

ParticleBatchNode* WorldRenderLayer::prepareParticleBatch(Texture2D* texture, int32_t layerId, int32_t z,
                                                          uint32_t blendSource, uint32_t blendDestination) {
    // Has to run before addParticleSystem, which ignores a system with no batch prepared for its
    // texture, blend pair and band. A null result means that the layer or texture is missing.
    WorldLayerEntry* entry = entryFor(layerId);
    if (!entry || !texture)
        return nullptr;
    const int32_t band = std::clamp(z, 0, 2);
    auto& pairs = entry->particleBatches.try_emplace(texture).first->second;
    auto& slots = pairs.try_emplace(BlendPair{blendSource, blendDestination}).first->second;
    // Depths that fall into one band share a batch: after a call with z 2, one with z 7 gets the
    // same batch, which keeps the depth 2 in its record.
    if (slots[band])
        return slots[band];
    ParticleBatchNode* batch = ParticleBatchNode::create(texture, kParticleBatchCapacity);
    batch->setBlendFunc(engine::BlendFunc{blendSource, blendDestination});
    batch->retain();
    slots[band] = batch;
    makeRecord(batch, entry, z, nodeBounds(batch, true));
    return batch;
}

void WorldRenderLayer::addParticleSystem(engine::ParticleSystem* system, int32_t layerId, int32_t z) {
    WorldLayerEntry* entry = entryFor(layerId);
    if (!entry || !system)
        return;
    auto texturesAt = entry->particleBatches.find(system->getTexture());
    if (texturesAt == entry->particleBatches.end())
        return;
    // The batch is looked up by the system's present texture and blending, so both must already
    // match what prepareParticleBatch was given.
    const engine::BlendFunc blend = system->getBlendFunc();
    auto slotsAt = texturesAt->second.find(BlendPair{blend.src, blend.dst});
    if (slotsAt == texturesAt->second.end())
        return;
    ParticleBatchNode* batch = slotsAt->second[std::clamp(z, 0, 2)];
    if (!batch)
        return; // prepared for another band
    const int32_t proxy = nodeProxies[batch];
    nodeProxies[system] = proxy;
    schedule(system, proxy);
    batch->addChildWithZ(system, z);
}

void WorldRenderLayer::removeParticleSystem(engine::ParticleSystem* system) {
    if (!system)
        return;
    auto* batch = dynamic_cast<ParticleBatchNode*>(system->getParent());
    system->removeFromParentWithCleanup(true);
    int32_t proxy = -1;
    forgetMember(system, &proxy);
    if (!batch || batch->getChildCount() > 0 || proxy < 0)
        return;
    auto recordAt = proxyRecords.find(proxy);
    if (recordAt == proxyRecords.end()) {
        cullTree.DestroyProxy(proxy);
        dirtyProxies.erase(proxy);
        return;
    }
    // The entry is read before dropRecord erases the record that holds it.
    WorldLayerEntry* entry = recordAt->second.entry;
    dropRecord(proxy);
    for (auto& [texture, pairs] : entry->particleBatches) {
        for (auto pairAt = pairs.begin(); pairAt != pairs.end(); ++pairAt) {
            auto& slots = pairAt->second;
            // The record does not tell the texture or blend pair, so the batch is searched for
            // among all the slots of the layer.
            auto slot = std::find(slots.begin(), slots.end(), batch);
            if (slot == slots.end())
                continue;
            nodeProxies.erase(batch);
            batch->removeFromParentWithCleanup(true);
            batch->release();
            *slot = nullptr;
            // The pair goes when its three slots are empty. Returning right after it is needed,
            // since the erasure ends the iterator's validity.
            if (std::all_of(slots.begin(), slots.end(), [](ParticleBatchNode* each) { return !each; }))
                pairs.erase(pairAt);
            return;
        }
    }
}

// ---- camera and visibility ----

void WorldRenderLayer::syncWithCamera(const WorldCamera& camera) {
    // The state is shared by every layer and goes with the last one destroyed: a layer that is
    // still shown for a frame after that follows nothing.
    if (!g_worldRenderState)
        return;
    WorldRenderState& state = *g_worldRenderState;
    // Kept so that ensureScreenTexture can place the world again when it makes a new texture.
    state.cameraRecord = camera;
    if (state.worldNode) {
        // The world moves against the camera: a camera at 300 puts the node at -300.
        // updateVisibility reads this position back to build the view box, so it has to be set
        // first.
        state.worldNode->setPosition(Point(-camera.x, -camera.y));
        state.worldNode->setRotation(camera.rotation);
        state.worldNode->setScale(1.0f);
    }
    if (state.parallaxNode)
        state.parallaxNode->updateParallax();
    if (topBar && bottomBar) {
        const world_render::BarPlaces places = world_render::letterboxBarPlaces(
            camera.x, designSize().height, extraDesignHeight, resolutionKind);
        topBar->setPosition(places.top);
        bottomBar->setPosition(places.bottom);
        unregisterNode(topBar);
        unregisterNode(bottomBar);
    }
    for (Node* node : cameraAnchoredNodes) {
        // A node follows the camera by its layer's ratio: with the camera at 400 and a ratio of
        // 0.5 it is placed at 200. Without a record the ratio is 1.
        Point ratio(1.0f, 1.0f);
        auto proxyAt = nodeProxies.find(node);
        if (proxyAt != nodeProxies.end() && proxyAt->second >= 0) {
            auto recordAt = proxyRecords.find(proxyAt->second);
            if (recordAt != proxyRecords.end() && recordAt->second.entry)
                ratio = recordAt->second.entry->parallaxRatio;
        }
        node->setPosition(Point(camera.x * ratio.x, camera.y * ratio.y));
        unregisterNode(node);
    }
    // Runs after everything that follows the camera has been placed and marked, so that this
    // frame's boxes are the ones tested.
    updateVisibility();
    frameRateTick();
}

// The order of the steps matters: moved nodes are measured into nodeBoundsCache, the boxes of
// marked proxies are rebuilt from that cache, and then the tree is asked for the view. The answer
// is compared with visibleRecords, so nodes that stay in view are not attached again.
void WorldRenderLayer::updateVisibility() {
    for (Node* node : movedNodes) {
        // A batch's member is measured in the space of its batch; a plain node is measured on its
        // own.
        Node* parent = node->getParent();
        nodeBoundsCache[node] =
            isBatch(parent) ? nodeTreeBoundsInAncestor(node, parent) : nodeBounds(node, false);
    }
    movedNodes.clear();

    const engine::Size design = designSize();
    for (int32_t proxy : dirtyProxies) {
        auto recordAt = proxyRecords.find(proxy);
        if (recordAt == proxyRecords.end())
            continue;
        CullRecord& record = recordAt->second;
        // A plain node without a measurement keeps the empty box, which treeBox parks outside the
        // view.
        Bounds bounds = kEmptyBounds;
        if (isBatch(record.node)) {
            bounds = childrenBounds(record.node, *this);
        } else {
            auto cached = nodeBoundsCache.find(record.node);
            if (cached != nodeBoundsCache.end())
                bounds = cached->second;
        }
        // An empty box stays inverted through this step: at ratio 0.5 its minimum x is near 2e7
        // and its maximum x is -2e7, so treeBox still recognises it.
        if (record.entry)
            bounds = world_render::parallaxBounds(bounds, record.entry->parallaxRatio, design.width,
                                                  design.height, extraDesignHeight);
        cullTree.MoveProxy(proxy, treeBox(bounds), b2Vec2(0.0f, 0.0f));
        record.bounds = bounds;
    }
    dirtyProxies.clear();

    const Point position =
        g_worldRenderState->worldNode ? g_worldRenderState->worldNode->getPosition() : Point();
    const Bounds view = world_render::viewBox(position, design.width, design.height, extraDesignHeight);
    // One vector serves all frames; clearing it keeps its memory.
    collected.clear();
    VisibilityQueryCallback callback(proxyRecords, collected);
    b2AABB box;
    box.lowerBound.Set(view.minX, view.minY);
    box.upperBound.Set(view.maxX, view.maxY);
    cullTree.Query(&callback, box);

    for (CullRecord* record : collected) {
        if (visibleRecords.count(record))
            continue;
        // The node hears of its attachment before it joins the layer node, and of its detachment
        // before it leaves.
        record->node->onRenderAttach();
        record->entry->layerNode->addChildWithZ(record->node, record->z);
        visibleRecords.insert(record);
        ++attachCount;
    }
    // The collected records sorted by proxy, so that the ones no longer in view are found by one walk
    // alongside the visible set.
    std::sort(collected.begin(), collected.end(), ByProxy{});
    // Both sequences run in proxy order. With 2, 5, 9 and 12 visible and 5, 9 and 12 collected,
    // the walk finds no match for 2 and detaches it.
    auto seen = collected.begin();
    for (auto it = visibleRecords.begin(); it != visibleRecords.end();) {
        CullRecord* record = *it;
        while (seen != collected.end() && (*seen)->proxy < record->proxy)
            ++seen;
        if (seen != collected.end() && *seen == record) {
            ++it;
            continue;
        }
        // The record stays in proxyRecords and in the tree, so the node is attached again when the
        // view returns to it.
        record->node->onRenderDetach();
        record->node->removeFromParentWithCleanup(true);
        it = visibleRecords.erase(it);
        ++detachCount;
    }
}

// ---- WorldRenderControl ----

void WorldRenderLayer::childBounds(Node* child, float& minX, float& minY, float& maxX, float& maxY) {
    auto cached = nodeBoundsCache.find(child);
    // A child not measured yet reports the inverted empty box.
    const Bounds& bounds = cached == nodeBoundsCache.end() ? kEmptyBounds : cached->second;
    minX = bounds.minX;
    minY = bounds.minY;
    maxX = bounds.maxX;
    maxY = bounds.maxY;
}

float WorldRenderLayer::renderScaleFactor(int32_t index) const {
    // Index 0 has a scale of its own and all other indexes share the second one; the setter maps
    // them alike. The values are global, so they are not tied to one layer.
    return g_worldRenderScales[index == 0 ? 0 : 1];
}

void WorldRenderLayer::setRenderScaleFactor(int32_t index, float factor) {
    g_worldRenderScales[index == 0 ? 0 : 1] = factor;
}
