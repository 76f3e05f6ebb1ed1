// Value sources publishing into value sources while a level plays: 200 curves, each feeding the
// target (31) of a variable of its own, which publishes at once into the density (100) of five
// obstacles. Measured: the push, apply and publish part of a tick (the signal network's update)
// with its percentiles, and the heap allocations per curve push after the warm-up.
#include "bench/game/world/sim/PushBenchData.h"
#include "bench/support/CpuTime.h"
#include "engine/core/files/FileUtils.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/ValueSourceCurve.h"
#include "game/logic/ValueSourceState.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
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

constexpr int32_t kLogicCurves = 200;
constexpr int32_t kSlidersPerVariable = 5;

// Builds the chain curve, variable, five obstacles, 200 times over. The network pointer is
// borrowed from the world, and stays null if the world's logic is of another type; the benchmark
// checks that before its first tick.
struct LogicPushWorld {
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    q::SignalSystem::SignalNetwork* network = nullptr;

    LogicPushWorld() {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        network = dynamic_cast<q::SignalSystem::SignalNetwork*>(world->m_logic.get());
        for (int32_t c = 0; c < kLogicCurves; ++c) {
            const float x = static_cast<float>(c) * 2.0f;
            auto* curve = new q::SignalSystem::ValueSourceCurve();
            curve->setPlacementAll(q::Position{x, 20.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
            world->addObject(curve, true, true);
            curve->from = 0.0f;
            curve->to = 1.0f;
            // Durations run from 30 to 36: curve 0 gets 30, curve 6 gets 36, curve 7 gets 30
            // again. The curves therefore do not all turn round on the same tick.
            curve->duration = 30 + c % 7;
            curve->loop = true;
            curve->pingPong = true;
            auto* variable = new q::SignalSystem::ValueSourceVariable();
            variable->setPlacementAll(q::Position{x, 22.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
            world->addObject(variable, true, true);
            variable->smoothing = false;
            curve->addTarget(variable, 31, false, false);
            for (int32_t o = 0; o < kSlidersPerVariable; ++o) {
                // One running index over all obstacles gives each its own place: curve 1, obstacle
                // 2 is index 7, so x = 21. The last of the 1000 stands at x = 2997.
                const float ox = static_cast<float>(c * kSlidersPerVariable + o) * 3.0f;
                auto* obstacle = new q::Obstacle(World::instance(), 2, q::Position{ox, 1.0f, 0.0f});
                obstacle->setPlacementAll(q::Position{ox, 1.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
                world->addObject(obstacle, true, true);
                if (!obstacle->body()) {
                    obstacle->createBody(q::Position{ox, 1.0f, 0.0f}, 0.0f);
                }
                variable->addTarget(obstacle, 100, false, false);
            }
        }
        // Started only once every curve, variable and target is in place.
        if (network) {
            network->start();
            network->restart(false);
        }
    }
};

void BM_LogicPushAndPublish(benchmark::State& state) {
    if (!bench::loadPushBenchData(true)) {
        state.SkipWithError("no sample data");
        return;
    }
    LogicPushWorld push;
    if (!push.network) {
        state.SkipWithError("no signal network");
        return;
    }
    // Two rounds of the longest curve: every vector reaches its size.
    for (int32_t tick = 1; tick <= 120; ++tick) {
        // The tick is set before each update, here and in the timed loop, which carries on at 121
        // so the network sees no gap.
        push.world->m_tick = tick;
        push.network->updateActive();
    }
    std::vector<uint64_t> nanos;
    nanos.reserve(100000);
    int32_t tick = 121;
    long pushes = 0;
    // Read after the samples' memory is reserved, so that allocation is not counted. The 2000
    // iterations stay well below the 100000 reserved, so storing samples adds none either.
    const long before = tools::heapAllocations();
    for (auto _ : state) {
        push.world->m_tick = tick++;
        const uint64_t start = bench::threadCpuNanoseconds();
        push.network->updateActive();
        nanos.push_back(bench::threadCpuNanoseconds() - start);
        // Counts one push per curve and tick, 400000 over 2000 iterations. What the variables
        // publish onward is not counted as pushes, but its allocations fall into the same ratio.
        pushes += kLogicCurves;
    }
    // Taken before the counters are filled in, since adding those entries can allocate too.
    const long allocations = tools::heapAllocations() - before;
    state.counters["allocs/push"] =
        static_cast<double>(allocations) / static_cast<double>(pushes ? pushes : 1);
    std::sort(nanos.begin(), nanos.end());
    if (!nanos.empty()) {
        auto at = [&nanos](double q) {
            // The index is rounded down: with 2000 samples, p50 reads index 999 (from 999.5) and
            // p99 index 1979 (from 1979.01). The samples must be sorted first, and an empty list
            // would make the size minus one wrap round, hence the check above.
            return static_cast<double>(nanos[static_cast<size_t>(q * static_cast<double>(nanos.size() - 1))]);
        };
        state.counters["p50_ms"] = at(0.50) / 1.0e6;
        state.counters["p99_ms"] = at(0.99) / 1.0e6;
    }
}

} // namespace

// A fixed count makes each run cover the same ticks, 121 to 2120, and so the same stretch of the
// curves.
BENCHMARK(BM_LogicPushAndPublish)->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK_MAIN();
