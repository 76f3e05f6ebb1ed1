// recording-dump FILE: prints an input recording: its players, seed and length, the respawn ticks,
// the events, then every tick's frames, one per player, each the five values the recorder keeps
// (the action, then the two sides of each axis). Exits 1 when the file cannot be read or is not a
// whole recording.
#include "game/world/sim/InputRecording.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: recording-dump FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "recording-dump: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    InputRecording recording;
    if (!readInputRecording(bytes, recording)) {
        std::printf("not an input recording of version %u (%zu bytes)\n", InputRecording::version,
                    bytes.size());
        return 1;
    }
    const size_t perTick = 5u * static_cast<size_t>(recording.players);
    const size_t ticks = recording.stream.size() / perTick;
    std::printf("version %u, %d player%s, seed %u\n", InputRecording::version, recording.players,
                recording.players == 1 ? "" : "s", recording.seed);
    std::printf("%zu ticks (%zu values)\n", ticks, recording.stream.size());
    std::printf("respawn ticks:");
    for (int32_t tick : recording.respawnTicks) {
        std::printf(" %d", tick);
    }
    std::printf("%s\n", recording.respawnTicks.empty() ? " none" : "");
    std::printf("events:%s\n", recording.events.empty() ? " none" : "");
    for (const auto& [tick, kinds] : recording.events) {
        std::printf("  tick %d:", tick);
        for (int32_t kind : kinds) {
            std::printf(" %d", kind);
        }
        std::printf("\n");
    }
    for (size_t tick = 0; tick < ticks; ++tick) {
        std::printf("%6zu", tick);
        for (size_t i = 0; i < perTick; ++i) {
            std::printf("%s%g", i % 5 == 0 ? (i == 0 ? "  " : "  | ") : " ",
                        recording.stream[tick * perTick + i]);
        }
        std::printf("\n");
    }
    return 0;
}
