// Switching whether an obstacle is a mirror for laser beams (id 217) in the level editor: every
// laser of the level traces its beam again at once. Fifty laser posts, each between two mirror
// slabs with 25 reflections, so every beam has its full 20 pieces. Measured: one apply with its
// percentiles, and one trace of every beam on its own ("retrace_only") as the floor.
#include "bench/game/world/sim/PushBenchData.h"
#include "bench/support/CpuTime.h"
#include "engine/core/files/FileUtils.h"
#include "game/elements/lasers/Laser.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/sim/GameRegistration.h"
#include "services/gamedata/GameData.h"
#include "tools/common/ObstacleData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Also the count the apply benchmark demands of the built level: one post without a laser and it
// stops with an error.
constexpr int32_t kLasers = 50;
constexpr int32_t kStoneSlab = 1;
constexpr int32_t kMirrorProperty = 217;

// The level both benchmarks trace. The renderer is declared before the world that takes its
// address, so it is destroyed after it. The pointers to lasers and to the switched slab are plain
// ones, good only while this struct lives.
struct RetraceWorld {
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    std::vector<q::Laser*> lasers;
    q::Obstacle* switched = nullptr;

    // Needs the world to exist already, so the constructor calls it only after making one.
    q::Obstacle* obstacle(int32_t definition, float x, float y) {
        auto* made = new q::Obstacle(World::instance(), definition, q::Position{x, y, 0.0f});
        made->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(made, true, true);
        // A body is made here only when adding the obstacle left it without one, so it never gets
        // a second.
        if (!made->body()) {
            made->createBody(q::Position{x, y, 0.0f}, 0.0f);
        }
        return made;
    }

    RetraceWorld() {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        if (!world->m_physicsWorld) {
            world->createPhysicsWorld();
        }
        for (int32_t i = 0; i < kLasers; ++i) {
            // Posts stand 4 apart, from x = 0 to x = 196, each with its slabs 3 above and 3 below.
            const float x = static_cast<float>(i) * 4.0f;
            q::Obstacle* post = obstacle(q::ObstacleId::LaserHolder, x, 0.0f);
            obstacle(kStoneSlab, x, 3.0f);
            obstacle(kStoneSlab, x, -3.0f);
            // A post that yields no laser is left out of the list, which is how the size check
            // later notices it.
            if (q::Laser* laser = q::placeEmitterLaser(*world, post, true)) {
                laser->maxReflections = 25;
                laser->range = 10.0f;
                lasers.push_back(laser);
            }
        }
        // A mirror away from every beam: its switch costs the retrace alone.
        switched = obstacle(kStoneSlab, -20.0f, 0.0f);
        world->m_editor = true;
        WorldServices::editorMode = [] { return EditorMode::Editing; };
    }
    // The editor mode hook is static and would outlast this level. The destructor's body runs
    // before the members go, so the hook is already cleared while the world is torn down.
    ~RetraceWorld() { WorldServices::editorMode = nullptr; }
};

void BM_ApplyMirrorSwitch(benchmark::State& state) {
    if (!bench::loadPushBenchData(true)) {
        state.SkipWithError("no sample data");
        return;
    }
    RetraceWorld level;
    if (level.lasers.size() != static_cast<size_t>(kLasers)) {
        state.SkipWithError("the laser posts got no lasers");
        return;
    }
    // Reflections and range were set after the lasers were placed, so the beams are traced once
    // more before their pieces are counted.
    q::updateAllLaserBeams(*level.world);
    if (level.lasers.front()->lastCastCount() != 20) {
        state.SkipWithError("the beams do not have 20 pieces");
        return;
    }
    std::vector<uint64_t> nanos;
    nanos.reserve(100000);
    float on = 0.0f;
    for (auto _ : state) {
        // Flips 1, 0, 1, 0 and so on, so each apply brings a value different from the last.
        on = on != 0.0f ? 0.0f : 1.0f;
        const uint64_t start = bench::threadCpuNanoseconds();
        q::applyPropertyValue({level.switched}, kMirrorProperty, on);
        // The clock is read before the sample is stored, so storing it is not in the percentiles.
        nanos.push_back(bench::threadCpuNanoseconds() - start);
    }
    state.counters["pieces"] = static_cast<double>(level.lasers.front()->lastCastCount());
    bench::reportPushPercentiles(state, nanos);
}

void BM_RetraceOnly(benchmark::State& state) {
    // The data loads once per process; a later call returns the first one's result.
    if (!bench::loadPushBenchData(true)) {
        state.SkipWithError("no sample data");
        return;
    }
    RetraceWorld level;
    std::vector<uint64_t> nanos;
    nanos.reserve(100000);
    for (auto _ : state) {
        const uint64_t start = bench::threadCpuNanoseconds();
        q::updateAllLaserBeams(*level.world);
        nanos.push_back(bench::threadCpuNanoseconds() - start);
    }
    bench::reportPushPercentiles(state, nanos);
}

BENCHMARK(BM_ApplyMirrorSwitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RetraceOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
