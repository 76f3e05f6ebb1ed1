// The world render layer's frame: syncWithCamera and the director's frame (the layer's visit) over a
// generated world of 2,000 sprites on 6 world layers (parallax ratios 1 to 0.1, two textures), the
// camera panning one metre (64 points) a frame to the right and back. Three ways of holding the same
// sprites: mode 0 as children of plain layer nodes under the parallax node, without culling (each
// frame only places the world node); mode 1 registered as plain nodes with the render layer, culled
// one by one; mode 2 batched per layer and texture with the render layer. Counters: heap allocations
// per frame in steady state (counted by a replacement of operator new), attaches and detaches per
// frame, draw calls. driver:0 draws through Mesa's software renderer (its vertex work counts as CPU
// time), driver:1 makes the frame's GL entries no-ops after set-up (the engine's own share).
//
// BM_Bloom: the bloom's part of a frame at 1920 × 1080 (the resize check, drawing into level 0
// cleared, the six blur passes and the composite); with driver:1 only the CPU submission, with
// driver:0 the wall time of Mesa's software renderer, which says nothing about a GPU.

#include "bench/support/BenchGL.h"

#include "engine/core/gl/GL.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/ParallaxNode.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteBatchNode.h"
#include "engine/scene/textures/DrawCallCount.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "play/render/BloomPostProcess.h"
#include "play/render/RenderGeometry.h"
#include "play/render/WorldRenderLayer.h"
#include "services/start/StartState.h"
#include "tools/common/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

using namespace engine;

namespace {

constexpr int kSprites = 2000;
constexpr int kLayers = 6;
constexpr float kRatios[kLayers] = {1.0f, 0.9f, 0.75f, 0.5f, 0.3f, 0.1f};
constexpr float kWorldWidth = 40000.0f;
constexpr float kStep = 64.0f; // one metre
constexpr int kWarmUpFrames = 700;

Texture2D* makeTexture(unsigned char shade) {
    std::vector<unsigned char> rgba(32 * 32 * 4, shade);
    auto* image = new Image();
    image->initWithRawData(rgba.data(), static_cast<int>(rgba.size()), 32, 32, 8, true);
    auto* texture = new Texture2D();
    texture->initWithImage(image);
    image->release();
    return texture;
}

// args: mode (0 plain layer nodes, 1 culled nodes, 2 culled batches), driver (0 Mesa, 1 no-op)
void BM_WorldFrame(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const bool nullGL = state.range(1) != 0;
    if (!bench::openGLOnce()) {
        state.SkipWithError("no GL context");
        return;
    }
    bench::useOffscreenView();
    Director* director = Director::instance();
    director->getView()->setDesignSize(Size(960.0f, 640.0f));
    extraDesignHeight = 0.0f;
    resolutionKind = 3;
    bloomEnabled = 0;

    std::array<Texture2D*, 2> textures{makeTexture(90), makeTexture(200)};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(0.0f, kWorldWidth);
    std::uniform_real_distribution<float> y(0.0f, 600.0f);

    Scene* scene = Scene::create();
    WorldRenderLayer* layer = WorldRenderLayer::create();
    scene->addChild(layer);
    for (int id = 0; id < kLayers; ++id)
        layer->addLayer(id, kLayers - id, Point(kRatios[id], 1.0f));
    // Mode 0: the same sprites under plain layer nodes of a parallax node of its own, drawn whole.
    Node* plainWorld = Node::create();
    ParallaxNode* plainParallax = ParallaxNode::create();
    plainWorld->addChild(plainParallax);
    std::array<Node*, kLayers> plainLayers{};
    for (int id = 0; id < kLayers; ++id) {
        plainLayers[id] = Node::create();
        plainParallax->addChildWithRatio(plainLayers[id], kLayers - id, Point(kRatios[id], 1.0f), Point());
    }
    if (mode == 0)
        scene->addChild(plainWorld);
    // The objects of a world own their display nodes; the layer only attaches them while in view.
    std::vector<Sprite*> owned;
    for (int i = 0; i < kSprites; ++i) {
        Sprite* sprite = Sprite::createWithTexture(textures[i % 2]);
        sprite->retain();
        owned.push_back(sprite);
        sprite->setPosition(Point(x(random), y(random)));
        const int id = i % kLayers;
        if (mode == 0)
            plainLayers[id]->addChild(sprite);
        else if (mode == 1)
            layer->addNode(sprite, id, i % 3, 0);
        else
            layer->addSprite(sprite, id, i % 3, world_render::kOrderIsDepth, false);
    }
    director->runWithScene(scene);

    WorldCamera camera;
    float direction = 1.0f;
    auto step = [&] {
        camera.x += kStep * direction;
        if (camera.x > kWorldWidth - 1000.0f || camera.x < 0.0f)
            direction = -direction;
        if (mode == 0) {
            plainWorld->setPosition(Point(-camera.x, -camera.y));
            plainParallax->updateParallax();
        } else {
            layer->syncWithCamera(camera);
        }
        float dt = 1.0f / 60.0f;
        director->mainLoop(&dt);
    };
    for (int i = 0; i < kWarmUpFrames; ++i)
        step();
    const GLFunctions driver = gl;
    if (nullGL)
        gl = bench::nullDrawingDriver(driver);
    const long allocationsBefore = tools::heapAllocations();
    const int64_t attachesBefore = layer->attachCount;
    const int64_t detachesBefore = layer->detachCount;
    unsigned char pixel[4];
    uint32_t drawCalls = 0;
    for (auto _ : state) {
        step();
        drawCalls = drawCallCount;
        gl.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocations_per_frame"] =
        static_cast<double>(tools::heapAllocations() - allocationsBefore) / frames;
    state.counters["attaches_per_frame"] = static_cast<double>(layer->attachCount - attachesBefore) / frames;
    state.counters["detaches_per_frame"] = static_cast<double>(layer->detachCount - detachesBefore) / frames;
    state.counters["draw_calls"] = drawCalls;
    gl = driver;

    director->end();
    director->mainLoop(nullptr);
    for (Sprite* sprite : owned)
        sprite->release();
    for (Texture2D* texture : textures)
        texture->release();
}
BENCHMARK(BM_WorldFrame)
    ->ArgNames({"mode", "driver"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// args: driver (0 Mesa, 1 no-op)
void BM_Bloom(benchmark::State& state) {
    const bool nullGL = state.range(0) != 0;
    if (!bench::openGLOnce()) {
        state.SkipWithError("no GL context");
        return;
    }
    std::unique_ptr<BloomPostProcess> bloom(BloomPostProcess::create());
    if (!bloom || !bloom->resize(1920, 1080, 0, 1.0f)) {
        state.SkipWithError("no float framebuffers");
        return;
    }
    const GLFunctions driver = gl;
    if (nullGL)
        gl = bench::nullDrawingDriver(driver);
    unsigned char pixel[4];
    for (auto _ : state) {
        bloom->resize(1920, 1080, 0, 1.0f);
        bloom->bindLevelZero();
        bloom->apply(0, 0.0f, 0.3f, 1.0f, 0.0f, 6.3f, 3.0f);
        gl.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }
    gl = driver;
}
BENCHMARK(BM_Bloom)->ArgNames({"driver"})->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
