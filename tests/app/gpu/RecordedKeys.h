#pragma once

// A committed one-player recording (tests/fixtures/recordings) played again on player 1's keys,
// pressed and released through the X server as a player's fingers would: the steps hold, in each
// frame, the keys of the tick the world runs next. A key reaches the program in the frame after it
// is sent, so the keys sent while the world stands at tick t are those of tick t + 1.
#include "game/world/core/World.h"
#include "game/world/sim/InputRecorder.h"
#include "game/world/sim/InputRecording.h"
#include "services/config/DesktopConfig.h"
#include "tests/app/gpu/ProgramRunFixture.h"
#include "tests/app/gpu/RunningScreens.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace recordedkeys {

// The recording of the fixture file ("level1-finish.qrec"), empty when it cannot be read.
inline InputRecording read(const std::string& name) {
    InputRecording recording;
    std::ifstream in(std::string(QUILLOW_FIXTURES) + "/recordings/" + name, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    if (!readInputRecording(bytes, recording) || recording.players != 1)
        recording = {};
    return recording;
}

// Player 1's keys, held or not, in the order of a recorded frame: action, right, left, up, down.
class Keys {
public:
    Keys() {
        // The key configuration's actions of player 1: 1 jump, 3 right, 2 left, 5 up, 4 down.
        const std::array<int32_t, InputRecorder::frameValues> actions{1, 3, 2, 5, 4};
        for (size_t k = 0; k < actions.size(); ++k)
            programview::config().keyCodeForAction(actions[k], m_codes[k]);
    }
    // Holds the keys of the recording's tick (none past its end).
    void holdTick(const InputRecording& recording, size_t tick) {
        const size_t ticks = recording.stream.size() / InputRecorder::frameValues;
        for (size_t k = 0; k < m_codes.size(); ++k)
            hold(k, tick < ticks && recording.stream[tick * InputRecorder::frameValues + k] > 0.5f);
    }
    void releaseAll() {
        for (size_t k = 0; k < m_codes.size(); ++k)
            hold(k, false);
    }

private:
    void hold(size_t k, bool down) {
        if (m_held[k] == down || m_codes[k] == 0)
            return;
        ProgramRunFixture::key(m_codes[k], down);
        m_held[k] = down;
    }
    std::array<int32_t, InputRecorder::frameValues> m_codes{};
    std::array<bool, InputRecorder::frameValues> m_held{};
};

// The steps of a level played from its start screen (the world waiting in state 2 for the first
// press) on the recording's keys, until the world leaves play (the arrival is state 9); then every
// key is let go. `ended` is called in the frame the world left play.
inline std::vector<ProgramRunFixture::Step> playToTheEnd(const InputRecording& recording,
                                                         std::function<void()> ended = {}) {
    auto keys = std::make_shared<Keys>();
    auto shared = std::make_shared<InputRecording>(recording);
    return {{"the first press of the recording",
             [] {
                 const World* world = running::world();
                 return world && world->playState().state() == PlayState::Ready &&
                        !world->playState().paused();
             },
             [keys, shared] { keys->holdTick(*shared, 0); }},
            {"the recorded keys to the end",
             [keys, shared] {
                 const World* world = running::world();
                 if (!world)
                     return false;
                 // Until the first press has started play, the keys of the first tick stay held.
                 if (world->playState().state() == PlayState::Ready)
                     return false;
                 if (world->playState().state() != PlayState::Playing)
                     return true;
                 keys->holdTick(*shared, static_cast<size_t>(world->m_tick) + 1);
                 return false;
             },
             [keys, ended] {
                 keys->releaseAll();
                 if (ended)
                     ended();
             }}};
}

} // namespace recordedkeys
