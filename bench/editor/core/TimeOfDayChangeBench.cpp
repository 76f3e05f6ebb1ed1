// The time-of-day changer's switching frame on the sample data: the editor scene on a level of the
// sample's background and foreground templates, changed to the next time of day with that time's
// first background (sprite sheets, ambience, theme, the background template, resets), timed as the
// one director frame in which the changer switches, under its darkest fade. Against it, the same
// level loaded from its bytes as an undo step loads it. Reported: p50_ms, p99_ms and max_ms of the
// switching frame, load_p50_ms and load_p99_ms, and ratio_p50 (switch / load). The switching frame
// should stay within 250 ms at p99. Run under Xvfb (scripts/test-env.sh).
#include "bench/editor/core/EditorBenchSetup.h"

#include "editor/model/EditorController.h"
#include "editor/screen/EditorScene.h"
#include "editor/screen/TimeOfDayChangerLayer.h"
#include "engine/core/base/PoolManager.h"
#include "game/world/physics/ShapeCache.h"
#include "online/content/OnlineContent.h"
#include "play/render/WorldRenderLayer.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/WorldKeeper.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using editor_bench::crateLevel;
using editor_bench::prepareEditorBench;

void runFrame() {
    float dt = 1.0f / 60.0f;
    engine::Director::instance()->mainLoop(&dt);
}

double percentile(std::vector<double> ms, double p) {
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0.0
                      : ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))];
}

void timeOfDaySwitchFrame(benchmark::State& state) {
    if (!prepareEditorBench("time-of-day-bench", nullptr)) {
        state.SkipWithError("no GL context or sample data (run under Xvfb)");
        return;
    }
    const uint64_t missing = ShapeCache::instance().missingLookups();
    loadTimeOfDayGraphics(timeOfDayFrom(0));
    WorldRenderLayer* layer = WorldRenderLayer::create();
    auto owned = std::make_unique<World>(nullptr, layer, new LevelInfo());
    World* world = owned.get();
    EditorOpening opening{OnlineContent::instance().currentLevel(), crateLevel(7, 1)};
    auto* scene = dynamic_cast<EditorScene*>(
        SceneMakers::editor ? SceneMakers::editor(world, std::move(opening)) : nullptr);
    if (!scene) {
        state.SkipWithError("no editor scene");
        return;
    }
    scene->retain();
    WorldKeeper::giveWorld(scene, std::move(owned));
    EditorController* controller = scene->controller();
    engine::Director::instance()->replaceScene(scene);
    runFrame();
    // The level the wizard makes: the sample's first background and foreground.
    controller->applyBackgroundTemplate(1);
    controller->applyForegroundTemplate(1);
    controller->pushUndoSnapshot();

    std::vector<double> switches;
    std::vector<double> loads;
    int32_t timeOfDay = 0;
    for (auto _ : state) {
        state.PauseTiming();
        timeOfDay = (timeOfDay + 1) % 4;
        TimeOfDayChangerLayer* changer =
            TimeOfDayChangerLayer::create(controller, timeOfDayFrom(timeOfDay), 1, -1);
        changer->retain();
        scene->addChildWithZ(changer, EditorController::kTimeOfDayChangerZ);
        while (changer->phase() == 0) {
            runFrame();
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        runFrame();
        switches.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        while (changer->getParent()) {
            runFrame();
        }
        changer->release();
        // The changed level, loaded again from its bytes.
        controller->pushUndoSnapshot();
        const auto loadStart = std::chrono::steady_clock::now();
        controller->restoreHistoryEntry(0);
        loads.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart).count());
        state.ResumeTiming();
    }
    state.counters["p50_ms"] = percentile(switches, 0.50);
    state.counters["p99_ms"] = percentile(switches, 0.99);
    state.counters["max_ms"] = percentile(switches, 1.0);
    state.counters["load_p50_ms"] = percentile(loads, 0.50);
    state.counters["load_p99_ms"] = percentile(loads, 0.99);
    const double load = percentile(loads, 0.50);
    state.counters["ratio_p50"] = load > 0.0 ? percentile(switches, 0.50) / load : 0.0;
    state.counters["objects"] = static_cast<double>(world->m_levelObjects.size());

    engine::Director::instance()->replaceScene(engine::Scene::create());
    runFrame();
    runFrame();
    scene->release();
    engine::PoolManager::purge();
    editor_bench::everyBodyFound(state, missing);
}

} // namespace

BENCHMARK(timeOfDaySwitchFrame)->Iterations(40)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
