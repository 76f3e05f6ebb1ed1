// 10,000 particles simulated and turned into quads every frame, three ways: one self-drawing system
// (layout:0), five self-drawing systems of 2,000 (layout:1), and the same five drawn through one
// particle batch node (layout:2). Each iteration is one fixed step of every
// system (save the previous state, update, build the quads with interpolation weights) and one
// director frame that draws them. "per_particle" is CPU seconds per particle and frame, "draw_calls"
// the frame's draw calls; compare the two ways within one run. With driver:0 the frame goes to
// Mesa's software renderer (its vertex work runs on the calling thread and counts as CPU time); with
// driver:1 the GL entries are no-ops after set-up, which leaves the engine's own share.

#include "bench/support/BenchGL.h"

#include "engine/core/gl/GL.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/particles/ParticleRandom.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "engine/scene/textures/DrawCallCount.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace engine;

namespace {

constexpr uint32_t kParticles = 10000;
constexpr float kStep = 1.0f / 60.0f;

Texture2D* dotTexture() {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            rgba.insert(rgba.end(), {255, 255, 255, static_cast<unsigned char>(255 - 16 * (x + y))});
    auto* image = new Image();
    image->initWithRawData(rgba.data(), static_cast<int>(rgba.size()), 8, 8, 8, false);
    auto* texture = new Texture2D();
    texture->initWithImage(image);
    image->release();
    return texture;
}

// A fountain that keeps about its whole pool alive: lives of 2 ± 0.5 s, emitted at pool / 2 a second.
void configure(ParticleSystemQuad* system, uint32_t count, float x) {
    system->setLife(2.0f);
    system->setLifeVar(0.5f);
    system->setEmissionRate(static_cast<float>(count) / 2.0f);
    system->setDuration(ParticleSystem::kDurationInfinity);
    system->setAngle(90.0f);
    system->setAngleVar(30.0f);
    system->setSpeed(40.0f);
    system->setSpeedVar(10.0f);
    system->setGravity(Point(0, -20));
    system->setStartSize(4.0f);
    system->setEndSize(1.0f);
    system->setEndSpin(180.0f);
    system->setStartColor(Color4F{1, 0.5f, 0.2f, 1});
    system->setEndColor(Color4F{1, 1, 1, 0});
    system->setPosition(Point(x, 8));
}

// args: layout (0 one system, 1 five systems, 2 five systems in a batch node), driver (0 Mesa, 1 no-op)
void BM_Particles(benchmark::State& state) {
    const int layout = static_cast<int>(state.range(0));
    const bool nullGL = state.range(1) != 0;
    if (!bench::openGLOnce()) {
        state.SkipWithError("no GL context");
        return;
    }
    bench::useOffscreenView();
    Director* director = Director::instance();
    ParticleRandom::seed(1);
    Texture2D* texture = dotTexture();
    Scene* scene = Scene::create();
    std::vector<ParticleSystemQuad*> systems;
    if (layout == 2) {
        ParticleBatchNode* batch = ParticleBatchNode::create(texture, kParticles);
        scene->addChild(batch);
        for (int i = 0; i < 5; ++i) {
            auto* system = new ParticleSystemQuad();
            system->autorelease();
            system->initWithTotalParticlesInBatch(kParticles / 5, batch, Rect());
            configure(system, kParticles / 5, 8.0f + 12.0f * i);
            batch->addChild(system);
            systems.push_back(system);
        }
    } else {
        const int count = layout == 0 ? 1 : 5;
        for (int i = 0; i < count; ++i) {
            auto* system = new ParticleSystemQuad();
            system->autorelease();
            system->initWithTotalParticles(kParticles / count);
            system->setTexture(texture);
            configure(system, kParticles / count, 8.0f + 12.0f * i);
            scene->addChild(system);
            systems.push_back(system);
        }
    }
    director->runWithScene(scene);
    float noTime = 0.0f;
    director->mainLoop(&noTime);
    // The benchmark steps the systems itself.
    for (ParticleSystemQuad* system : systems)
        system->unscheduleUpdate();
    // Warm up until the pools are about full.
    for (int i = 0; i < 180; ++i)
        for (ParticleSystemQuad* system : systems)
            system->update(kStep);
    uint32_t live = 0;
    for (ParticleSystemQuad* system : systems)
        live += system->getParticleCount();

    const GLFunctions driver = gl;
    if (nullGL)
        gl = bench::nullDrawingDriver(driver);
    unsigned char pixel[4];
    uint32_t drawCalls = 0;
    for (auto _ : state) {
        for (ParticleSystemQuad* system : systems) {
            system->savePreviousState();
            system->update(kStep);
            system->updateQuads(0.5f, 0.5f);
        }
        director->mainLoop(&noTime);
        drawCalls = drawCallCount;
        gl.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }
    gl = driver;
    state.counters["draw_calls"] = drawCalls;
    state.counters["live"] = live;
    state.counters["per_particle"] = benchmark::Counter(
        kParticles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);

    director->end();
    director->mainLoop(nullptr);
    texture->release();
}
BENCHMARK(BM_Particles)
    ->ArgNames({"layout", "driver"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
