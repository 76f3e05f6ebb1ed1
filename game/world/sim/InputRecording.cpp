/*
 * Turns a recorded attempt into bytes and back, both functions following one field order, so a
 * change to either needs the same change in the other. The writer checks nothing, while the reader
 * tests each section as it goes and gives up at the first bad one. The reader's limits come from
 * InputRecorder, so changing its constants changes which files load.
 */
#include "game/world/sim/InputRecording.h"

#include "engine/core/files/ByteCursor.h"
#include "engine/core/files/ByteWriter.h"
#include "game/world/sim/InputRecorder.h"

#include <cmath>

namespace {

constexpr char signature[] = "QREC";

} // namespace

std::vector<unsigned char> writeInputRecording(const InputRecording& recording) {
    engine::ByteWriter out;
    out.text(signature);
    out.u16(InputRecording::version);
    out.u8(static_cast<uint8_t>(recording.players));
    out.u32(recording.seed);
    out.u32(static_cast<uint32_t>(recording.stream.size()));
    for (float value : recording.stream) {
        out.f32(value);
    }
    // The ticks must already ascend or the reader refuses the file; InputRecorder::recording takes
    // them from a set, and the event map below is ordered by its key.
    out.u32(static_cast<uint32_t>(recording.respawnTicks.size()));
    for (int32_t tick : recording.respawnTicks) {
        out.i32(tick);
    }
    out.u32(static_cast<uint32_t>(recording.events.size()));
    for (const auto& [tick, kinds] : recording.events) {
        out.i32(tick);
        out.u32(static_cast<uint32_t>(kinds.size()));
        for (int32_t kind : kinds) {
            out.i32(kind);
        }
    }
    return out.take();
}

bool readInputRecording(std::span<const unsigned char> bytes, InputRecording& out) {
    engine::ByteCursor in(bytes);
    if (!in.expect(signature) || in.u16() != InputRecording::version) {
        return false;
    }
    InputRecording read;
    read.players = in.u8();
    read.seed = in.u32();
    if (in.failed() || read.players < 1 || read.players > InputRecorder::maxPlayers) {
        return false;
    }
    // A count is checked against what is left (four bytes an entry) before room is taken for it.
    auto count = [&](size_t limit) -> size_t {
        const uint32_t n = in.u32();
        if (in.failed() || n > limit || n > in.remaining() / 4) {
            in.fail();
            return 0;
        }
        return n;
    };
    const size_t values = count(InputRecorder::maxValues);
    // Playback checks only that a frame's first value lies in the stream and then reads all five,
    // so 7 values would run past the end.
    if (in.failed() || values % InputRecorder::frameValues != 0) {
        return false;
    }
    read.stream.reserve(values);
    for (size_t i = 0; i < values; ++i) {
        // NaN fails both range comparisons, hence the separate finite test.
        const float value = in.f32();
        // Each recorded value is a group's sum of inputs, from 0 to 1.
        if (!std::isfinite(value) || value < 0.0f || value > 1.0f) {
            return false;
        }
        read.stream.push_back(value);
    }
    const size_t respawns = count(in.remaining());
    read.respawnTicks.reserve(respawns);
    for (size_t i = 0; i < respawns && !in.failed(); ++i) {
        const int32_t tick = in.i32();
        if (tick < 0 || (!read.respawnTicks.empty() && tick <= read.respawnTicks.back())) {
            return false;
        }
        read.respawnTicks.push_back(tick);
    }
    // An event tick takes at least twelve bytes: its tick, its count and one kind.
    const size_t eventTicks = count(in.remaining());
    // Starting at -1 lets one comparison accept a first tick of 0 and refuse negative or repeated
    // ticks: after 5, another 5 fails.
    int32_t previous = -1;
    for (size_t i = 0; i < eventTicks && !in.failed(); ++i) {
        const int32_t tick = in.i32();
        const size_t kinds = count(in.remaining());
        if (in.failed() || tick <= previous || kinds == 0) {
            return false;
        }
        std::vector<int32_t>& list = read.events[tick];
        list.reserve(kinds);
        for (size_t k = 0; k < kinds; ++k) {
            list.push_back(in.i32());
        }
        previous = tick;
    }
    // Catches a cursor that ran out during the last entry, as well as leftover bytes.
    if (in.failed() || in.remaining() != 0) {
        return false;
    }
    out = std::move(read);
    return true;
}
