// Sprites of one sheet drawn each by itself against drawn through batch nodes: 100 to 50,000 sprites,
// still or all moving every frame. Each figure is one director frame per sprite ("per_sprite",
// seconds of CPU time) with the frame's draw calls ("draw_calls"); compare the two ways at the same
// count within one run. With driver:0 the frame goes to Mesa's software renderer, whose vertex
// processing runs on the calling thread and so counts as CPU time; with driver:1 the GL entries a
// frame uses are no-ops after set-up, which leaves the engine's own share of the frame. A batch node holds at
// most 16,384 quads (16-bit indices), so larger counts are spread over as many batch nodes as they need.

#include "bench/support/BenchGL.h"

#include "engine/core/gl/GL.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteBatchNode.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/textures/DrawCallCount.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace engine;

namespace {

constexpr int kSheetSide = 256;
constexpr int kCell = 16;
constexpr int kMaxQuadsPerBatch = 16384;

// A generated sheet of 16 × 16 cells; every third frame is stored rotated.
std::vector<SpriteFrame*> makeSheet(Texture2D** textureOut) {
    std::vector<unsigned char> rgba;
    rgba.reserve(kSheetSide * kSheetSide * 4);
    for (int y = 0; y < kSheetSide; ++y)
        for (int x = 0; x < kSheetSide; ++x)
            rgba.insert(rgba.end(),
                        {static_cast<unsigned char>(x), static_cast<unsigned char>(y),
                         static_cast<unsigned char>(x ^ y), static_cast<unsigned char>(128 + x / 2)});
    auto* image = new Image();
    image->initWithRawData(rgba.data(), static_cast<int>(rgba.size()), kSheetSide, kSheetSide, 8, false);
    auto* texture = new Texture2D();
    texture->initWithImage(image);
    image->release();
    std::vector<SpriteFrame*> frames;
    for (int i = 0; i < (kSheetSide / kCell) * (kSheetSide / kCell); ++i) {
        const float x = static_cast<float>(i % (kSheetSide / kCell) * kCell);
        const float y = static_cast<float>(i / (kSheetSide / kCell) * kCell);
        const bool rotated = i % 3 == 0;
        SpriteFrame* frame = SpriteFrame::createWithTexturePixels(texture, Rect(x, y, 12, 14), rotated,
                                                                  Point(1, -1), Size(kCell, kCell));
        frame->retain();
        frames.push_back(frame);
    }
    *textureOut = texture;
    return frames;
}

// args: sprite count, batched (0/1), moving (0/1)
void BM_Sprites(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool batched = state.range(1) != 0;
    const bool moving = state.range(2) != 0;
    const bool nullGL = state.range(3) != 0;
    if (!bench::openGLOnce()) {
        state.SkipWithError("no GL context");
        return;
    }
    bench::useOffscreenView();
    Director* director = Director::instance();

    Texture2D* texture = nullptr;
    std::vector<SpriteFrame*> frames = makeSheet(&texture);
    Scene* scene = Scene::create();
    std::vector<Sprite*> sprites;
    SpriteBatchNode* batch = nullptr;
    for (int i = 0; i < count; ++i) {
        if (batched && i % kMaxQuadsPerBatch == 0) {
            batch = SpriteBatchNode::createWithTexture(
                texture, static_cast<uint32_t>(std::min(count - i, kMaxQuadsPerBatch)));
            scene->addChild(batch);
        }
        Sprite* sprite = Sprite::createWithFrame(frames[static_cast<size_t>(i) % frames.size()]);
        sprite->setPosition(Point(static_cast<float>(i % 64), static_cast<float>(i / 64 % 64)));
        sprite->setFlipX(i % 2 == 0);
        sprite->setOpacity(static_cast<uint8_t>(128 + i % 128));
        if (batched)
            batch->addChild(sprite);
        else
            scene->addChild(sprite);
        sprites.push_back(sprite);
    }
    director->runWithScene(scene);
    float dt = 1.0f / 60.0f;
    director->mainLoop(&dt);
    const GLFunctions driver = gl;
    if (nullGL)
        gl = bench::nullDrawingDriver(driver);
    unsigned char pixel[4];
    int step = 0;
    uint32_t drawCalls = 0;
    for (auto _ : state) {
        if (moving) {
            ++step;
            for (size_t i = 0; i < sprites.size(); ++i)
                sprites[i]->setPosition(
                    Point(static_cast<float>((i + step) % 64), static_cast<float>(i / 64 % 64)));
        }
        director->mainLoop(&dt);
        drawCalls = drawCallCount;
        // Waits for the renderer so that frames do not pile up in the driver.
        gl.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }
    gl = driver;
    state.counters["draw_calls"] = drawCalls;
    state.counters["per_sprite"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);

    director->end();
    director->mainLoop(nullptr);
    for (SpriteFrame* frame : frames)
        frame->release();
    texture->release();
}
BENCHMARK(BM_Sprites)
    ->ArgNames({"sprites", "batched", "moving", "driver"})
    ->ArgsProduct({{100, 1000, 10000, 50000}, {0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
