#pragma once

// The editor benchmarks' level: static boxes of the picking's four kinds at random places over the
// level's length, in rows up to its height, built the same on every run.
#include "bench/support/CpuTime.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/World.h"
#include "tools/common/AllocationCounter.h"
#include "tools/common/StandInWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace editor_bench {

// A small generator of its own, so that every run builds the same level.
struct BenchRandom {
    uint32_t state = 12345u;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
};

// Adds `count` boxes to the world; with wideEveryThird every third is a long slab. The objects, in the
// order added.
inline std::vector<q::GameObject*> fillLevel(World& world, BenchRandom& random, int count, float length,
                                             float height, bool wideEveryThird) {
    const int32_t types[4] = {q::ObjectType::Obstacle, q::ObjectType::Item, q::ObjectType::Trigger,
                              q::ObjectType::BlackFiller};
    std::vector<q::GameObject*> objects;
    objects.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float x = random.next() * length;
        const float y = random.next() * height;
        const int32_t type = types[i % 4];
        tools::StandInBody* object =
            wideEveryThird && i % 3 == 0
                ? new tools::StandInBody(type, b2_staticBody, 0.2f + random.next() * 2.0f,
                                         0.2f + random.next())
                : new tools::StandInBody(type, b2_staticBody, 0.3f + random.next() * 0.5f,
                                         0.3f + random.next() * 0.5f);
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        object->createBody(q::Position{x, y, 0.0f}, 0.0f);
        world.addObject(object, true, false);
        objects.push_back(object);
    }
    return objects;
}

// Heap allocations so far, each counted once: the calls of malloc, calloc and realloc (through which
// the physics world takes its memory, and through which the counting operator new takes its own); only
// operator new's when the C functions are not counted (under the sanitizers).
inline long allocationsSoFar() {
    return tools::countsMallocCalls() ? tools::mallocCalls() : tools::heapAllocations();
}

// Runs `frame` 600 times per benchmark iteration, each on this thread's CPU clock, and gives the
// times in the stopwatch unit `perSample` picks (its milliseconds or microseconds). Counters:
// allocs_per_frame (operator new and malloc), and elsewhere_allocs: what the program's other threads
// allocate over as many empty stopwatch reads, with no frame run.
template <typename Frame>
std::vector<double> timeFrames(benchmark::State& state, double (bench::CpuStopwatch::*perSample)() const,
                               Frame&& frame) {
    constexpr int kFrames = 600;
    std::vector<double> samples;
    samples.reserve(kFrames);
    long allocations = 0;
    long elsewhere = 0;
    for (auto _ : state) {
        const long quiet = allocationsSoFar();
        for (int i = 0; i < kFrames; ++i) {
            const bench::CpuStopwatch watch;
            benchmark::DoNotOptimize(watch);
        }
        elsewhere = allocationsSoFar() - quiet;
        const long before = allocationsSoFar();
        for (int i = 0; i < kFrames; ++i) {
            const bench::CpuStopwatch watch;
            frame();
            samples.push_back((watch.*perSample)());
        }
        allocations = allocationsSoFar() - before;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<size_t>(samples.size(), 1));
    state.counters["elsewhere_allocs"] = static_cast<double>(elsewhere);
    return samples;
}

} // namespace editor_bench
