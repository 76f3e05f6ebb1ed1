// World::tick on generated levels of 200 and 1,000 box obstacles against the Box2D step inside the
// same tick, the contact callbacks counted as the tick's (what the activation, the keep sets and the
// contact recording cost on top of the physics), the allocations per tick, and a tick with 5,000 dormant
// obstacles out of reach of the camera.
#include "bench/game/world/sim/TickMeasures.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "tools/common/StandInWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Where the i-th of n boxes stands: columns 1 m apart over 30 m (all within the camera's reach),
// stacked rows.
b2Vec2 boxPlace(int i) {
    return b2Vec2(5.0f + static_cast<float>(i % 30), 0.5f + 0.81f * static_cast<float>(i / 30));
}

struct BenchWorld {
    explicit BenchWorld(int boxes, int dormant) {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&still);
        tools::addCheckpoints(*world, {5.5f, 2000.0f});
        add(new tools::BoxBlock(false, 40.0f), b2Vec2(20.0f, -0.5f));
        for (int i = 0; i < boxes; ++i) {
            add(new tools::BoxBlock(true, 0.4f), boxPlace(i));
        }
        for (int i = 0; i < dormant; ++i) {
            add(new tools::BoxBlock(true, 0.4f), b2Vec2(200.0f + 0.5f * static_cast<float>(i), 2.0f));
        }
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
    }
    void add(tools::BoxBlock* block, b2Vec2 p) {
        block->setPlacementAll(q::Position{p.x, p.y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(block, true, false);
    }
    NullWorldRenderer renderer;
    platform::FakeClock still;
    std::unique_ptr<World> world;
};

void worldTick(benchmark::State& state) {
    BenchWorld bench(static_cast<int>(state.range(0)), 0);
    for (int i = 0; i < 60; ++i) {
        bench.world->tick(); // settle: activation done, stacks resting
    }
    bench::StepTimingClock stepClock;
    bench.world->setStepClock(&stepClock);
    {
        bench::TimedContactListener contacts(*bench.world->m_physicsWorld, bench.world->contactListener());
        bench::runTicks(
            state, [&] { bench.world->tick(); }, &stepClock, &contacts);
    }
    bench.world->setStepClock(&bench.still);
}

void tickWithDormant(benchmark::State& state) {
    BenchWorld bench(200, static_cast<int>(state.range(0)));
    for (int i = 0; i < 60; ++i) {
        bench.world->tick();
    }
    for (auto _ : state) {
        bench.world->tick();
    }
}

} // namespace

BENCHMARK(worldTick)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(tickWithDormant)->Arg(0)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
