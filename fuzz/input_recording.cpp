// The input recording reader on arbitrary bytes. Whatever the bytes, the read stays inside them and
// ends; a recording it accepts is written back to the same bytes (the format has one encoding) and
// can be loaded into a world's recorder and played back for every tick it holds.
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/InputRecorder.h"
#include "game/world/sim/InputRecording.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the input, so that AddressSanitizer sees a read past it.
    std::unique_ptr<uint8_t[]> content(new uint8_t[size ? size : 1]);
    std::copy(data, data + size, content.get());
    InputRecording recording;
    if (!readInputRecording(std::span<const unsigned char>(content.get(), size), recording)) {
        return 0;
    }
    const std::vector<unsigned char> written = writeInputRecording(recording);
    if (written.size() != size || !std::equal(written.begin(), written.end(), data)) {
        std::abort();
    }
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, nullptr);
    world.setupPlayersInOrder(recording.players);
    InputRecorder& recorder = world.inputRecorder();
    recorder.load(recording);
    recorder.startPlayback();
    world.m_replay = true;
    const size_t ticks =
        recording.stream.size() / InputRecorder::frameValues / static_cast<size_t>(recording.players);
    for (size_t tick = 0; tick <= ticks && tick < 100000; ++tick) {
        world.m_tick = static_cast<int32_t>(tick);
        recorder.step();
        recorder.hasNewActionPress();
        recorder.replayEventsIfDue();
    }
    return 0;
}
