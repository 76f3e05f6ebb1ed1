#pragma once

// What the editor scene's benchmarks share: the program's one-time set-up (a user folder of its own,
// the bench clock, GL, the sample data with the shape lists and obstacle definitions the splash loads,
// the editor's screens) and a level of crates and slabs between its three checkpoints.
#include "bench/support/BenchGL.h"
#include "editor/screen/EditorScene.h"
#include "editor/screen/EditorScreens.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/objects/obstacles/ObstacleDefinition.h"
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
#include "services/user/ReplaceUserFile.h"
#include "tools/common/CrateLevel.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace editor_bench {

inline platform::FakeClock& benchClock() {
    static platform::FakeClock clock;
    return clock;
}

// Once for the program: a user folder named after `name`, the bench clock, GL, the sample data with
// its shape lists and obstacle definitions (as the splash prepares them), the editor's screens and
// `installMore` (may be null). False when one of them fails.
inline bool prepareEditorBench(const char* name, void (*installMore)()) {
    static const bool ready = [&] {
        static std::string folder =
            (std::filesystem::temp_directory_path() / (std::string("quillow-") + name + "-XXXXXX")).string();
        if (!mkdtemp(folder.data())) {
            return false;
        }
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        // As in the program: an edit's autosave leaves the flush of the slot file to the writer thread.
        setUserFileFlushesDeferred(true);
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
        checkEdgeIds();
        if (!ShapeCache::instance().loadGameBodyLists()) {
            return false;
        }
        q::storeObstacleDefinitionsRoot();
        q::registerGameLibraries();
        loadGlobalSpritesheets();
        engine::SpriteFrameCache::instance()->addFramesFromFile("UI Assets/UI-Assets.plist");
        installEditorScreens();
        if (installMore) {
            installMore();
        }
        engine::Director* director = engine::Director::instance();
        director->runWithScene(engine::Scene::create());
        float dt = 0.0f;
        director->mainLoop(&dt);
        return true;
    }();
    return ready;
}

// Stops the benchmark when a shape was looked up that the cache does not hold since `missingBefore`
// (ShapeCache::missingLookups()): its objects came out without bodies, a world the program never
// has. True when the benchmark may go on.
inline bool everyBodyFound(benchmark::State& state, uint64_t missingBefore) {
    const uint64_t missing = ShapeCache::instance().missingLookups() - missingBefore;
    if (missing == 0) {
        return true;
    }
    state.SkipWithError(("objects without bodies: " + std::to_string(missing) +
                         " shape look-ups found nothing (see the \"ShapeCache: no body\" lines)")
                            .c_str());
    return false;
}

// The editor scene opened on `level` as the program opens a level for editing, retained and running
// after one frame; `world` is its world. Null when the editor does not open.
inline EditorScene* openEditorOn(ByteBuffer level, World*& world) {
    loadTimeOfDayGraphics(timeOfDayFrom(0));
    WorldRenderLayer* layer = WorldRenderLayer::create();
    auto owned = std::make_unique<World>(nullptr, layer, new LevelInfo());
    world = owned.get();
    EditorOpening opening{OnlineContent::instance().currentLevel(), std::move(level)};
    auto* scene = dynamic_cast<EditorScene*>(
        SceneMakers::editor ? SceneMakers::editor(world, std::move(opening)) : nullptr);
    if (!scene) {
        return nullptr;
    }
    scene->retain();
    WorldKeeper::giveWorld(scene, std::move(owned));
    engine::Director* director = engine::Director::instance();
    director->replaceScene(scene);
    float dt = 1.0f / 60.0f;
    director->mainLoop(&dt);
    return scene;
}

// Leaves the editor scene for an empty one and lets it go with its world.
inline void closeEditor(EditorScene* scene) {
    engine::Director* director = engine::Director::instance();
    director->replaceScene(engine::Scene::create());
    float dt = 1.0f / 60.0f;
    director->mainLoop(&dt);
    director->mainLoop(&dt);
    if (scene) {
        scene->release();
    }
    engine::PoolManager::purge();
}

template <typename T> T* placed(World& world, T* object, float x, float y) {
    object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
    world.addObject(object, true, true);
    return object;
}

// A level of `count` objects: the frame's 7 (two borders, three checkpoints, the end) and crates and
// slabs in columns of `rows`.
inline ByteBuffer crateLevel(int32_t count, int32_t rows) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo());
    tools::placeCrateLevel(world, count, rows);
    ByteBuffer bytes;
    LevelFile::save(world, world.m_levelObjects, bytes, false);
    return bytes;
}

} // namespace editor_bench
