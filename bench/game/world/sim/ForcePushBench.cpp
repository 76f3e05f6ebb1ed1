// A value source driving the strength of blow vacuums while a level plays: one curve feeding
// property 182 of 20 vacuums, pushed once a tick. Measured: the push-and-apply part of a tick (the
// signal network's update) with its percentiles and the heap allocations per push. A world without
// a renderer makes no particle systems, so the strength's tuning of the stream effect is not part
// of the figure.
#include "bench/game/world/sim/PushBenchData.h"
#include "bench/support/CpuTime.h"
#include "engine/core/files/FileUtils.h"
#include "game/elements/forces/BlowVacuum.h"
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

constexpr int32_t kVacuums = 20;
constexpr int32_t kStrengthId = 182;

struct VacuumWorld {
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    q::SignalSystem::SignalNetwork* network = nullptr;
    std::vector<q::BlowVacuum*> vacuums;

    VacuumWorld() {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        network = dynamic_cast<q::SignalSystem::SignalNetwork*>(world->m_logic.get());
        auto* curve = new q::SignalSystem::ValueSourceCurve();
        curve->setPlacementAll(q::Position{0.0f, 20.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(curve, true, true);
        curve->from = 0.0f;
        curve->to = 30.0f;
        curve->duration = 90;
        curve->loop = true;
        curve->pingPong = true;
        for (int32_t v = 0; v < kVacuums; ++v) {
            const float x = static_cast<float>(v) * 4.0f;
            auto* vacuum = new q::BlowVacuum(world.get(), q::Position{x, 2.0f, 0.0f});
            vacuum->setPlacementAll(q::Position{x, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
            world->addObject(vacuum, true, true);
            vacuums.push_back(vacuum);
            curve->addTarget(vacuum, kStrengthId, false, false);
        }
        if (network) {
            network->start();
            network->restart(false);
        }
    }
};

void BM_VacuumStrengthPush(benchmark::State& state) {
    if (!bench::loadPushBenchData(false)) {
        state.SkipWithError("no sample data");
        return;
    }
    VacuumWorld push;
    if (!push.network) {
        state.SkipWithError("no signal network");
        return;
    }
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
        ++pushes;
    }
    const long allocations = tools::heapAllocations() - before;
    state.counters["allocs/push"] =
        static_cast<double>(allocations) / static_cast<double>(pushes ? pushes : 1);
    state.counters["strength"] = push.vacuums.front()->blowStrength;
    bench::reportPushPercentiles(state, nanos);
}

} // namespace

BENCHMARK(BM_VacuumStrengthPush)->Unit(benchmark::kMillisecond)->Iterations(5000);
BENCHMARK_MAIN();
