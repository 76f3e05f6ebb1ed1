// The level start of the loading scene on sample level 1, split into its steps, each timed alone:
//   read       the level file from the data folder into a byte buffer
//   validate   the check a downloaded level gets: a whole read into a scratch world
//   load       the container's validate-only pass and the real read into the world
//   reset      the world's reset for a new level
//   sheets     the time of day's sprite sheets (GL; the run alternates two times of day, so that
//              every load replaces the sheets of the other)
// and the four steps together ("level start"). The goal for the whole start is 50 ms. As in the
// program, the global sheets and level 1's time-of-day sheets are loaded first (the level's read asks
// for its time of day's sheets, which are then in place), so that the ground's edge pieces are laid.
#include "bench/support/BenchGL.h"

#include "engine/core/files/FileUtils.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/GameRegistration.h"
#include "play/render/RenderServices.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/OnlineLevelFetch.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

const char* const kLevel = "levels/level1.dat";

bool loadData() {
    static bool loaded = false;
    static bool ok = false;
    if (loaded)
        return ok;
    loaded = true;
    q::registerGameLibraries();
    engine::FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_RESOURCES});
    if (!GameData::instance()->load()) {
        std::fprintf(stderr, "cannot load the game data of %s\n", QUILLOW_SAMPLE_RESOURCES);
        return false;
    }
    // The body lists the splash loads: the shared ones and each time of day's.
    const std::pair<const char*, const char*> lists[] = {{"collisionmodels.plist", ""},
                                                         {"common.plist", ""},
                                                         {"tools.plist", ""},
                                                         {"collisionmodels-dawn.plist", "dawn-"},
                                                         {"collisionmodels-day.plist", "day-"},
                                                         {"collisionmodels-dusk.plist", "dusk-"},
                                                         {"collisionmodels-night.plist", "night-"}};
    for (const auto& [list, prefix] : lists)
        ShapeCache::instance().loadBodies(list, prefix);
    if (!bench::openGLOnce()) {
        std::fprintf(stderr, "no GL context (run under Xvfb)\n");
        return false;
    }
    bench::useOffscreenView();
    static WorldRenderLayer* layer = WorldRenderLayer::create();
    if (!layer)
        return false;
    layer->retain();
    loadGlobalSpritesheets();
    static FrameRateStatistics statistics;
    installWorldRenderServices(statistics);
    ok = true;
    return true;
}

ByteBuffer readLevel() {
    std::optional<engine::Data> data = engine::FileUtils::instance()->getFileData(kLevel, "rb");
    return data ? ByteBuffer(data->data(), data->size()) : ByteBuffer();
}

struct HeadlessWorld {
    HeadlessWorld() : world(nullptr, &renderer, new LevelInfo()) { world.setupSinglePlayer(0); }
    bool load(const ByteBuffer& bytes) {
        ByteBuffer check = bytes;
        ByteBuffer real = bytes;
        return world.m_level->load(check, true) == 0 && world.m_level->load(real, false) == 0;
    }
    NullWorldRenderer renderer;
    World world;
};

void BM_Read(benchmark::State& state) {
    if (!loadData())
        return state.SkipWithError("no game data or GL context (run under Xvfb)");
    for (auto _ : state) {
        ByteBuffer bytes = readLevel();
        benchmark::DoNotOptimize(bytes.size());
    }
}

void BM_Validate(benchmark::State& state) {
    if (!loadData())
        return state.SkipWithError("no game data or GL context (run under Xvfb)");
    const ByteBuffer bytes = readLevel();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            OnlineLevelFetch::isValidLevel(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

void BM_Load(benchmark::State& state) {
    if (!loadData())
        return state.SkipWithError("no game data or GL context (run under Xvfb)");
    const ByteBuffer bytes = readLevel();
    HeadlessWorld headless;
    for (auto _ : state)
        if (!headless.load(bytes))
            return state.SkipWithError("the level does not load");
    // The objects the read made, the ground's edge pieces among them.
    state.counters["objects"] = static_cast<double>(headless.world.m_levelObjects.size());
}

void BM_Reset(benchmark::State& state) {
    if (!loadData())
        return state.SkipWithError("no game data or GL context (run under Xvfb)");
    HeadlessWorld headless;
    if (!headless.load(readLevel()))
        return state.SkipWithError("the level does not load");
    for (auto _ : state)
        headless.world.reset(ResetLevelEntry | ResetNewAttempt);
}

void BM_LevelStart(benchmark::State& state) {
    if (!loadData())
        return state.SkipWithError("no game data or GL context (run under Xvfb)");
    HeadlessWorld headless;
    for (auto _ : state) {
        const ByteBuffer bytes = readLevel();
        if (!OnlineLevelFetch::isValidLevel(bytes.data(), static_cast<uint32_t>(bytes.size())) ||
            !headless.load(bytes))
            return state.SkipWithError("the level does not load");
        headless.world.reset(ResetLevelEntry | ResetNewAttempt);
    }
}

void BM_Sheets(benchmark::State& state) {
    if (!loadData())
        return state.SkipWithError("no game data or GL context (run under Xvfb)");
    int32_t timeOfDay = 0;
    for (auto _ : state) {
        loadTimeOfDayGraphics(timeOfDayFrom(timeOfDay));
        timeOfDay = 1 - timeOfDay;
    }
}

BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Validate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sheets)->Unit(benchmark::kMillisecond);

} // namespace
