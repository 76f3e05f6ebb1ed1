// One frame of the game scene while sample level 1 replays a committed recording
// (tests/fixtures/recordings/level1-seed7-killed1000.qrec, with its kill at tick 1000 as it was
// recorded), the whole program running in this process under the X server as the level-play test
// runs it. The program's window and data are real; after the level's start the frame's GL entries
// are made no-ops (the engine's own share is measured), and the benchmark takes the scene's steps
// over from the scheduler to time them one by one:
//   world   the bindings check and World::update (ticks, logic, the objects' display)
//   camera  syncWithCamera of the render layer
//   hud     the HUD's update
//   sound   GameData::updateSound
//   visit   the scene's visit (render layer, input layer, HUD)
// The engine's clock moves by 1/60 s a frame, so every frame runs one tick. Reported per step: p50,
// p99 and the maximum per frame in microseconds over every frame of the replay; the benchmark's own
// time is the sum of the frames.
#include "bench/support/BenchGL.h"
#include "bench/support/CpuTime.h"

#include "app/GameMain.h"
#include "engine/core/base/Object.h"
#include "engine/core/gl/GL.h"
#include "engine/core/runtime/Scheduler.h"
#include "engine/scene/director/Director.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"
#include "game/world/sim/InputRecorder.h"
#include "game/world/sim/InputRecording.h"
#include "platform/Clock.h"
#include "play/screens/GameHudLayer.h"
#include "play/screens/GameScene.h"
#include "save/format/SaveFile.h"
#include "services/data/DataFileCheck.h"
#include "services/gamedata/GameData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kKillAtTick = 1000;

class FrameStepClock : public platform::Clock {
public:
    uint64_t nowNanoseconds() const override { return now.fetch_add(1000) + 1000; }
    void nextFrame() { now.fetch_add(1000000000u / 60u + 1u); }

private:
    mutable std::atomic<uint64_t> now{1000000000u};
};

enum Step { World_, Camera, Hud, Sound, Visit, Total, StepCount };
const char* const kStepNames[StepCount] = {"world", "camera", "hud", "sound", "visit", "frame"};

// Frames are timed on this thread's CPU clock.
struct Clock {
    static uint64_t now() { return bench::threadCpuNanoseconds(); }
};

double microsecondsSince(uint64_t start) {
    return static_cast<double>(bench::threadCpuNanoseconds() - start) / 1.0e3;
}

// Drives the program: waits for level 1's ready state, starts the replay, then runs the scene's
// frame itself until the recording's ticks are used up.
class Driver : public engine::Object {
public:
    void update(float) override {
        clock->nextFrame();
        engine::Director* director = engine::Director::instance();
        if (++frames > 20000 || failed) {
            restoreDriver();
            director->end();
            return;
        }
        auto* scene = dynamic_cast<GameScene*>(director->getRunningScene());
        World* world = scene ? scene->getWorld() : nullptr;
        if (!replaying) {
            if (world && world->playState().state() == PlayState::Ready)
                startReplay(*scene, *world);
            return;
        }
        if (ticks >= totalTicks || world != m_world) {
            restoreDriver();
            director->end();
            return;
        }
        runFrame(*scene, *world);
    }

    void startReplay(GameScene& scene, World& world) {
        m_world = &world;
        InputRecorder& recorder = world.inputRecorder();
        recorder.load(recording);
        world.reset(ResetReplay);
        world.setState(PlayState::Playing);
        engine::Scheduler* scheduler = engine::Director::instance()->getScheduler();
        scheduler->unscheduleUpdateForTarget(&scene);
        hud = dynamic_cast<GameHudLayer*>(scene.findChildByTag(TagHud));
        if (hud)
            scheduler->unscheduleUpdateForTarget(hud);
        realDriver = engine::gl;
        engine::gl = bench::nullDrawingDriver(realDriver);
        replaying = true;
    }

    void runFrame(GameScene& scene, World& world) {
        const float dt = 1.0f / 60.0f;
        // As a run of the game would: the player's first action starts play again after a respawn.
        if (world.playState().state() == PlayState::Ready ||
            world.playState().state() == PlayState::RestartFade)
            world.setState(PlayState::Playing);
        if (world.m_tick + 1 == kKillAtTick && !killed) {
            world.killPlayer(0);
            killed = true;
        }
        const int32_t tickBefore = world.m_tick;
        std::array<double, StepCount> took{};
        const auto frameStart = Clock::now();
        auto start = frameStart;
        scene.applyBindings();
        scene.updateWorld(dt);
        took[World_] = microsecondsSince(start);
        start = Clock::now();
        scene.syncCamera();
        took[Camera] = microsecondsSince(start);
        start = Clock::now();
        if (hud)
            hud->update(dt);
        took[Hud] = microsecondsSince(start);
        start = Clock::now();
        if (GameData* data = GameData::instance())
            data->updateSound();
        took[Sound] = microsecondsSince(start);
        start = Clock::now();
        scene.setVisible(true);
        scene.visit();
        // The director's own pass of this frame draws nothing more.
        scene.setVisible(false);
        took[Visit] = microsecondsSince(start);
        took[Total] = microsecondsSince(frameStart);
        for (int s = 0; s < StepCount; ++s)
            times[s].push_back(took[s]);
        if (world.m_tick != tickBefore)
            ++ticks;
    }

    // The real GL entries again, before the program shuts down.
    void restoreDriver() {
        if (replaying && !restored)
            engine::gl = realDriver;
        restored = true;
    }

    InputRecording recording;
    long totalTicks = 0;
    long ticks = 0;
    int frames = 0;
    bool replaying = false;
    bool killed = false;
    bool failed = false;
    bool restored = false;
    FrameStepClock* clock = nullptr;
    GameHudLayer* hud = nullptr;
    World* m_world = nullptr;
    engine::GLFunctions realDriver{};
    std::array<std::vector<double>, StepCount> times;
};

using bench::percentile;

// A data folder of its own holding the sample data, with a save whose intro was seen.
fs::path prepareFolder() {
    const fs::path folder = fs::temp_directory_path() / ("quillow-frame-bench-" + std::to_string(getpid()));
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

void BM_GameSceneFrame(benchmark::State& state) {
    std::ifstream in(QUILLOW_LEVEL1_RECORDING, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    Driver* driver = new Driver;
    if (!readInputRecording(bytes, driver->recording) || driver->recording.players != 1) {
        state.SkipWithError("the recording of level 1 cannot be read");
        driver->release();
        return;
    }
    driver->totalTicks = static_cast<long>(driver->recording.stream.size() / InputRecorder::frameValues);
    const fs::path folder = prepareFolder();
    FrameStepClock clock;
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
        std::string program = "quillow";
        std::string option = "--level";
        std::string number = "1";
        char* argv[] = {program.data(), option.data(), number.data()};
        const int status = runGame(3, argv);
        platform::setClock(nullptr);
        double total = 0.0;
        for (double t : driver->times[Total])
            total += t;
        state.SetIterationTime(total / 1e6);
        if (status != 0 || driver->ticks < driver->totalTicks)
            state.SkipWithError("the program ended before the replay did");
    }
    for (int s = 0; s < StepCount; ++s) {
        const std::string name = kStepNames[s];
        state.counters[name + "_p50_us"] = percentile(driver->times[s], 0.50);
        state.counters[name + "_p99_us"] = percentile(driver->times[s], 0.99);
        state.counters[name + "_max_us"] = percentile(driver->times[s], 1.0);
    }
    state.counters["frames"] = static_cast<double>(driver->times[Total].size());
    state.counters["ticks"] = static_cast<double>(driver->ticks);
    driver->release();
    if (chdir(fs::temp_directory_path().c_str()) == 0)
        fs::remove_all(folder);
}
BENCHMARK(BM_GameSceneFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
