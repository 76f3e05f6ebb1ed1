// One frame of the main menu while the pad moves over the mode buttons (single player, co-op,
// multiplayer and back, one move every 20 frames), the whole program running in this process under
// the X server as the tests run it. Once the menu has slid in, the frame's GL entries are made
// no-ops (the engine's own share is measured) and the benchmark takes the menu's steps over from
// the scheduler:
//   layer     MainMenuLayer::update alone (slides, pad highlights, the statistics' mode)
//   frame     the scene's update (the backdrop world, its camera, the sound), the layer's update and
//             the scene's visit
// Each is run twice over the same 600 frames: with the statistics built again only when the
// hovered mode changes (the menu's rule), and built again every frame. Reported: p50, p99 and the
// maximum per frame in microseconds, the allocations (operator new's and the malloc family's calls, as
// the project's counting replacements see them) on frames where the hovered mode did
// not change, and the ratio of the two ways.
#include "bench/support/BenchGL.h"
#include "bench/support/CpuTime.h"

#include "app/GameMain.h"
#include "engine/core/base/Object.h"
#include "engine/core/gl/GL.h"
#include "engine/core/input/PadFocus.h"
#include "engine/core/runtime/Scheduler.h"
#include "engine/scene/director/Director.h"
#include "menus/front/MainMenuLayer.h"
#include "menus/front/MainMenuScene.h"
#include "platform/Clock.h"
#include "save/format/SaveFile.h"
#include "services/data/DataFileCheck.h"
#include "tools/common/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 600;
constexpr int kFramesPerMove = 20;

class FrameStepClock : public platform::Clock {
public:
    uint64_t nowNanoseconds() const override { return now.fetch_add(1000) + 1000; }
    void nextFrame() { now.fetch_add(1000000000u / 60u + 1u); }

private:
    mutable std::atomic<uint64_t> now{1000000000u};
};

// The allocations so far, counted twice: operator new's calls and the malloc family's. Operator new
// takes its memory from malloc, but an optimised build may call the C library's malloc for it past
// the counting one, so a span's allocations are the larger of its two counts.
struct Allocations {
    long news = tools::heapAllocations();
    long mallocs = tools::countsMallocCalls() ? tools::mallocCalls() : 0;
    long since(const Allocations& before) const {
        return std::max(news - before.news, mallocs - before.mallocs);
    }
};

// Frames are timed on this thread's CPU clock.
struct Clock {
    static uint64_t now() { return bench::threadCpuNanoseconds(); }
};

double microsecondsSince(uint64_t start) {
    return static_cast<double>(bench::threadCpuNanoseconds() - start) / 1.0e3;
}

struct Figures {
    std::vector<double> layer;
    std::vector<double> frame;
    // On frames where the hovered mode stayed: in the layer's step, and in the whole frame.
    long steadyLayerAllocations = 0;
    long steadyAllocations = 0;
    int steadyFrames = 0;
};

// Drives the program: waits for the menu to slide in, then runs its frames itself, twice.
class Driver : public engine::Object {
public:
    void update(float) override {
        clock->nextFrame();
        engine::Director* director = engine::Director::instance();
        if (++frames > 20000) {
            finish();
            return;
        }
        auto* scene = dynamic_cast<MainMenuScene*>(director->getRunningScene());
        auto* layer = scene
                          ? dynamic_cast<MainMenuLayer*>(scene->findChildByTag(MainMenuScene::kMenuLayerTag))
                          : nullptr;
        if (!layer)
            return;
        if (++menuFrames < 60)
            return;
        engine::Scheduler* scheduler = director->getScheduler();
        scheduler->unscheduleUpdateForTarget(scene);
        scheduler->unscheduleUpdateForTarget(layer);
        realDriver = engine::gl;
        engine::gl = bench::nullDrawingDriver(realDriver);
        replaced = true;
        const int32_t buildsBefore = layer->statsBuildCount();
        run(*scene, *layer, false, onChange);
        statsBuilds = layer->statsBuildCount() - buildsBefore;
        run(*scene, *layer, true, everyFrame);
        finish();
    }

    void run(MainMenuScene& scene, MainMenuLayer& layer, bool rebuildEveryFrame, Figures& figures) {
        const float dt = 1.0f / 60.0f;
        // single → co-op → multiplayer → co-op → single ...
        const engine::PadButton moves[4] = {engine::PadButton::Down, engine::PadButton::Down,
                                            engine::PadButton::Up, engine::PadButton::Up};
        // The figures' own storage is taken before any frame is counted.
        figures.layer.reserve(kFrames);
        figures.frame.reserve(kFrames);
        for (int f = 0; f < kFrames; ++f) {
            clock->nextFrame();
            if (f % kFramesPerMove == 0) {
                // A pad in use, as a player's would be (the window's pointer may have taken it), on
                // a scene that shows (the focus moves only to nodes that show).
                engine::setPadInUse();
                scene.setVisible(true);
                layer.onButtonDown(0, moves[(f / kFramesPerMove) % 4]);
                scene.setVisible(false);
            }
            const bool coopBefore = layer.coopStats();
            const int32_t buildsBefore = layer.statsBuildCount();
            const Allocations frameStartAllocations;
            const auto frameStart = Clock::now();
            scene.update(dt);
            const Allocations beforeLayer;
            auto start = Clock::now();
            layer.update(dt);
            if (rebuildEveryFrame)
                layer.refreshStats(layer.coopStats());
            figures.layer.push_back(microsecondsSince(start));
            const long layerAllocations = Allocations().since(beforeLayer);
            scene.setVisible(true);
            scene.visit();
            scene.setVisible(false);
            figures.frame.push_back(microsecondsSince(frameStart));
            const long frameAllocations = Allocations().since(frameStartAllocations);
            if (layer.coopStats() == coopBefore &&
                (rebuildEveryFrame || layer.statsBuildCount() == buildsBefore)) {
                figures.steadyLayerAllocations += layerAllocations;
                figures.steadyAllocations += frameAllocations;
                ++figures.steadyFrames;
            }
        }
    }

    void finish() {
        if (!restored && replaced)
            engine::gl = realDriver;
        restored = true;
        engine::Director::instance()->end();
    }

    int frames = 0;
    int menuFrames = 0;
    bool restored = false;
    bool replaced = false;
    FrameStepClock* clock = nullptr;
    engine::GLFunctions realDriver{};
    int32_t statsBuilds = 0; // by the menu's rule over its 600 frames
    Figures onChange;
    Figures everyFrame;
};

using bench::percentile;

double sum(const std::vector<double>& values) {
    double total = 0.0;
    for (double v : values)
        total += v;
    return total;
}

fs::path prepareFolder() {
    const fs::path folder = fs::temp_directory_path() / ("quillow-menu-bench-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "Quillow" / "data");
    const fs::path source = QUILLOW_SAMPLE_RESOURCES;
    std::error_code linked;
    fs::copy(source, folder / "Resources", fs::copy_options::recursive | fs::copy_options::create_hard_links,
             linked);
    if (linked) {
        fs::remove_all(folder / "Resources");
        fs::copy(source, folder / "Resources", fs::copy_options::recursive);
    }
    SaveData data;
    data.global.introShown = 1;
    const std::vector<unsigned char> bytes = writeSaveFile(data);
    std::ofstream(folder / "Quillow" / "data" / "save_1.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return folder;
}

void BM_MainMenuFrame(benchmark::State& state) {
    const fs::path folder = prepareFolder();
    FrameStepClock clock;
    Driver* driver = new Driver;
    driver->clock = &clock;
    for (auto _ : state) {
        buildDataFileDigestTable();
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        if (chdir(folder.c_str()) != 0) {
            state.SkipWithError("cannot enter the data folder");
            break;
        }
        platform::setClock(&clock);
        engine::Director::instance()->getScheduler()->scheduleUpdateForTarget(driver, -1000, false);
        char program[] = "quillow";
        char* argv[] = {program};
        const int status = runGame(1, argv);
        platform::setClock(nullptr);
        state.SetIterationTime(sum(driver->onChange.frame) / 1e6);
        if (status != 0 || driver->onChange.frame.size() != kFrames)
            state.SkipWithError("the program ended before the menu's frames ran");
    }
    const Figures& a = driver->onChange;
    const Figures& b = driver->everyFrame;
    state.counters["layer_p50_us"] = percentile(a.layer, 0.50);
    state.counters["layer_p99_us"] = percentile(a.layer, 0.99);
    state.counters["layer_max_us"] = percentile(a.layer, 1.0);
    state.counters["frame_p50_us"] = percentile(a.frame, 0.50);
    state.counters["frame_p99_us"] = percentile(a.frame, 0.99);
    state.counters["frame_max_us"] = percentile(a.frame, 1.0);
    state.counters["steady_frames"] = a.steadyFrames;
    state.counters["stats_builds"] = driver->statsBuilds;
    state.counters["steady_layer_allocations"] = static_cast<double>(a.steadyLayerAllocations);
    state.counters["steady_frame_allocations"] = static_cast<double>(a.steadyAllocations);
    state.counters["every_frame_layer_p50_us"] = percentile(b.layer, 0.50);
    state.counters["every_frame_frame_p50_us"] = percentile(b.frame, 0.50);
    state.counters["every_frame_layer_allocations_per_frame"] =
        b.steadyFrames ? static_cast<double>(b.steadyLayerAllocations) / b.steadyFrames : 0.0;
    state.counters["layer_ratio_every_frame_to_on_change"] =
        sum(a.layer) > 0.0 ? sum(b.layer) / sum(a.layer) : 0.0;
    driver->release();
    if (chdir(fs::temp_directory_path().c_str()) == 0)
        fs::remove_all(folder);
}
BENCHMARK(BM_MainMenuFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
