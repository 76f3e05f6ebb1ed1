// The editor's undo history on levels of 1,000 and 10,000 objects (pine crates and stone slabs in
// rows over the level's length, besides the borders, three checkpoints and the end point), in the
// real editor scene over the sample data, drawn by a hidden GL context, with the slot files written
// into a temporary user folder:
//   pushUndoSnapshot  the level written uncompressed, then autosaved (slot data file and index);
//                     reported: p50_ms, p99_ms, max_ms (wall clock), cpu_p50_ms and cpu_p99_ms (this
//                     thread's CPU time), snapshot_kB (one snapshot) and history_MB
//                     (the 21 kept snapshots)
//   stepHistory       one undo or redo (the level read, the world reset, the refresh, the backup
//                     written compressed and the index written twice); the same percentiles
// Each step is timed alone, so the percentiles are per call. Run under Xvfb (scripts/test-env.sh).
#include "bench/editor/core/EditorBenchSetup.h"
#include "bench/support/BenchGL.h"
#include "bench/support/CpuTime.h"

#include "editor/model/EditorController.h"
#include "editor/model/EditorScene.h"
#include "editor/model/EditorScreens.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/GameRegistration.h"
#include "online/content/OnlineContent.h"
#include "platform/Clock.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/WorldKeeper.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using editor_bench::benchClock;
using editor_bench::crateLevel;
using editor_bench::prepareEditorBench;

constexpr int32_t kRows = 8;

// The editor scene on a level of `count` objects, opened and given a slot by its first autosave.
struct EditorOnLevel {
    explicit EditorOnLevel(int32_t count) {
        scene = editor_bench::openEditorOn(crateLevel(count, kRows), world);
        if (!scene) {
            return;
        }
        controller = scene->controller();
        world->m_level->slotNumber = -1;
        controller->pushUndoSnapshot();
    }
    ~EditorOnLevel() { editor_bench::closeEditor(scene); }
    World* world = nullptr;
    EditorScene* scene = nullptr;
    EditorController* controller = nullptr;
};

// Each call on the wall clock and on this thread's CPU clock: on a loaded machine the wall clock's
// slowest calls hold the waits for a core, the CPU clock's the work alone.
struct Samples {
    std::vector<double> ms;
    std::vector<double> cpuMs;
    template <typename Call> void time(Call&& call) {
        const bench::CpuStopwatch cpu;
        const auto start = std::chrono::steady_clock::now();
        call();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpuMs.push_back(cpu.milliseconds());
    }
    void report(benchmark::State& state) {
        state.counters["p50_ms"] = bench::percentile(ms, 0.50);
        state.counters["p99_ms"] = bench::percentile(ms, 0.99);
        state.counters["max_ms"] = bench::percentile(ms, 1.0);
        state.counters["cpu_p50_ms"] = bench::percentile(cpuMs, 0.50);
        state.counters["cpu_p99_ms"] = bench::percentile(cpuMs, 0.99);
    }
};

void pushUndoSnapshot(benchmark::State& state) {
    if (!prepareEditorBench("undo-bench", nullptr)) {
        state.SkipWithError("no GL context or sample data (run under Xvfb)");
        return;
    }
    const uint64_t missing = ShapeCache::instance().missingLookups();
    EditorOnLevel editor(static_cast<int32_t>(state.range(0)));
    if (!editor.controller || editor.world->m_level->slotNumber < 1) {
        state.SkipWithError("the editor did not open the level in a slot");
        return;
    }
    if (!editor_bench::everyBodyFound(state, missing)) {
        return;
    }
    Samples samples;
    for (auto _ : state) {
        samples.time([&] { editor.controller->pushUndoSnapshot(); });
    }
    if (!editor_bench::everyBodyFound(state, missing)) {
        return;
    }
    samples.report(state);
    size_t bytes = 0;
    for (const std::vector<uint8_t>& snapshot : editor.controller->undoHistory()) {
        bytes += snapshot.size();
    }
    state.counters["snapshots"] = static_cast<double>(editor.controller->undoHistory().size());
    state.counters["snapshot_kB"] =
        static_cast<double>(editor.controller->undoHistory().back().size()) / 1024.0;
    state.counters["history_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["objects"] = static_cast<double>(editor.world->m_levelObjects.size());
}

void stepHistory(benchmark::State& state) {
    if (!prepareEditorBench("undo-bench", nullptr)) {
        state.SkipWithError("no GL context or sample data (run under Xvfb)");
        return;
    }
    const uint64_t missing = ShapeCache::instance().missingLookups();
    EditorOnLevel editor(static_cast<int32_t>(state.range(0)));
    if (!editor.controller || editor.world->m_level->slotNumber < 1) {
        state.SkipWithError("the editor did not open the level in a slot");
        return;
    }
    if (!editor_bench::everyBodyFound(state, missing)) {
        return;
    }
    while (editor.controller->undoHistory().size() < 21) {
        editor.controller->pushUndoSnapshot();
    }
    int32_t direction = 1;
    Samples samples;
    for (auto _ : state) {
        const auto size = static_cast<int32_t>(editor.controller->undoHistory().size());
        const int32_t position = editor.controller->historyPosition();
        if (position + direction < 0 || position + direction >= size) {
            direction = -direction;
        }
        benchClock().advanceMilliseconds(150);
        samples.time([&] { editor.controller->stepHistory(direction); });
        if (editor.controller->historyPosition() == position) {
            state.SkipWithError("a step did not move");
            break;
        }
    }
    if (!editor_bench::everyBodyFound(state, missing)) {
        return;
    }
    samples.report(state);
    state.counters["objects"] = static_cast<double>(editor.world->m_levelObjects.size());
}

} // namespace

BENCHMARK(pushUndoSnapshot)->Arg(1000)->Arg(10000)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(stepHistory)->Arg(1000)->Arg(10000)->Iterations(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
