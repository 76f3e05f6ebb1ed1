// An editing frame of the editor scene with its editing screen (HUD, touches) on a level of 10,000
// objects (crates and slabs in rows, besides the borders, three checkpoints and the end point) with
// 2,000 connection lines, while a finger drags a selection of 500 of them: each frame a touch move
// goes through the director's touch dispatcher and the scene's update runs (the controller, the
// selection, the lines, the screen's drag step, slides and fades). Nothing is drawn: the times are the
// CPU's, without the GL driver (a hidden GL context only loads the sample data's sheets). Reported:
//   drag        p50_ms, p99_ms, max_ms per frame, and ratio_to_hidden: its median against the same
//               frame with the HUD hidden
//   idle        the HUD's frames with nothing selected and nothing moving: allocs_per_frame (operator
//               new and malloc), p50_ms, and elsewhere_allocs: what the program's other threads
//               allocated over as many empty turns
// Run under Xvfb (scripts/test-env.sh).
#include "bench/editor/core/BenchLevel.h"
#include "bench/editor/core/EditorBenchSetup.h"
#include "bench/support/BenchGL.h"
#include "bench/support/CpuTime.h"

#include "editor/lines/EditorPropertyLine.h"
#include "editor/model/EditorController.h"
#include "editor/screen/EditingScreens.h"
#include "editor/screen/EditorScene.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/screen/EditorScreens.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Set.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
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
#include "game/world/sim/GameRegistration.h"
#include "online/content/OnlineContent.h"
#include "platform/Clock.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/WorldKeeper.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "tools/common/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using editor_bench::allocationsSoFar;
using editor_bench::benchClock;
using editor_bench::crateLevel;
using editor_bench::prepareEditorBench;

constexpr int32_t kObjects = 10000;
constexpr int32_t kLines = 2000;
constexpr size_t kSelected = 500;
constexpr int32_t kRows = 8;
constexpr float kFrame = 1.0f / 60.0f;

// The editor scene with its editing screen on the level, the lines made and the HUD built.
struct EditorOnLevel {
    EditorOnLevel() {
        scene = editor_bench::openEditorOn(crateLevel(kObjects, kRows), world);
        if (!scene) {
            return;
        }
        controller = scene->controller();
        screen = dynamic_cast<EditorScreenLayer*>(scene->findChildByTag(EditorScene::kEditorLayerTag));
        // Obstacles in the level's order: lines between neighbours, the selection from the middle.
        std::vector<q::GameObject*> obstacles;
        for (q::GameObject* object : world->m_levelObjects) {
            if (object->typeId() == q::ObjectType::Obstacle) {
                obstacles.push_back(object);
            }
        }
        for (int32_t i = 0; i < kLines && static_cast<size_t>(2 * i + 1) < obstacles.size(); ++i) {
            EditorPropertyLine::createForProperty(world, obstacles[2 * i], obstacles[2 * i + 1], 0);
        }
        const size_t middle = obstacles.size() / 2;
        selected.assign(obstacles.begin() + static_cast<std::ptrdiff_t>(middle),
                        obstacles.begin() + static_cast<std::ptrdiff_t>(middle + kSelected));
    }
    ~EditorOnLevel() { editor_bench::closeEditor(scene); }
    // One frame of the scene without drawing.
    void frame() {
        benchClock().advanceNanoseconds(16666667u);
        scene->update(kFrame);
        engine::PoolManager::instance()->pop();
    }
    void touch(engine::Touch* finger, int32_t phase, const engine::Point& at) {
        const float height = engine::Director::instance()->getWindowSize().height;
        finger->setTouchInfo(1, at.x, height - at.y);
        engine::Set touches;
        touches.addObject(finger);
        engine::Director::instance()->getTouchDispatcher()->dispatchTouches(&touches, nullptr, phase);
    }

    World* world = nullptr;
    EditorScene* scene = nullptr;
    EditorController* controller = nullptr;
    EditorScreenLayer* screen = nullptr;
    std::vector<q::GameObject*> selected;
};

using bench::percentile;

// Frames of a finger holding the selection's handle and swinging to and fro by a few points.
std::vector<double> dragFrames(EditorOnLevel& editor, int frames) {
    ObjectGroupSelection& selection = editor.controller->selection();
    selection.deselectAll();
    selection.addObjects(editor.selected);
    editor.controller->setPickMode(1);
    editor.frame();
    const engine::Point handle = selection.handlePosition();
    auto* finger = new engine::Touch();
    editor.touch(finger, engine::TouchDispatcher::Began, handle);
    if (editor.screen->dragTouch() != finger) {
        finger->release();
        return {};
    }
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const float swing = static_cast<float>(i % 32 < 16 ? i % 32 : 32 - i % 32);
        const bench::CpuStopwatch watch;
        editor.touch(finger, engine::TouchDispatcher::Moved,
                     engine::Point(handle.x + swing * 2.0f, handle.y));
        editor.frame();
        samples.push_back(watch.milliseconds());
    }
    editor.touch(finger, engine::TouchDispatcher::Ended, handle);
    finger->release();
    selection.deselectAll();
    editor.controller->setPickMode(0);
    return samples;
}

void dragOnTheEditingScreen(benchmark::State& state) {
    if (!prepareEditorBench("screen-bench", installEditingScreen)) {
        state.SkipWithError("no GL context or sample data (run under Xvfb)");
        return;
    }
    const uint64_t missing = ShapeCache::instance().missingLookups();
    EditorOnLevel editor;
    if (!editor.screen || editor.selected.size() < kSelected) {
        state.SkipWithError("the editing screen did not open the level");
        return;
    }
    if (!editor_bench::everyBodyFound(state, missing)) {
        return;
    }
    std::vector<double> shown;
    std::vector<double> hidden;
    for (auto _ : state) {
        editor.screen->setHudShown(0);
        shown = dragFrames(editor, 600);
        editor.screen->setHudShown(2);
        hidden = dragFrames(editor, 600);
        editor.screen->setHudShown(0);
    }
    if (shown.empty() || hidden.empty()) {
        state.SkipWithError("the finger did not take the selection's handle");
        return;
    }
    state.counters["p50_ms"] = percentile(shown, 0.50);
    state.counters["p99_ms"] = percentile(shown, 0.99);
    state.counters["max_ms"] = percentile(shown, 1.0);
    const double hiddenMedian = percentile(hidden, 0.50);
    state.counters["ratio_to_hidden"] = hiddenMedian > 0.0 ? percentile(shown, 0.50) / hiddenMedian : 0.0;
}

void idleHud(benchmark::State& state) {
    if (!prepareEditorBench("screen-bench", installEditingScreen)) {
        state.SkipWithError("no GL context or sample data (run under Xvfb)");
        return;
    }
    const uint64_t missing = ShapeCache::instance().missingLookups();
    EditorOnLevel editor;
    if (!editor.screen) {
        state.SkipWithError("the editing screen did not open the level");
        return;
    }
    if (!editor_bench::everyBodyFound(state, missing)) {
        return;
    }
    // The panels settle first.
    for (int i = 0; i < 60; ++i) {
        editor.frame();
    }
    const std::vector<double> samples = editor_bench::timeFrames(
        state, &bench::CpuStopwatch::milliseconds, [&] { editor.screen->editorUpdate(kFrame); });
    state.counters["p50_ms"] = percentile(samples, 0.50);
}

} // namespace

BENCHMARK(dragOnTheEditingScreen)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(idleHud)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
