// The online level list of 500 levels, every picture in the cache folder, flung by five window widths
// a frame for 100 frames (back again at either end), each frame a whole director frame with every GL
// entry a no-op, so that only the engine's and the screen's own work is timed. Reported besides the
// time per run:
//   p50Us, p99Us, maxUs   CPU time of the main thread per frame (the scroll and the director frame), in
//                         microseconds: time the thread spent waiting for a loaded machine is not counted
//   pool                  the most cards the list held at once
//   cardsMade             cards made over the run (the pool's own: cards are re-bound, not made)
//   maxDecodesPerFrame    pictures decoded in one frame, at most
//   decodes               pictures decoded over the 100 frames
//   allocsPerFrame        heap allocations per frame after the first 20, on frames that decode no
//                         picture (steadyFrames of them: the fling's and those of the 120 frames at
//                         rest after it), and allocsPerDecodingFrame on the fling's frames that decode
//                         one (a decode makes a texture and its sprite)
//   flungAllocsPerFrame   heap allocations per fling frame after the first 20, all of them, less those
//                         made while a picture was taken in (read, decoded and shown); those are
//                         decodeAllocs, allocsPerDecode of them per picture
#include "bench/support/BenchGL.h"
#include "bench/support/CpuTime.h"
#include "bench/support/SampleData.h"
#include "bench/support/StandingClock.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/gl/GL.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "menus/common/RemoteThumbnail.h"
#include "menus/online/OnlineLevelListLayer.h"
#include "menus/online/OnlineLevelMonitor.h"
#include "online/content/OnlineContent.h"
#include "online/service/WebServiceClient.h"
#include "platform/Clock.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/GameData.h"
#include "services/localisation/Localisation.h"
#include "tools/common/AllocationCounter.h"
#include "ui/scroll/ScrollView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kLevels = 500;
constexpr int kFrames = 100;
constexpr int kWarmFrames = 20;
constexpr int kRestFrames = 120;
constexpr float kFrame = 1.0f / 60.0f;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 500 levels of pack 5, each with its picture (one of the sample's, in turn) in the cache folder.
std::string prepareLevels(const fs::path& cache) {
    const fs::path thumbs = fs::path(QUILLOW_SAMPLE_RESOURCES) / ".." / "online" / "thumbs";
    std::vector<std::string> pictures;
    for (const auto& entry : fs::directory_iterator(thumbs))
        pictures.push_back(readFile(entry.path()));
    fs::create_directories(cache);
    std::string list = "<online_levels><sp_levels><pack id=\"5\"><dawn>";
    for (int i = 0; i < kLevels; ++i) {
        const std::string id = std::to_string(2000000 + i);
        list += "<level id=\"" + id + "\" version=\"1\" name=\"Level " + std::to_string(i) +
                "\" author=\"Bench\" thumb_url=\"https://static.test/thumbs/" + id +
                ".jpg\" data_url=\"https://static.test/levels/" + id + ".dat\"/>";
        if (!pictures.empty())
            std::ofstream(cache / (id + "_1.jpg"), std::ios::binary)
                << pictures[static_cast<size_t>(i) % pictures.size()];
    }
    return list + "</dawn></pack></sp_levels></online_levels>";
}

// The calling thread's CPU time in microseconds.
double threadCpuMicroseconds() {
    return static_cast<double>(bench::threadCpuNanoseconds()) / 1.0e3;
}

using bench::percentile;

// Heap allocations made while the cards take pictures in, so far.
long g_pictureAllocations = 0;
long g_pictureStart = 0;

void watchPicture(bool begins) {
    if (begins) {
        g_pictureStart = tools::heapAllocations();
    } else {
        g_pictureAllocations += tools::heapAllocations() - g_pictureStart;
    }
}

void flingFrames(benchmark::State& state) {
    platform::FakeClock& clock = bench::standingClock();
    platform::setClock(&clock);
    const fs::path home = fs::temp_directory_path() / ("quillow-online-bench-" + std::to_string(getpid()));
    fs::remove_all(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    const std::string list = prepareLevels(home / "Quillow" / "cache");

    if (!bench::loadSampleData(state))
        return;
    const std::string texts = readFile(fs::path(QUILLOW_SAMPLE_RESOURCES) / "lang.json");
    loadLocalizations(texts.data(), texts.size());
    for (const char* sheet : {"UI Assets/UI-Assets.plist", "editor/usercontent.plist"})
        engine::SpriteFrameCache::instance()->addFramesFromFile(sheet);
    bench::useOffscreenView();
    engine::Director* director = engine::Director::instance();
    // The window of a 16:9 screen in points, so that three window widths hold the cards they do in play.
    director->getView()->setDesignSize(engine::Size(1136.0f, 640.0f));
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    float dt = 0.0f;
    director->mainLoop(&dt);

    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo());
    SaveManager::instance().reset();
    WebServiceClient client;
    OnlineContent content;
    content.setSaveManager(&SaveManager::instance());
    if (!content.parseOnlineLevels(list)) {
        state.SkipWithError("the level list could not be read");
        return;
    }
    OnlineLevelListLayer::serviceClient = &client;
    OnlineLevelListLayer::onlineContent = &content;

    std::vector<double> frames;
    size_t pool = 0;
    int64_t made = 0;
    uint64_t maxDecodes = 0;
    uint64_t decodes = 0;
    long steadyAllocations = 0;
    long steadyFrames = 0;
    long decodingAllocations = 0;
    long decodingFrames = 0;
    long flungAllocations = 0;
    long flungFrames = 0;
    long decodeAllocations = 0;
    uint64_t flungDecodes = 0;
    RemoteThumbnail::pictureWatch = watchPicture;
    for (auto _ : state) {
        OnlineLevelListLayer* layer = OnlineLevelListLayer::create(&world, 5, GameSetup());
        scene->addChildWithZAndTag(layer, 1, 42);
        // Slid in, every card of the first pool with its picture.
        for (int i = 0; i < 90; ++i) {
            clock.now += 1000000000u / 60u;
            dt = kFrame;
            director->mainLoop(&dt);
        }
        engine::ui::ScrollView* view = layer->scrollView();
        const float width = director->getWindowSize().width;
        const float least = view->minContainerOffset().x;
        float x = 0.0f;
        float step = -5.0f * width;
        for (int i = 0; i < kFrames; ++i) {
            const uint64_t before = OnlineLevelMonitor::decodedPictures;
            clock.now += 1000000000u / 60u;
            dt = kFrame;
            const double start = threadCpuMicroseconds();
            const long allocationsBefore = tools::heapAllocations();
            const long picturesBefore = g_pictureAllocations;
            if (x + step < least || x + step > 0.0f)
                step = -step;
            x += step;
            view->scrollToOffset(engine::Point(x, view->getContainer()->getPositionY()), false);
            director->mainLoop(&dt);
            const double spent = threadCpuMicroseconds() - start;
            const long allocated = tools::heapAllocations() - allocationsBefore;
            // The figures' own storage is not the frame's.
            frames.push_back(spent);
            const uint64_t decoded = OnlineLevelMonitor::decodedPictures - before;
            if (i >= kWarmFrames) {
                const long pictures = g_pictureAllocations - picturesBefore;
                decodeAllocations += pictures;
                flungAllocations += allocated - pictures;
                flungDecodes += decoded;
                ++flungFrames;
            }
            // Once warm: frames that decode no picture, and apart those that decode one (a decode makes
            // its texture and sprite).
            if (i >= kWarmFrames && decoded == 0) {
                steadyAllocations += allocated;
                ++steadyFrames;
            } else if (i >= kWarmFrames) {
                decodingAllocations += allocated;
                ++decodingFrames;
            }
            maxDecodes = std::max(maxDecodes, decoded);
            decodes += decoded;
            pool = std::max(pool, layer->cards().size());
        }
        // Then the list comes to rest: its last cards decode one a frame, and the frames after
        // that are the list standing still.
        for (int i = 0; i < kRestFrames; ++i) {
            const uint64_t before = OnlineLevelMonitor::decodedPictures;
            clock.now += 1000000000u / 60u;
            dt = kFrame;
            const long allocationsBefore = tools::heapAllocations();
            director->mainLoop(&dt);
            const long allocated = tools::heapAllocations() - allocationsBefore;
            if (OnlineLevelMonitor::decodedPictures == before) {
                steadyAllocations += allocated;
                ++steadyFrames;
            }
        }
        made += layer->cardsCreated();
        scene->removeChild(layer);
        engine::PoolManager::purge();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["p50Us"] = percentile(frames, 0.50);
    state.counters["p99Us"] = percentile(frames, 0.99);
    state.counters["maxUs"] = percentile(frames, 1.0);
    state.counters["allocsPerFrame"] =
        steadyFrames > 0 ? static_cast<double>(steadyAllocations) / static_cast<double>(steadyFrames) : 0.0;
    state.counters["allocsPerDecodingFrame"] =
        decodingFrames > 0 ? static_cast<double>(decodingAllocations) / static_cast<double>(decodingFrames)
                           : 0.0;
    state.counters["steadyFrames"] = static_cast<double>(steadyFrames);
    state.counters["flungAllocsPerFrame"] =
        flungFrames > 0 ? static_cast<double>(flungAllocations) / static_cast<double>(flungFrames) : 0.0;
    state.counters["decodeAllocs"] = static_cast<double>(decodeAllocations) / runs;
    state.counters["allocsPerDecode"] =
        flungDecodes > 0 ? static_cast<double>(decodeAllocations) / static_cast<double>(flungDecodes) : 0.0;
    RemoteThumbnail::pictureWatch = nullptr;
    state.counters["pool"] = static_cast<double>(pool);
    state.counters["cardsMade"] = static_cast<double>(made) / runs;
    state.counters["maxDecodesPerFrame"] = static_cast<double>(maxDecodes);
    state.counters["decodes"] = static_cast<double>(decodes) / runs;
    OnlineLevelListLayer::serviceClient = nullptr;
    OnlineLevelListLayer::onlineContent = nullptr;
    fs::remove_all(home);
}

} // namespace

BENCHMARK(flingFrames)->Unit(benchmark::kMillisecond);
