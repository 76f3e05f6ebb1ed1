// Saving and loading a level of 5,000 objects, uncompressed and compressed, beside zlib alone
// compressing and inflating the same payload: how much of a compressed save or load is zlib.
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/bytes/ByteBuffer.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>
#include <vector>

namespace {

// One level is built on first use and shared by every benchmark here, so saves, loads and the zlib
// runs all work from the same objects. Saves write it to a fresh buffer each time, and loads read
// a saved buffer back into that same world. The zlib runs take their input from an uncompressed
// save with its header cut off, which makes their times comparable with the compressed save and
// load.
constexpr int objectCount = 5000;

// A headless world holding a level of 5,000 objects: the two borders, the end point and
// checkpoints every 0.25 m (their records carry spawn points, so the payload is not all zeros).
struct BenchLevel {
    BenchLevel() {
        q::registerMarkerClasses();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        place(new q::LevelBorderMarker(world.get()), -5.0f);
        // The three others are the two borders and the end point, which leaves 4,997 checkpoints.
        // They run from x = 0 to 0.25 × 4996 = 1249, where the end point also stands, and the
        // right border follows at 1254.25.
        const int checkpoints = objectCount - 3;
        for (int i = 0; i < checkpoints; ++i) {
            auto* checkpoint = place(new q::Checkpoint(World::instance()), 0.25f * static_cast<float>(i));
            // Index 0 is the start, index 4996 the end, and all between are middle checkpoints.
            checkpoint->role = i == 0 ? q::Checkpoint::Start
                                      : (i + 1 == checkpoints ? q::Checkpoint::End : q::Checkpoint::Middle);
            checkpoint->spawnX = 0.25f * static_cast<float>(i);
            checkpoint->spawnY = 1.0f + 0.001f * static_cast<float>(i % 97);
        }
        place(new q::EndPoint(World::instance()), 0.25f * static_cast<float>(checkpoints - 1));
        place(new q::LevelBorderMarker(World::instance()), 0.25f * static_cast<float>(checkpoints) + 5.0f);
    }
    // Sets the placement before the object joins the world, and returns the object with its own
    // type so that the caller can fill in further fields.
    template <typename T> T* place(T* object, float x) {
        object->setPlacementAll(q::Position{x, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(object, true, false);
        return object;
    }
    ByteBuffer save(bool compress) {
        ByteBuffer bytes;
        LevelFile::save(*world, world->m_levelObjects, bytes, compress);
        return bytes;
    }
    // Declared before the world, which is given its address: members are destroyed in reverse
    // order, so the renderer outlives the world.
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
};

BenchLevel& level() {
    static BenchLevel shared;
    return shared;
}

void saveLevel(benchmark::State& state, bool compress) {
    size_t bytes = 0;
    for (auto _ : state) {
        ByteBuffer saved = level().save(compress);
        bytes = saved.size();
        benchmark::DoNotOptimize(saved.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

void loadLevel(benchmark::State& state, bool compress) {
    const ByteBuffer file = level().save(compress);
    for (auto _ : state) {
        // Each load gets its own copy, so whatever it does to the buffer cannot affect the next
        // one. The copying is part of the measured time.
        ByteBuffer bytes = file;
        if (LevelFile::load(*level().world, bytes) != 0) {
            state.SkipWithError("load failed");
            break;
        }
    }
    state.counters["objects"] = static_cast<double>(level().world->m_levelObjects.size());
}

// The payload after the header: what the level writer compresses and the reader inflates.
std::vector<uint8_t> payload() {
    const ByteBuffer plain = level().save(false);
    // The save must be uncompressed, since only then are the bytes after the 27-byte header the
    // raw payload. It must also be at least 27 bytes long.
    return std::vector<uint8_t>(plain.data() + 27, plain.data() + plain.size());
}

void zlibCompress(benchmark::State& state) {
    const std::vector<uint8_t> bytes = payload();
    std::vector<uint8_t> packed(bytes.size());
    for (auto _ : state) {
        // The length goes in as the room available and comes out as the compressed size. It is set
        // anew each time, or the next call would see the last result as its limit. Room equal to
        // the input is enough only for data that zlib shrinks.
        uLongf length = static_cast<uLongf>(packed.size());
        compress(packed.data(), &length, bytes.data(), static_cast<uLong>(bytes.size()));
        benchmark::DoNotOptimize(packed.data());
    }
    state.counters["payload_bytes"] = static_cast<double>(bytes.size());
}

void zlibInflate(benchmark::State& state) {
    const std::vector<uint8_t> bytes = payload();
    std::vector<uint8_t> packed(bytes.size());
    uLongf packedLength = static_cast<uLongf>(packed.size());
    // After this call packedLength is the real compressed size, and only that many bytes are
    // inflated below.
    compress(packed.data(), &packedLength, bytes.data(), static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(bytes.size());
    for (auto _ : state) {
        uLongf length = static_cast<uLongf>(out.size());
        uncompress(out.data(), &length, packed.data(), packedLength);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["packed_bytes"] = static_cast<double>(packedLength);
}

// All six report in microseconds, and each zlib run is registered beside the saves or loads it is
// to be compared with.
BENCHMARK_CAPTURE(saveLevel, uncompressed, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(saveLevel, compressed, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(zlibCompress)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(loadLevel, uncompressed, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(loadLevel, compressed, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(zlibInflate)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
