// The editor's undo history on levels of 1,000 and 10,000 objects (pine crates and stone slabs in
// rows over the level's length, besides the borders, three checkpoints and the end point), in the
// real editor scene over the sample data, drawn by a hidden GL context, with the slot files written
// into a temporary user folder:
//   pushUndoSnapshot  the level written uncompressed, then autosaved (slot data file and index);
//                     reported: p50_ms, p99_ms, max_ms, snapshot_kB (one snapshot) and history_MB
//                     (the 21 kept snapshots)
//   stepHistory       one undo or redo (the level read, the world reset, the refresh, the backup
//                     written compressed and the index written twice); p50_ms, p99_ms, max_ms
// Each step is timed alone, so the percentiles are per call. Run under Xvfb (scripts/test-env.sh).
#include "bench/support/BenchGL.h"

#include "editor/core/EditorController.h"
#include "editor/core/EditorScene.h"
#include "editor/core/EditorScreens.h"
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

constexpr int32_t kStoneSlab = 1;
constexpr int32_t kPineCrate = 2;
constexpr int32_t kRows = 8;

platform::FakeClock& benchClock() {
    static platform::FakeClock clock;
    return clock;
}

// The sample data, GL and a user folder of its own, once for the program.
bool prepareOnce() {
    static const bool ready = [] {
        static std::string folder =
            (std::filesystem::temp_directory_path() / "quillow-undo-bench-XXXXXX").string();
        if (!mkdtemp(folder.data())) {
            return false;
        }
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        benchClock().now = 1000000000u;
        platform::setClock(&benchClock());
        engine::installEngineHooks();
        if (!bench::openGLOnce()) {
            return false;
        }
        bench::useOffscreenView();
        engine::FileUtils::instance()->setSearchPaths({std::string(QUILLOW_SAMPLE_RESOURCES) + "/"});
        if (!GameData::instance()->load()) {
            return false;
        }
        q::registerGameLibraries();
        loadGlobalSpritesheets();
        engine::SpriteFrameCache::instance()->addFramesFromFile("UI Assets/UI-Assets.plist");
        installEditorScreens();
        engine::Director* director = engine::Director::instance();
        director->runWithScene(engine::Scene::create());
        float dt = 0.0f;
        director->mainLoop(&dt);
        return true;
    }();
    return ready;
}

template <typename T> T* placed(World& world, T* object, float x, float y) {
    object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
    world.addObject(object, true, true);
    return object;
}

// A level of `count` objects: the frame's 7 and the crates and slabs.
ByteBuffer levelOf(int32_t count) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo(0));
    const int32_t columns = (count - 7 + kRows - 1) / kRows;
    const float length = 20.0f + static_cast<float>(columns) * 1.2f;
    placed(world, new q::LevelBorderMarker(), 0.0f, 5.0f);
    const float checkpoints[3] = {5.0f, length / 2.0f, length};
    const q::Checkpoint::Role roles[3] = {q::Checkpoint::Start, q::Checkpoint::Middle, q::Checkpoint::End};
    for (int i = 0; i < 3; ++i) {
        auto* made = placed(world, new q::Checkpoint(), checkpoints[i], 2.0f);
        made->role = roles[i];
        made->spawnX = checkpoints[i];
        made->spawnY = 1.25f;
    }
    placed(world, new q::EndPoint(), length, 5.0f);
    placed(world, new q::LevelBorderMarker(), length + 10.0f, 5.0f);
    for (int32_t i = 0; i < count - 7; ++i) {
        const float x = 10.0f + static_cast<float>(i / kRows) * 1.2f;
        const float y = 0.5f + static_cast<float>(i % kRows) * 1.5f;
        placed(world, new q::Obstacle(i % 3 == 0 ? kStoneSlab : kPineCrate, q::Position{x, y, 0.0f}), x, y);
    }
    ByteBuffer bytes;
    LevelFile::save(world.m_levelObjects, bytes, false);
    return bytes;
}

// The editor scene on a level of `count` objects, opened and given a slot by its first autosave.
struct EditorOnLevel {
    explicit EditorOnLevel(int32_t count) {
        OnlineContent::instance().setLevelData(levelOf(count));
        loadTimeOfDayGraphics(0);
        WorldRenderLayer* layer = WorldRenderLayer::create();
        auto owned = std::make_unique<World>(nullptr, layer, new LevelInfo(0));
        world = owned.get();
        world->m_levelInfo->testPlay = true;
        scene = dynamic_cast<EditorScene*>(SceneMakers::editor ? SceneMakers::editor(world) : nullptr);
        if (!scene) {
            return;
        }
        scene->retain();
        WorldKeeper::giveWorld(scene, std::move(owned));
        controller = scene->controller();
        engine::Director* director = engine::Director::instance();
        director->replaceScene(scene);
        float dt = 1.0f / 60.0f;
        director->mainLoop(&dt);
        world->m_levelInfo->testPlay = false;
        world->m_level->slotNumber = -1;
        controller->pushUndoSnapshot();
    }
    ~EditorOnLevel() {
        engine::Director* director = engine::Director::instance();
        director->replaceScene(engine::Scene::create());
        float dt = 1.0f / 60.0f;
        director->mainLoop(&dt);
        director->mainLoop(&dt);
        if (scene) {
            scene->release();
        }
        engine::PoolManager::purge();
        OnlineContent::instance().setLevelData(ByteBuffer());
    }
    World* world = nullptr;
    EditorScene* scene = nullptr;
    EditorController* controller = nullptr;
};

struct Samples {
    std::vector<double> ms;
    double percentile(double p) {
        std::sort(ms.begin(), ms.end());
        return ms.empty()
                   ? 0.0
                   : ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))];
    }
    void report(benchmark::State& state) {
        state.counters["p50_ms"] = percentile(0.50);
        state.counters["p99_ms"] = percentile(0.99);
        state.counters["max_ms"] = ms.empty() ? 0.0 : ms.back();
    }
};

void pushUndoSnapshot(benchmark::State& state) {
    if (!prepareOnce()) {
        state.SkipWithError("no GL context or sample data (run under Xvfb)");
        return;
    }
    EditorOnLevel editor(static_cast<int32_t>(state.range(0)));
    if (!editor.controller || editor.world->m_level->slotNumber < 1) {
        state.SkipWithError("the editor did not open the level in a slot");
        return;
    }
    Samples samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        editor.controller->pushUndoSnapshot();
        samples.ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    samples.report(state);
    size_t bytes = 0;
    for (const std::vector<uint8_t>& snapshot : editor.controller->m_undoHistory) {
        bytes += snapshot.size();
    }
    state.counters["snapshots"] = static_cast<double>(editor.controller->m_undoHistory.size());
    state.counters["snapshot_kB"] =
        static_cast<double>(editor.controller->m_undoHistory.back().size()) / 1024.0;
    state.counters["history_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["objects"] = static_cast<double>(editor.world->m_levelObjects.size());
}

void stepHistory(benchmark::State& state) {
    if (!prepareOnce()) {
        state.SkipWithError("no GL context or sample data (run under Xvfb)");
        return;
    }
    EditorOnLevel editor(static_cast<int32_t>(state.range(0)));
    if (!editor.controller || editor.world->m_level->slotNumber < 1) {
        state.SkipWithError("the editor did not open the level in a slot");
        return;
    }
    while (editor.controller->m_undoHistory.size() < 21) {
        editor.controller->pushUndoSnapshot();
    }
    int32_t direction = 1;
    Samples samples;
    for (auto _ : state) {
        const auto size = static_cast<int32_t>(editor.controller->m_undoHistory.size());
        const int32_t position = editor.controller->m_historyPosition;
        if (position + direction < 0 || position + direction >= size) {
            direction = -direction;
        }
        benchClock().advanceMilliseconds(150);
        const auto start = std::chrono::steady_clock::now();
        editor.controller->stepHistory(direction);
        samples.ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (editor.controller->m_historyPosition == position) {
            state.SkipWithError("a step did not move");
            break;
        }
    }
    samples.report(state);
    state.counters["objects"] = static_cast<double>(editor.world->m_levelObjects.size());
}

} // namespace

BENCHMARK(pushUndoSnapshot)->Arg(1000)->Arg(10000)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(stepHistory)->Arg(1000)->Arg(10000)->Iterations(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
