// The editing screen's property panel on the editor scene (sample data, a hidden GL context for the
// sheets only; nothing is drawn, the times are the CPU's):
//   rebuild     the open panel rebuilt for a selection of 500 objects: /0 of two logic classes (area
//               triggers and enablers), /1 of those and slabs, the slabs last:
//               p50_ms, p99_ms, max_ms, and how many were selected and how many properties shown
//   routed      the open panel's frame (its update) with 50 area triggers selected, each listing
//               one slab, so that 50 lines end on the panel (routed_lines): allocs_per_frame (operator new
//               and malloc), p50_us, and elsewhere_allocs: what the program's other threads allocated over as
//               many empty turns
// Run under Xvfb (scripts/test-env.sh).
#include "bench/editor/core/BenchLevel.h"
#include "bench/editor/core/EditorBenchSetup.h"
#include "bench/support/BenchGL.h"
#include "bench/support/CpuTime.h"

#include "editor/lines/EditorPropertyLine.h"
#include "editor/lines/EditorPropertyLineRegistry.h"
#include "editor/model/EditorController.h"
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/screen/EditingScreens.h"
#include "editor/screen/EditorScene.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/base/PoolManager.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/EventEnabler.h"
#include "game/logic/TriggerArea.h"
#include "game/world/core/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using editor_bench::allocationsSoFar;
using editor_bench::benchClock;

constexpr int32_t kSelected = 500;
constexpr int32_t kSlabs = 100;
constexpr int32_t kRoutedLines = 50;
constexpr float kFrame = 1.0f / 60.0f;

// The editor on a small level, 500 logic objects of two classes (area triggers and enablers, which
// share their switch) and 100 slabs added in rows; the first 50 area triggers list the first slab (the
// panel shows the first trigger's list, and routes the lines of every selected trigger to its
// targets).
struct PanelOnLevel {
    PanelOnLevel() {
        scene = editor_bench::openEditorOn(editor_bench::crateLevel(7, 1), world);
        if (!scene) {
            return;
        }
        controller = scene->controller();
        auto* screen = dynamic_cast<EditorScreenLayer*>(scene->findChildByTag(EditorScene::kEditorLayerTag));
        panel = screen ? screen->propertyPanel() : nullptr;
        auto place = [&](q::GameObject* object, int32_t i) {
            const q::Position at{12.0f + static_cast<float>(i / 4) * 0.5f, 1.0f + static_cast<float>(i % 4),
                                 0.0f};
            object->setPlacementAll(at, 0.0f, 1.0f, 1.0f);
            world->addObject(object, true, true);
            object->createBody(at, 0.0f);
            return object;
        };
        for (int32_t i = 0; i < kSelected; ++i) {
            q::GameObject* object = nullptr;
            if (i % 2 == 0) {
                object = new q::SignalSystem::TriggerArea();
            } else {
                object = new q::SignalSystem::EventEnabler();
            }
            logic.push_back(place(object, i));
        }
        for (int32_t i = 0; i < kSlabs; ++i) {
            slabs.push_back(place(new q::Obstacle(World::instance(), 1, q::Position{}), kSelected + i));
        }
        for (size_t i = 0; i < logic.size() && areas.size() < static_cast<size_t>(kRoutedLines); i += 2) {
            static_cast<q::SignalSystem::TriggerArea*>(logic[i])->addTarget(slabs.front());
            areas.push_back(logic[i]);
        }
    }
    ~PanelOnLevel() { editor_bench::closeEditor(scene); }
    void select(const std::vector<q::GameObject*>& chosen) {
        ObjectGroupSelection& selection = controller->selection();
        selection.deselectAll();
        selection.addObjects(chosen);
        if (!panel->isOpen()) {
            panel->setOpen(true, true, true);
        } else {
            panel->setTarget(controller, &selection, false, nullptr, true, true);
        }
    }
    void frame() {
        benchClock().advanceNanoseconds(16666667u);
        scene->update(kFrame);
        engine::PoolManager::instance()->pop();
    }

    World* world = nullptr;
    EditorScene* scene = nullptr;
    EditorController* controller = nullptr;
    ObjectPropertyLayer* panel = nullptr;
    std::vector<q::GameObject*> logic;
    std::vector<q::GameObject*> slabs;
    std::vector<q::GameObject*> areas;
};

// Argument 0: the 500 logic objects; 1: 400 of them and the 100 slabs last, so that the shared
// properties run out only at the end.
void rebuildForAMixedSelection(benchmark::State& state) {
    if (!editor_bench::prepareEditorBench("property-bench", installEditingScreen)) {
        state.SkipWithError("no GL context or sample data (run under Xvfb)");
        return;
    }
    const uint64_t missing = ShapeCache::instance().missingLookups();
    PanelOnLevel editor;
    if (!editor.panel || editor.logic.size() != static_cast<size_t>(kSelected)) {
        state.SkipWithError("the editing screen did not open the level");
        return;
    }
    if (!editor_bench::everyBodyFound(state, missing)) {
        return;
    }
    std::vector<q::GameObject*> chosen = editor.logic;
    if (state.range(0) == 1) {
        chosen.resize(static_cast<size_t>(kSelected - kSlabs));
        chosen.insert(chosen.end(), editor.slabs.begin(), editor.slabs.end());
    }
    editor.select(chosen);
    ObjectGroupSelection& selection = editor.controller->selection();
    std::vector<double> samples;
    for (auto _ : state) {
        samples.clear();
        for (int i = 0; i < 200; ++i) {
            const bench::CpuStopwatch watch;
            editor.panel->rebuild();
            samples.push_back(watch.milliseconds());
            engine::PoolManager::instance()->pop();
        }
    }
    state.counters["p50_ms"] = bench::percentile(samples, 0.50);
    state.counters["p99_ms"] = bench::percentile(samples, 0.99);
    state.counters["max_ms"] = bench::percentile(samples, 1.0);
    state.counters["selected"] = static_cast<double>(selection.members().size());
    state.counters["shown"] = static_cast<double>(selection.propertyWidgets2().size());
    state.counters["menus"] = static_cast<double>(editor.panel->categoryMenus().size());
}

void routedLinesFrame(benchmark::State& state) {
    if (!editor_bench::prepareEditorBench("property-bench", installEditingScreen)) {
        state.SkipWithError("no GL context or sample data (run under Xvfb)");
        return;
    }
    const uint64_t missing = ShapeCache::instance().missingLookups();
    PanelOnLevel editor;
    if (!editor.panel || editor.areas.size() != static_cast<size_t>(kRoutedLines)) {
        state.SkipWithError("the editing screen did not open the level");
        return;
    }
    if (!editor_bench::everyBodyFound(state, missing)) {
        return;
    }
    editor.select(editor.areas);
    // The panel slides in and the lines settle first.
    for (int i = 0; i < 60; ++i) {
        editor.frame();
    }
    const std::vector<double> samples = editor_bench::timeFrames(state, &bench::CpuStopwatch::microseconds,
                                                                 [&] { editor.panel->update(kFrame); });
    state.counters["p50_us"] = bench::percentile(samples, 0.50);
    // The lines that end on the panel (bowed out of it).
    size_t routed = 0;
    if (EditorPropertyLineRegistry* lines = EditorPropertyLineRegistry::of(editor.world)) {
        for (EditorPropertyLine* line : lines->allLines) {
            routed += line->line()->endBow == 1.0f ? 1 : 0;
        }
    }
    state.counters["routed_lines"] = static_cast<double>(routed);
}

} // namespace

BENCHMARK(rebuildForAMixedSelection)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(routedLinesFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
