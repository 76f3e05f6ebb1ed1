// Value sources driving editable properties while a level plays: 200 curves, each feeding the
// opacity, density, friction and both dampings (ids 1, 100, 105, 107, 108) of five obstacles of
// its own, pushed once a tick. Measured: the push-and-apply part of a tick (the signal network's
// update) with its percentiles and the heap allocations per push, and the same values stored into
// the members and bodies directly, as the floor the handlers are compared with ("vs_direct").
#include "bench/game/world/sim/PushBenchData.h"
#include "bench/support/CpuTime.h"
#include "engine/core/files/FileUtils.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/ValueSourceCurve.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/GameRegistration.h"
#include "services/gamedata/GameData.h"
#include "tools/common/AllocationCounter.h"
#include "tools/common/ObstacleData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kCurves = 200;
constexpr int32_t kObstaclesPerCurve = 5;
constexpr int32_t kDrivenIds[] = {1, 100, 105, 107, 108};

struct PushWorld {
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    q::SignalSystem::SignalNetwork* network = nullptr;
    std::vector<q::Obstacle*> obstacles;

    PushWorld() {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        network = dynamic_cast<q::SignalSystem::SignalNetwork*>(world->m_logic.get());
        for (int32_t c = 0; c < kCurves; ++c) {
            auto* curve = new q::SignalSystem::ValueSourceCurve();
            curve->setPlacementAll(q::Position{static_cast<float>(c), 20.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
            world->addObject(curve, true, true);
            curve->from = 0.0f;
            curve->to = 1.0f;
            curve->duration = 30 + c % 7;
            curve->loop = true;
            curve->pingPong = true;
            for (int32_t o = 0; o < kObstaclesPerCurve; ++o) {
                const float x = static_cast<float>(c * kObstaclesPerCurve + o) * 3.0f;
                auto* obstacle = new q::Obstacle(World::instance(), 2, q::Position{x, 1.0f, 0.0f});
                obstacle->setPlacementAll(q::Position{x, 1.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
                world->addObject(obstacle, true, true);
                if (!obstacle->body()) {
                    obstacle->createBody(q::Position{x, 1.0f, 0.0f}, 0.0f);
                }
                obstacles.push_back(obstacle);
                for (int32_t id : kDrivenIds) {
                    curve->addTarget(obstacle, id, false, false);
                }
            }
        }
        if (network) {
            network->start();
            network->restart(false);
        }
    }
};

// The values of one push written straight into the members and the bodies: what the handlers add
// is the definition's conversion and the row's dispatch.
void storeDirectly(PushWorld& push, float value) {
    for (q::Obstacle* obstacle : push.obstacles) {
        obstacle->setEditorOpacity(value);
        obstacle->setBodyParam(0, value);
        obstacle->setBodyParam(1, value);
        obstacle->setBodyParam(3, value);
        obstacle->setBodyParam(4, value);
        if (b2Body* body = obstacle->body()) {
            for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
                f->SetDensity(value);
                f->SetFriction(value);
            }
            body->ResetMassData();
            body->SetLinearDamping(60.0f * value);
            body->SetAngularDamping(60.0f * value);
        }
    }
}

// The median time of `count` direct stores on the world, in nanoseconds.
double directMedianNanoseconds(PushWorld& push, int count) {
    std::vector<uint64_t> nanos;
    nanos.reserve(static_cast<size_t>(count));
    float value = 0.0f;
    for (int i = 0; i < count; ++i) {
        value = value > 1.0f ? 0.0f : value + 0.01f;
        const uint64_t start = bench::threadCpuNanoseconds();
        storeDirectly(push, value);
        nanos.push_back(bench::threadCpuNanoseconds() - start);
    }
    std::sort(nanos.begin(), nanos.end());
    return static_cast<double>(nanos[nanos.size() / 2]);
}

void BM_PushAndApply(benchmark::State& state) {
    if (!bench::loadPushBenchData(true)) {
        state.SkipWithError("no sample data");
        return;
    }
    PushWorld push;
    if (!push.network) {
        state.SkipWithError("no signal network");
        return;
    }
    // Warm: every vector reaches its size.
    for (int32_t tick = 1; tick <= 60; ++tick) {
        push.world->m_tick = tick;
        push.network->updateActive();
    }
    std::vector<uint64_t> nanos;
    nanos.reserve(100000);
    int32_t tick = 61;
    long pushes = 0;
    const long before = tools::heapAllocations();
    for (auto _ : state) {
        push.world->m_tick = tick++;
        const uint64_t start = bench::threadCpuNanoseconds();
        push.network->updateActive();
        nanos.push_back(bench::threadCpuNanoseconds() - start);
        pushes += kCurves;
    }
    const long allocations = tools::heapAllocations() - before;
    state.counters["allocs/push"] =
        static_cast<double>(allocations) / static_cast<double>(pushes ? pushes : 1);
    bench::reportPushPercentiles(state, nanos);
    // The handlers' median against the direct stores' median on the same obstacles.
    const double direct = directMedianNanoseconds(push, 2000);
    if (direct > 0.0) {
        state.counters["vs_direct"] = state.counters["p50_ms"] * 1.0e6 / direct;
    }
}

void BM_DirectStores(benchmark::State& state) {
    if (!bench::loadPushBenchData(true)) {
        state.SkipWithError("no sample data");
        return;
    }
    PushWorld push;
    std::vector<uint64_t> nanos;
    nanos.reserve(100000);
    float value = 0.0f;
    for (auto _ : state) {
        value = value > 1.0f ? 0.0f : value + 0.01f;
        const uint64_t start = bench::threadCpuNanoseconds();
        storeDirectly(push, value);
        nanos.push_back(bench::threadCpuNanoseconds() - start);
    }
    bench::reportPushPercentiles(state, nanos);
}

} // namespace

BENCHMARK(BM_PushAndApply)->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(BM_DirectStores)->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK_MAIN();
