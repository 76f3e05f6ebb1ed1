// A value source driving the colour mix (159) of 100 fillers while a level plays: one curve pushes
// once a tick and every filler's colour is mixed again. Measured: the push part of a tick (the
// signal network's update) with its percentiles, and the heap allocations per push.
#include "bench/game/world/sim/PushBenchData.h"
#include "bench/support/CpuTime.h"
#include "engine/core/files/FileUtils.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/ValueSourceCurve.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/GameRegistration.h"
#include "services/gamedata/GameData.h"
#include "tools/common/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A world without a display holds one curve and 100 fillers that are all its targets, and the
// signal network carries the values between them. The network is started once everything is
// connected, runs 60 ticks unmeasured, and then runs one tick per iteration. Each tick sets the
// world's tick number before updating the network, and only the update is timed, in CPU time of
// this thread.
constexpr int32_t kFillers = 100;
constexpr int32_t kMixProperty = 159;

void BM_FillerBlendPush(benchmark::State& state) {
    if (!bench::loadPushBenchData(false)) {
        state.SkipWithError("no sample data");
        return;
    }
    NullWorldRenderer renderer;
    auto world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
    // The network belongs to the world, so this pointer is valid only while the world lives.
    auto* network = dynamic_cast<q::SignalSystem::SignalNetwork*>(world->m_logic.get());
    if (!network) {
        state.SkipWithError("no signal network");
        return;
    }
    auto* curve = new q::SignalSystem::ValueSourceCurve();
    curve->setPlacementAll(q::Position{0.0f, 20.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    world->addObject(curve, true, true);
    curve->from = 0.0f;
    curve->to = 1.0f;
    curve->duration = 45;
    curve->loop = true;
    curve->pingPong = true;
    for (int32_t i = 0; i < kFillers; ++i) {
        // A grid of ten by ten, 5 apart: filler 37 stands at (35, 15).
        const q::Position at{static_cast<float>(i % 10) * 5.0f, static_cast<float>(i / 10) * 5.0f, 0.0f};
        auto* filler = new q::BlackFiller(World::instance(), at, 0, i % 2 == 1, true, true);
        world->addObject(filler, true, true);
        filler->setColorId1(1);
        filler->setColorId2(3);
        curve->addTarget(filler, kMixProperty, false, false);
    }
    network->start();
    network->restart(false);
    // Work done only in the first ticks stays out of the timings and the allocation count.
    for (int32_t tick = 1; tick <= 60; ++tick) {
        world->m_tick = tick;
        network->updateActive();
    }
    std::vector<uint64_t> nanos;
    // Reserved before the allocation count is read, and well above the 5,000 iterations, so
    // storing a sample never allocates and is not counted as a push's allocation.
    nanos.reserve(100000);
    // Carries on from the 60 ticks above, so the tick number neither repeats nor jumps.
    int32_t tick = 61;
    long pushes = 0;
    const long before = tools::heapAllocations();
    for (auto _ : state) {
        world->m_tick = tick++;
        const uint64_t start = bench::threadCpuNanoseconds();
        network->updateActive();
        nanos.push_back(bench::threadCpuNanoseconds() - start);
        ++pushes;
    }
    const long allocations = tools::heapAllocations() - before;
    state.counters["allocs/push"] =
        static_cast<double>(allocations) / static_cast<double>(pushes ? pushes : 1);
    std::sort(nanos.begin(), nanos.end());
    // Takes the sample at the rounded-down rank: with 5,000 samples, 0.50 gives index 2499 and
    // 0.99 gives 4949. The samples must be sorted and not empty, as size() - 1 would wrap around
    // at zero.
    auto at = [&nanos](double q) {
        return static_cast<double>(nanos[static_cast<size_t>(q * static_cast<double>(nanos.size() - 1))]);
    };
    if (!nanos.empty()) {
        state.counters["p50_ms"] = at(0.50) / 1.0e6;
        state.counters["p99_ms"] = at(0.99) / 1.0e6;
    }
}

} // namespace

BENCHMARK(BM_FillerBlendPush)->Unit(benchmark::kMillisecond)->Iterations(5000);
BENCHMARK_MAIN();
