// OpenAL Soft's software mixer rendering one second of audio (44100 stereo frames) through a
// loopback device, with 64 looping voices placed around the listener beside one voice. The
// counter "x_realtime" says how many seconds of audio one second of work mixes.

#include "platform/AudioEvents.h"
#include "platform/OpenAlAudioBackend.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t kRate = 44100;

void mixVoices(benchmark::State& state) {
    std::string error;
    auto backend = platform::OpenAlAudioBackend::openLoopback(kRate, &error);
    if (!backend) {
        state.SkipWithError(error.c_str());
        return;
    }
    platform::AudioSample tone;
    tone.rate = kRate;
    tone.frames.resize(kRate / 2);
    for (size_t i = 0; i < tone.frames.size(); ++i)
        tone.frames[i] =
            static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 330.0 * static_cast<double>(i) / kRate));
    int32_t buffer = backend->createBuffer(tone);
    platform::AudioVector origin, forward{0.0f, 0.0f, 1.0f}, up{0.0f, 1.0f, 0.0f};
    backend->setListener(origin, origin, forward, up);
    platform::ReverbSettings forest;
    backend->setReverb(&forest);
    for (int64_t i = 0; i < state.range(0); ++i) {
        platform::VoiceStart start;
        start.buffer = buffer;
        start.loop = true;
        start.positional = true;
        start.minDistance = 2.0f;
        start.maxDistance = 50.0f;
        float angle = static_cast<float>(i) * 0.7f;
        start.state.position = {10.0f * std::cos(angle), 0.0f, 10.0f * std::sin(angle)};
        start.state.pitch = 0.8f + 0.01f * static_cast<float>(i);
        start.state.gain = 0.2f;
        backend->startVoice(start);
    }
    std::vector<int16_t> out(2 * kRate);
    for (auto _ : state) {
        backend->render(out.data(), kRate);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(mixVoices)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
