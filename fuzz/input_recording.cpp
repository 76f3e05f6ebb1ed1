// The input recording reader on arbitrary bytes. Whatever the bytes, the read stays inside them and
// ends; a recording it accepts is written back to the same bytes (the format has one encoding) and
// is replayed, as qsim replays one, into the sample data's physics sample (level 900, with the
// definitions loaded as the game loads them) for every tick it holds, up to ten seconds of play.
#include "FuzzGameData.h"

#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/InputRecorder.h"
#include "game/world/sim/InputRecording.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> g_replayLevel;
constexpr size_t kMostTicks = 600;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    loadSampleDefinitions();
#ifdef QUILLOW_SAMPLE_DATA
    std::ifstream in(std::string(QUILLOW_SAMPLE_DATA) + "/levels/level900.dat", std::ios::binary);
    g_replayLevel.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
#endif
    return 0;
}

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
    platform::FakeClock clock;
    World world(nullptr, &renderer, new LevelInfo());
    world.setStepClock(&clock);
    ByteBuffer level(g_replayLevel.data(), g_replayLevel.size());
    if (g_replayLevel.empty() || world.m_level->load(level, false) != 0) {
        world.clearObjects(false);
        return 0;
    }
    if (recording.players != 1) {
        world.setupPlayersInOrder(recording.players);
    }
    world.inputRecorder().load(recording);
    world.reset(ResetReplay);
    world.setState(PlayState::Playing);
    const size_t ticks = std::min(recording.stream.size() / InputRecorder::frameValues /
                                      static_cast<size_t>(recording.players),
                                  kMostTicks);
    // As qsim: a frame that runs no tick (the world waits for the player after a respawn) is followed
    // by the player's first action.
    size_t ran = 0;
    for (size_t frame = 0; ran < ticks && frame < 4 * ticks + 60; ++frame) {
        if (world.playState().state() == PlayState::Ready ||
            world.playState().state() == PlayState::RestartFade) {
            world.setState(PlayState::Playing);
        }
        if (world.playState().state() == PlayState::Finished) {
            break;
        }
        const int32_t before = world.m_tick;
        world.update(1.0f / 60.0f);
        if (world.m_tick != before) {
            ++ran;
        }
    }
    world.clearObjects(false);
    return 0;
}
