// The editor's picking on a level of 10,000 objects (static boxes and balls of mixed sizes over
// 1,250 m, in rows up to 16 m high): a touch pick's heap allocations (operator new and malloc,
// through which the physics world takes its memory) and its time per pick with the 50th and 99th
// percentiles; and the rectangle pick beside a linear scan that tests every object's body bounds
// against the same rectangle, over the whole level and over a 20 m wide rectangle. Read the
// rectangle figures as the ratio of the two.
#include "bench/editor/core/BenchLevel.h"
#include "bench/support/CpuTime.h"
#include "editor/tools/EditorPicking.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <set>
#include <vector>

namespace {

using namespace editor_bench;

constexpr int kObjects = 10000;
constexpr float kLevelLength = 1250.0f;
constexpr float kLevelHeight = 16.0f;

struct BenchLevel {
    BenchLevel() {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        BenchRandom random;
        fillLevel(*world, random, kObjects, kLevelLength, kLevelHeight, true);
        selection = std::make_unique<ObjectGroupSelection>(nullptr, world.get());
        picking = std::make_unique<EditorPicking>(world.get(), selection.get());
        for (int i = 0; i < 4096; ++i) {
            points.emplace_back(random.next() * kLevelLength * 64.0f, random.next() * kLevelHeight * 64.0f);
        }
    }
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    std::unique_ptr<ObjectGroupSelection> selection;
    std::unique_ptr<EditorPicking> picking;
    std::vector<engine::Point> points;
};

BenchLevel& level() {
    static BenchLevel built;
    return built;
}

void pickAt(benchmark::State& state) {
    BenchLevel& bench = level();
    std::vector<q::GameObject*> list;
    list.reserve(64);
    // Warm: the kept lists reach their sizes and the physics pool has its blocks.
    for (const engine::Point& point : bench.points) {
        list.clear();
        bench.picking->pickAt(point, nullptr, &list);
    }
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(state.max_iterations));
    size_t next = 0;
    int64_t found = 0;
    const long before = allocationsSoFar();
    for (auto _ : state) {
        const engine::Point& point = bench.points[next++ % bench.points.size()];
        list.clear();
        const bench::CpuStopwatch watch;
        q::GameObject* best = bench.picking->pickAt(point, nullptr, &list);
        const double ms = watch.milliseconds();
        benchmark::DoNotOptimize(best);
        found += best ? 1 : 0;
        samples.push_back(ms);
    }
    const long allocations = allocationsSoFar() - before;
    state.counters["allocs_per_pick"] =
        static_cast<double>(allocations) / static_cast<double>(samples.size());
    state.counters["p50_ms"] = bench::percentile(samples, 0.50);
    state.counters["p99_ms"] = bench::percentile(samples, 0.99);
    state.counters["max_ms"] = bench::percentile(samples, 1.0);
    state.counters["hit_share"] = static_cast<double>(found) / static_cast<double>(samples.size());
}

// The rectangle of the run's argument in metres wide (0: the whole level), from x = 100 m.
void rectangleCorners(int64_t width, engine::Point& first, engine::Point& second) {
    if (width == 0) {
        first = engine::Point(-64.0f, -64.0f);
        second = engine::Point((kLevelLength + 1.0f) * 64.0f, (kLevelHeight + 1.0f) * 64.0f);
    } else {
        first = engine::Point(100.0f * 64.0f, 0.0f);
        second = engine::Point((100.0f + static_cast<float>(width)) * 64.0f, kLevelHeight * 64.0f);
    }
}

void pickInRect(benchmark::State& state) {
    BenchLevel& bench = level();
    engine::Point first, second;
    rectangleCorners(state.range(0), first, second);
    for (auto _ : state) {
        bench.picking->pickInRect(first, second);
        benchmark::DoNotOptimize(bench.picking->highlightSet().size());
    }
    state.counters["highlighted"] = static_cast<double>(bench.picking->highlightSet().size());
    bench.picking->clearTouchState();
}

// Every object's body bounds tested against the same rectangle, the overlapping objects gathered
// into a set as the rectangle pick gathers them.
void linearScan(benchmark::State& state) {
    BenchLevel& bench = level();
    engine::Point first, second;
    rectangleCorners(state.range(0), first, second);
    b2AABB rectangle;
    rectangle.lowerBound = b2Vec2(std::min(first.x, second.x) / 64.0f, std::min(first.y, second.y) / 64.0f);
    rectangle.upperBound = b2Vec2(std::max(first.x, second.x) / 64.0f, std::max(first.y, second.y) / 64.0f);
    size_t taken = 0;
    for (auto _ : state) {
        std::set<q::GameObject*> inside;
        for (q::GameObject* object : bench.world->m_allObjects) {
            const b2Body* body = object->body();
            if (!body) {
                continue;
            }
            for (const b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
                b2AABB box;
                fixture->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
                if (b2TestOverlap(box, rectangle)) {
                    inside.insert(object);
                    break;
                }
            }
        }
        taken = inside.size();
        benchmark::DoNotOptimize(taken);
    }
    state.counters["highlighted"] = static_cast<double>(taken);
}

} // namespace

BENCHMARK(pickAt)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(pickInRect)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(linearScan)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
