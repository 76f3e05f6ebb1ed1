// World::tick on a generated level that holds every element family, each switched on (magnets pull
// and fans blow, as in the sample's levels), against the Box2D step inside the same tick with the
// contact callbacks counted as the tick's, and the allocations per tick (operator new and malloc).
// The families are also timed one at a time (the same level with only that family placed), to tell
// which kinds weigh most on a tick. The sample data set is read from the build's data folder, which
// building the benchmark fills; without it the program fails.
#include "bench/game/world/sim/TickMeasures.h"
#include "tools/common/EveryFamilyLevel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

using tools::Families;
const char* const kFamilyNames[] = {"all", "obstacles", "items", "lasers+portals", "forces", "logic", "none"};

void familyTick(benchmark::State& state) {
    const auto families = static_cast<Families>(state.range(0));
    tools::EveryFamilyWorld level(families, static_cast<int>(state.range(1)));
    World& world = *level.world;
    for (int i = 0; i < 60; ++i) {
        world.tick();
    }
    bench::StepTimingClock stepClock;
    world.setStepClock(&stepClock);
    {
        bench::TimedContactListener contacts(*world.m_physicsWorld, world.contactListener());
        bench::runTicks(
            state, [&] { world.tick(); }, &stepClock, &contacts);
    }
    world.setStepClock(&level.still);
    state.counters["bodies"] = static_cast<double>(world.m_physicsWorld->GetBodyCount());
    state.SetLabel(kFamilyNames[state.range(0)]);
}

} // namespace

// Eight copies of each family fill the camera's reach (x 6 to 35 m); the level goes on dormant
// beyond it. Each case runs five times on a fresh world and shows the mean, median and spread of
// its figures: on a loaded machine one run's ratio wanders by a few hundredths, the median much
// less.
BENCHMARK(familyTick)
    ->ArgsProduct({{static_cast<int64_t>(Families::All)}, {4, 8}})
    ->ArgsProduct({{static_cast<int64_t>(Families::Obstacles), static_cast<int64_t>(Families::Items),
                    static_cast<int64_t>(Families::LasersAndPortals), static_cast<int64_t>(Families::Forces),
                    static_cast<int64_t>(Families::Logic), static_cast<int64_t>(Families::None)},
                   {8}})
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    std::string error;
    if (!tools::loadEveryFamilyData(QUILLOW_DATA_RESOURCES, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
