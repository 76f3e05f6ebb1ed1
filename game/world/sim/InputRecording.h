#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

// One recorded attempt as the input recorder keeps it, and its file: the number of players it was
// played with, the seed of the world's random generator, the input stream (five values per player
// per tick), the ticks at which it respawned at a checkpoint and the event kinds per tick. The
// file does not name its level; the replaying side loads the level itself.
//
// File, little-endian, fields one after the other:
//   "QREC"                signature
//   u16 version           1
//   u8 players            1 to 4
//   u32 seed
//   u32 value count       a multiple of 5, at most 1,440,000; then as many f32 values, each
//                         from 0 to 1 (a group value is capped at 1)
//   u32 respawn count     then as many i32 ticks, 0 or more, strictly ascending
//   u32 event tick count  then per tick: i32 tick (0 or more, strictly ascending), u32 kind count
//                         (1 or more), as many i32 kinds
// and nothing after. Recordings come from other players too, so the reader checks every count
// against the bytes that remain before it takes room for it.
struct InputRecording {
    static constexpr uint16_t version = 1;

    int32_t players = 1;
    uint32_t seed = 0;
    std::vector<float> stream;
    std::vector<int32_t> respawnTicks;
    std::map<int32_t, std::vector<int32_t>> events;

    bool operator==(const InputRecording&) const = default;
};

std::vector<unsigned char> writeInputRecording(const InputRecording& recording);
// False, leaving out untouched, for bytes that are not a whole recording of this version.
bool readInputRecording(std::span<const unsigned char> bytes, InputRecording& out);
