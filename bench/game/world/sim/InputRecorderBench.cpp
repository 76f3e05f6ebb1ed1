// Ten minutes of four players' input (36,000 ticks, 720,000 recorded values) through the input
// recorder, recording and replaying, beside the same inputs written straight into the avatars
// (what the road to the avatars costs without the recorder), and the recording's file written and
// read. Items are ticks.
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/InputRecorder.h"
#include "game/world/sim/InputRecording.h"
#include "tools/common/StandInAvatar.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t players = 4;
constexpr int32_t ticks = 10 * 60 * 60;

// Never given a body, so it only keeps the inputs.
using BenchAvatar = tools::StandInAvatar;

// A world with four players of one avatar each, and the held slot of every group of every player
// per tick: pressed and released in runs of a few ticks, different for every player and group.
struct Setup {
    Setup() : world(nullptr, &renderer, nullptr) {
        world.setupPlayersInOrder(players);
        for (Player* player : world.m_activePlayers) {
            avatars.push_back(new BenchAvatar());
            player->avatars.push_back(avatars.back());
        }
        held.resize(static_cast<size_t>(ticks) * players * InputRecorder::frameValues);
        uint32_t x = 12345;
        for (float& value : held) {
            x = x * 1103515245u + 12345u;
            value = (x >> 28) < 5 ? 1.0f : 0.0f;
        }
    }
    const float* heldAt(int32_t tick, int32_t player) const {
        return held.data() + (static_cast<size_t>(tick) * players + static_cast<size_t>(player)) * 5;
    }
    void writeTable(InputRecorder& recorder, int32_t tick) const {
        for (int32_t i = 0; i < players; ++i) {
            const float* h = heldAt(tick, i);
            for (int32_t group = 0; group < 5; ++group) {
                recorder.input(3 * group, i) = h[group];
            }
        }
    }

    // Records the ten minutes, from a reset.
    void record(InputRecorder& recorder) {
        recorder.reset(1);
        for (int32_t tick = 0; tick < ticks; ++tick) {
            world.m_tick = tick;
            writeTable(recorder, tick);
            recorder.step();
        }
    }

    NullWorldRenderer renderer;
    World world;
    std::vector<BenchAvatar*> avatars;
    std::vector<float> held; // [tick][player][group]
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_DirectToAvatars(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        for (int32_t tick = 0; tick < ticks; ++tick) {
            s.world.m_tick = tick;
            for (int32_t i = 0; i < players; ++i) {
                const float* h = s.heldAt(tick, i);
                BenchAvatar& avatar = *s.avatars[static_cast<size_t>(i)];
                if (avatar.action == 0.0f && h[0] > 0.0f) {
                    avatar.pressTick = tick;
                    ++s.world.m_inputCounter;
                }
                avatar.action = h[0];
                avatar.setSteeringInput(h[InputRecorder::Right] - h[InputRecorder::Left],
                                        h[InputRecorder::Up] - h[InputRecorder::Down]);
            }
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * ticks);
}

void BM_Record(benchmark::State& state) {
    Setup& s = setup();
    InputRecorder& recorder = s.world.inputRecorder();
    for (auto _ : state) {
        recorder.reset(1);
        for (int32_t tick = 0; tick < ticks; ++tick) {
            s.world.m_tick = tick;
            s.writeTable(recorder, tick);
            recorder.step();
            recorder.clearPulses();
        }
        benchmark::DoNotOptimize(recorder.stream().data());
    }
    state.SetItemsProcessed(state.iterations() * ticks);
    state.counters["values"] = static_cast<double>(recorder.stream().size());
}

void BM_Replay(benchmark::State& state) {
    Setup& s = setup();
    InputRecorder& recorder = s.world.inputRecorder();
    s.record(recorder);
    s.world.replay().setPlaying(true);
    for (auto _ : state) {
        recorder.startPlayback();
        for (int32_t tick = 0; tick < ticks; ++tick) {
            s.world.m_tick = tick;
            recorder.step();
            recorder.clearPulses();
        }
        benchmark::ClobberMemory();
    }
    s.world.replay().setPlaying(false);
    state.SetItemsProcessed(state.iterations() * ticks);
}

// The file of the ten minutes: written, and read back.
void BM_FileWrite(benchmark::State& state) {
    Setup& s = setup();
    InputRecorder& recorder = s.world.inputRecorder();
    s.record(recorder);
    const InputRecording recording = recorder.recording();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<unsigned char> file = writeInputRecording(recording);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.SetItemsProcessed(state.iterations() * ticks);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BM_FileRead(benchmark::State& state) {
    Setup& s = setup();
    InputRecorder& recorder = s.world.inputRecorder();
    s.record(recorder);
    const std::vector<unsigned char> file = writeInputRecording(recorder.recording());
    for (auto _ : state) {
        InputRecording read;
        if (!readInputRecording(file, read)) {
            state.SkipWithError("the recording did not read back");
        }
        benchmark::DoNotOptimize(read.stream.data());
    }
    state.SetItemsProcessed(state.iterations() * ticks);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}

} // namespace

BENCHMARK(BM_DirectToAvatars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Record)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Replay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileRead)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
