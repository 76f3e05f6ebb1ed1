// The result screen of a story level from its opening to the end of its reveal (1.5 s at 60 frames
// a second: the slide, 40 clones counted, three eggs flying in, the record pulsing), each frame a
// whole director frame over the sample data's layout with every GL entry a no-op, so that only the
// engine's and the screen's own work is timed. Reported besides the time per reveal:
//   frames          frames of a reveal
//   counterFrames   frames in which the clone counter moved
//   labelRebuilds   clone-counter labels made anew; the counter makes one only when its number
//                   changes, about one frame in three at 20 clones a second
#include "bench/support/BenchGL.h"
#include "bench/support/SampleData.h"
#include "bench/support/StandingClock.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/gl/GL.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "menus/result/LevelResultLayer.h"
#include "menus/result/ResultLayoutTags.h"
#include "platform/Clock.h"
#include "services/gamedata/GameData.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kFrames = 90;
constexpr float kFrame = 1.0f / 60.0f;

void revealFrames(benchmark::State& state) {
    platform::FakeClock& clock = bench::standingClock();
    platform::setClock(&clock);
    if (!bench::loadSampleData(state))
        return;
    bench::useOffscreenView();
    engine::Director* director = engine::Director::instance();
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    float dt = 0.0f;
    director->mainLoop(&dt);

    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo());
    world.m_level->levelNumber = 3;
    LevelResultLayer::levelRecord = [](int32_t) { return ResultLevelRecord{}; };
    LevelResultLayer::runOutcome = [](World&) { return RunOutcome{40, 0b111}; };
    LevelResultLayer::playCue = [](int32_t, float) {};

    int64_t counterFrames = 0;
    int64_t rebuilds = 0;
    for (auto _ : state) {
        LevelResultLayer* layer = LevelResultLayer::create(&world, true);
        scene->addChildWithZAndTag(layer, 3, 5);
        engine::Node* counter = layer->root()->findChildByTag(ResultStoryTags::kClones);
        float shown = layer->clonesShown();
        for (int i = 0; i < kFrames; ++i) {
            clock.now += 1000000000u / 60u;
            dt = kFrame;
            director->mainLoop(&dt);
            engine::Node* now = layer->root()->findChildByTag(ResultStoryTags::kClones);
            rebuilds += now != counter ? 1 : 0;
            counterFrames += layer->clonesShown() != shown ? 1 : 0;
            counter = now;
            shown = layer->clonesShown();
        }
        scene->removeChild(layer);
        engine::PoolManager::purge();
    }
    state.counters["frames"] = kFrames;
    state.counters["counterFrames"] =
        static_cast<double>(counterFrames) / static_cast<double>(state.iterations());
    state.counters["labelRebuilds"] = static_cast<double>(rebuilds) / static_cast<double>(state.iterations());
    LevelResultLayer::clearHooks();
}

} // namespace

BENCHMARK(revealFrames)->Unit(benchmark::kMillisecond);
