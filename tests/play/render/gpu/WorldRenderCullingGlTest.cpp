#include "tests/support/SceneGlTest.h"

#include "engine/scene/node/ParallaxNode.h"
#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "engine/scene/primitives/PrimitiveBatchNode.h"
#include "engine/scene/primitives/RectanglePrimitive.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteBatchNode.h"
#include "engine/scene/textures/TextureAtlas.h"
#include "play/render/RenderGeometry.h"
#include "play/render/WorldRenderLayer.h"
#include "services/start/StartState.h"

#include <vector>

using namespace engine;
using engine::ui::PrimitiveBatchNode;
using engine::ui::RectanglePrimitive;

namespace {

// A plain node of 40 × 40 that counts how often the layer attaches and detaches it.
class CountingNode : public Node {
public:
    static CountingNode* make(float x, float y) {
        auto* node = new CountingNode();
        node->init();
        node->setContentSize(Size(40.0f, 40.0f));
        node->setPosition(Point(x, y));
        node->autorelease();
        return node;
    }
    void onRenderAttach() override { ++attaches; }
    void onRenderDetach() override { ++detaches; }
    int attaches = 0;
    int detaches = 0;
};

// The world render layer over a design area of 960 × 640 (drawn into the fixture's 240 × 160
// framebuffer), with three world layers: 0 (the gameplay layer), 1 at parallax 0.5 and 2.
class WorldRenderCullingGlTest : public SceneGlTest {
protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        director()->getView()->setDesignSize(Size(960.0f, 640.0f));
        extraDesignHeight = 0.0f;
        resolutionKind = 3;
        layer = WorldRenderLayer::create();
        ASSERT_NE(layer, nullptr);
        layer->retain();
        layer->addLayer(0, 10, Point(1.0f, 1.0f));
        layer->addLayer(1, 5, Point(0.5f, 0.5f));
        layer->addLayer(2, 0, Point(1.0f, 1.0f));
        red = textureFromPixels(std::vector<unsigned char>(32 * 32 * 4, 200), 32, 32);
        blue = textureFromPixels(std::vector<unsigned char>(32 * 32 * 4, 90), 32, 32);
    }
    void TearDown() override {
        if (layer)
            layer->release();
        if (red)
            red->release();
        if (blue)
            blue->release();
        SceneGlTest::TearDown();
        // The layer went with the autorelease pool, and the render state with it.
        EXPECT_EQ(g_worldRenderState, nullptr);
    }

    Sprite* sprite(Texture2D* texture, float x, float y) {
        Sprite* made = Sprite::createWithTexture(texture);
        made->setPosition(Point(x, y));
        return made;
    }
    void sync(float x, float y = 0.0f) {
        camera.x = x;
        camera.y = y;
        layer->syncWithCamera(camera);
    }
    static bool attached(Node* node) { return node && node->getParent() != nullptr; }

    WorldRenderLayer* layer = nullptr;
    Texture2D* red = nullptr;
    Texture2D* blue = nullptr;
    WorldCamera camera;
};

TEST_F(WorldRenderCullingGlTest, NodesDetachWhenTheyLeaveTheViewAndAttachWhenTheyReturn) {
    CountingNode* near = CountingNode::make(100.0f, 100.0f);
    CountingNode* far = CountingNode::make(3000.0f, 100.0f);
    layer->addNode(near, 0, 3, 2);
    layer->addNode(far, 2, 1, -1);
    // The fixture world beside them: two textures, two blend pairs and a particle system.
    layer->addSprite(sprite(red, 200.0f, 200.0f), 0, 0, 0, false);
    layer->addSprite(sprite(blue, 2000.0f, 200.0f), 0, 0, 0, false);
    layer->addGroupedNode(RectanglePrimitive::create(Color4B{0, 255, 0, 255}, 30, 30), 0, 0, 0, GL_ONE,
                          GL_ZERO);
    layer->addGroupedNode(RectanglePrimitive::create(Color4B{0, 0, 255, 128}, 30, 30), 0, 0, 0, GL_SRC_ALPHA,
                          GL_ONE_MINUS_SRC_ALPHA);
    auto* system = new ParticleSystemQuad();
    ASSERT_TRUE(system->initWithTotalParticles(10));
    system->setTexture(red);
    system->autorelease();
    system->setPosition(Point(500.0f, 300.0f));
    const BlendFunc blend = system->getBlendFunc();
    ParticleBatchNode* particles = layer->prepareParticleBatch(red, 1, 1, blend.src, blend.dst);
    ASSERT_NE(particles, nullptr);
    layer->addParticleSystem(system, 1, 1);
    EXPECT_EQ(system->getParent(), particles);

    sync(0.0f);
    EXPECT_EQ(near->attaches, 1);
    EXPECT_EQ(near->getZOrder(), 5); // z + zOffset
    EXPECT_EQ(far->attaches, 0);
    EXPECT_TRUE(attached(particles));
    // Panning right one metre (here 50 points) a frame: the near node leaves, the far one comes.
    for (float x = 0.0f; x <= 2500.0f; x += 50.0f)
        sync(x);
    EXPECT_EQ(near->attaches, 1);
    EXPECT_EQ(near->detaches, 1);
    EXPECT_FALSE(attached(near));
    EXPECT_EQ(far->attaches, 1);
    EXPECT_EQ(far->getZOrder(), 1); // a negative offset leaves z
    // And back: the near node is attached again, its hook called again.
    for (float x = 2500.0f; x >= 0.0f; x -= 50.0f)
        sync(x);
    EXPECT_EQ(near->attaches, 2);
    EXPECT_EQ(near->detaches, 1);
    EXPECT_TRUE(attached(near));
    EXPECT_EQ(far->detaches, 1);
    layer->removeParticleSystem(system);
    EXPECT_FALSE(attached(particles));
}

TEST_F(WorldRenderCullingGlTest, ParallaxLayerIsCulledInTheCamerasSpace) {
    // On the half-ratio layer a node at x 1500 is seen once the camera passes x 1500 × 2 − 960 ...
    CountingNode* node = CountingNode::make(1500.0f, 100.0f);
    layer->addNode(node, 1, 0, 0);
    sync(0.0f);
    EXPECT_FALSE(attached(node));
    sync(2100.0f);
    EXPECT_TRUE(attached(node));
    // ... and the same node on a layer of ratio 1 is not.
    layer->moveNode(node, 0, 2, 0);
    sync(2100.0f);
    EXPECT_FALSE(attached(node));
    EXPECT_EQ(node->attaches, 1);
    EXPECT_EQ(node->detaches, 0); // taking a node out is no detach
}

TEST_F(WorldRenderCullingGlTest, ANodeMovedWithoutUnregisterIsCulledByItsOldBounds) {
    CountingNode* node = CountingNode::make(100.0f, 100.0f);
    layer->addNode(node, 0, 0, 0);
    sync(0.0f);
    ASSERT_TRUE(attached(node));
    node->setPosition(Point(5000.0f, 100.0f));
    sync(0.0f);
    EXPECT_TRUE(attached(node)); // still drawn where it was believed to be
    sync(4500.0f);
    EXPECT_FALSE(attached(node)); // and not where it is
    layer->unregisterNode(node);
    sync(4500.0f);
    EXPECT_TRUE(attached(node));
}

TEST_F(WorldRenderCullingGlTest, BandsKeepTheirBatchesUntilTheLastSpriteOfTheTexture) {
    g_worldRenderState->layerSheetCounts[2] = 2;
    g_worldRenderState->globalSheets[red] = SheetRecord{GL_ONE, GL_ONE_MINUS_SRC_ALPHA, 4, true, ""};
    const int32_t before = layer->proxyCount();
    Sprite* low = sprite(red, 100.0f, 100.0f);
    Sprite* middle = sprite(red, 150.0f, 100.0f);
    Sprite* high = sprite(red, 200.0f, 100.0f);
    Sprite* higher = sprite(red, 250.0f, 100.0f);
    for (Sprite* each : {low, middle, high, higher})
        each->retain();
    layer->addSprite(low, 2, -3, 7, false);
    layer->addSprite(middle, 2, 1, 7, false);
    layer->addSprite(high, 2, 2, 7, false);
    layer->addSprite(higher, 2, 9, world_render::kOrderIsDepth, false);
    const WorldLayerEntry* entry = layer->layerEntry(2);
    ASSERT_EQ(entry->textureBatches.count(red), 1u);
    const TextureBands& bands = entry->textureBatches.at(red);
    ASSERT_EQ(bands.count, 3);
    EXPECT_EQ(layer->proxyCount(), before + 3);
    EXPECT_EQ(low->getParent(), bands.batches[0]);
    EXPECT_EQ(middle->getParent(), bands.batches[1]);
    EXPECT_EQ(high->getParent(), bands.batches[2]);
    EXPECT_EQ(higher->getParent(), bands.batches[2]);
    EXPECT_EQ(low->getZOrder(), 7);    // banded: the order as given
    EXPECT_EQ(higher->getZOrder(), 9); // -999: the order is z
    sync(0.0f);
    for (int band = 0; band < 3; ++band)
        EXPECT_EQ(bands.batches[band]->getZOrder(), 4 + 50 * band);

    // The middle band empties: its batch is detached but stays with its record.
    layer->removeSprite(middle);
    sync(0.0f);
    EXPECT_EQ(layer->proxyCount(), before + 3);
    EXPECT_FALSE(attached(bands.batches[1]));
    EXPECT_TRUE(attached(bands.batches[0]));
    // A reorder into another band moves the sprite there; z comes before the layer id.
    layer->reorderSprite(low, 1, 2, 3);
    EXPECT_EQ(low->getParent(), bands.batches[1]);
    EXPECT_EQ(low->getZOrder(), 3);
    // The last sprite of the texture releases all three with their records and proxies.
    for (Sprite* each : {low, high, higher})
        layer->removeSprite(each);
    EXPECT_EQ(entry->textureBatches.count(red), 0u);
    EXPECT_EQ(layer->proxyCount(), before);
    sync(0.0f);
    for (Sprite* each : {low, middle, high, higher})
        each->release();
}

TEST_F(WorldRenderCullingGlTest, BatchesMadeAgainStartAtTheSizeTheirLayerReached) {
    // The two ways a layer's batches go: their last sprite removed, or the layer itself removed.
    struct Case {
        const char* name;
        bool removeTheLayer;
    };
    for (const Case& c : {Case{"sprites removed", false}, Case{"layer removed", true}}) {
        SCOPED_TRACE(c.name);
        auto batchOf = [&]() { return layer->layerEntry(0)->textureBatches.at(red).batches[0]; };
        auto fill = [&](std::vector<Sprite*>& sprites, int count) {
            for (int i = 0; i < count; ++i) {
                sprites.push_back(sprite(red, static_cast<float>(i), 100.0f));
                sprites.back()->retain();
                layer->addSprite(sprites.back(), 0, 1, i, false);
            }
        };
        std::vector<Sprite*> first;
        fill(first, 1000);
        const uint32_t reached = batchOf()->getTextureAtlas()->getCapacity();
        ASSERT_GE(reached, 1000u);
        if (c.removeTheLayer) {
            layer->removeLayer(0);
            layer->addLayer(0, 10, Point(1.0f, 1.0f));
        } else {
            for (Sprite* each : first)
                layer->removeSprite(each);
            ASSERT_EQ(layer->layerEntry(0)->textureBatches.count(red), 0u);
        }
        // Made at that size with its first sprite, the batch takes the others without growing.
        std::vector<Sprite*> second;
        fill(second, 1);
        EXPECT_EQ(batchOf()->getTextureAtlas()->getCapacity(), reached);
        fill(second, 999);
        EXPECT_EQ(batchOf()->getTextureAtlas()->getCapacity(), reached);
        // Another layer's batches of the texture start at their own size.
        Sprite* elsewhere = sprite(red, 0.0f, 0.0f);
        layer->addSprite(elsewhere, 2, 1, 0, false);
        EXPECT_EQ(layer->layerEntry(2)->textureBatches.at(red).batches[0]->getTextureAtlas()->getCapacity(),
                  SpriteBatchNode::defaultCapacity);
        layer->removeSprite(elsewhere);
        for (std::vector<Sprite*>* sprites : {&first, &second})
            for (Sprite* each : *sprites) {
                layer->removeSprite(each);
                each->release();
            }
    }
}

TEST_F(WorldRenderCullingGlTest, SingleBatchOrdersLeadWithTheDepth) {
    Sprite* a = sprite(blue, 100.0f, 100.0f);
    Sprite* b = sprite(blue, 100.0f, 100.0f);
    layer->addSprite(a, 0, 3, 7, false);
    layer->addSprite(b, 0, 3, world_render::kOrderIsDepth, false);
    EXPECT_EQ(a->getZOrder(), 30007);
    EXPECT_EQ(b->getZOrder(), 3);
    EXPECT_EQ(layer->layerEntry(0)->textureBatches.at(blue).count, 1);
    layer->reorderSprite(a, 2, 0, 5);
    EXPECT_EQ(a->getZOrder(), 20005);
}

TEST_F(WorldRenderCullingGlTest, RemovingLayerZeroTakesTheBarsAndTheAnchoredNodes) {
    CountingNode* anchored = CountingNode::make(0.0f, 0.0f);
    CountingNode* elsewhere = CountingNode::make(0.0f, 0.0f);
    layer->addNode(anchored, 0, 0, 0);
    layer->addNode(elsewhere, 1, 0, 0);
    layer->anchorToCamera(anchored);
    layer->anchorToCamera(elsewhere);
    sync(400.0f, 10.0f);
    EXPECT_FLOAT_EQ(anchored->getPositionX(), 400.0f);
    EXPECT_FLOAT_EQ(elsewhere->getPositionX(), 200.0f); // times its layer's ratio
    EXPECT_FLOAT_EQ(elsewhere->getPositionY(), 5.0f);
    ASSERT_NE(layer->barTop(), nullptr);
    EXPECT_FLOAT_EQ(layer->barTop()->getPositionX(), 400.0f);
    EXPECT_FLOAT_EQ(layer->barTop()->getPositionY(), 640.0f);
    EXPECT_TRUE(attached(layer->barTop()->getParent()));
    layer->removeLayer(0);
    EXPECT_EQ(layer->barTop(), nullptr);
    EXPECT_EQ(layer->barBottom(), nullptr);
    EXPECT_TRUE(layer->cameraAnchoredNodes.empty());
    sync(800.0f);
    EXPECT_FLOAT_EQ(elsewhere->getPositionX(), 200.0f); // no longer anchored
}

TEST_F(WorldRenderCullingGlTest, BarsShiftByOneAtResolutionKindFive) {
    resolutionKind = 5;
    sync(0.0f);
    EXPECT_FLOAT_EQ(layer->barTop()->getPositionY(), 639.0f);
    EXPECT_FLOAT_EQ(layer->barBottom()->getPositionY(), 1.0f);
}

// A world layer removed while nodes are still registered on it: their records go with it, so the
// next visibility updates reach no freed entry (AddressSanitizer watches this row).
TEST_F(WorldRenderCullingGlTest, RemovingALayerDropsTheRecordsOfItsRegisteredNodes) {
    const int32_t before = layer->proxyCount();
    CountingNode* plain = CountingNode::make(100.0f, 100.0f);
    CountingNode* hidden = CountingNode::make(9000.0f, 100.0f);
    Sprite* member = sprite(red, 100.0f, 100.0f);
    member->retain();
    layer->addNode(plain, 2, 0, 0);
    layer->addNode(hidden, 2, 0, 0);
    layer->addSprite(member, 2, 0, 0, false);
    layer->addGroupedNode(RectanglePrimitive::create(Color4B{0, 255, 0, 255}, 30, 30), 2, 0, 0, GL_ONE,
                          GL_ZERO);
    sync(0.0f);
    EXPECT_EQ(layer->proxyCount(), before + 4);
    layer->unregisterNode(plain);
    layer->unregisterNode(hidden);
    layer->removeLayer(2);
    EXPECT_EQ(layer->proxyCount(), before);
    EXPECT_FALSE(layer->isRegistered(plain));
    EXPECT_FALSE(layer->isRegistered(member));
    sync(0.0f);
    sync(9000.0f);
    EXPECT_EQ(hidden->attaches, 0);
    // Removing them afterwards finds nothing to do.
    layer->removeNode(plain);
    layer->removeSprite(member);
    member->release();
}

} // namespace
