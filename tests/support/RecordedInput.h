#pragma once
// A committed one-player recording given to a world again as its player's live input.
#include "game/world/core/World.h"
#include "game/world/sim/InputRecorder.h"
#include "game/world/sim/InputRecording.h"

#include <cstddef>
#include <cstdint>

namespace recorded {

// Writes the recording's input of a tick into the world's input table, as player 1's keys would;
// nothing is held past the recording's end.
inline void giveTick(InputRecorder& recorder, const InputRecording& recording, size_t tick) {
    // A frame of the stream: action, right, left, up, down.
    constexpr InputRecorder::Group order[InputRecorder::frameValues] = {
        InputRecorder::Action, InputRecorder::Right, InputRecorder::Left, InputRecorder::Up,
        InputRecorder::Down};
    const size_t ticks = recording.stream.size() / InputRecorder::frameValues;
    for (int32_t k = 0; k < InputRecorder::frameValues; ++k)
        recorder.input(3 * order[k], 0) =
            tick < ticks ? recording.stream[tick * InputRecorder::frameValues + static_cast<size_t>(k)]
                         : 0.0f;
}

// Steps a world in play a sixtieth of a second at a time, its input the recording's tick by tick,
// until the level ends (state 9) or four times the recording's length has passed. A restart goes on
// at once; with skipCountdown, so does a start screen's countdown.
inline void playLive(World& world, const InputRecording& recording, bool skipCountdown) {
    const size_t ticks = recording.stream.size() / InputRecorder::frameValues;
    for (int frame = 0; world.playState().state() != PlayState::Done && frame < 4 * static_cast<int>(ticks);
         ++frame) {
        if (world.playState().state() == PlayState::Ready ||
            world.playState().state() == PlayState::RestartFade)
            world.setState(PlayState::Playing);
        if (skipCountdown)
            world.playState().endCountdown();
        giveTick(world.inputRecorder(), recording, static_cast<size_t>(world.m_tick));
        world.update(1.0f / 60.0f);
    }
}

} // namespace recorded
