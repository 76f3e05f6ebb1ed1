// Checksums over level-sized buffers: murmurHash2 (level payloads, save records, cache keys) and
// SHA-512 (the data check) beside a plain memcpy of the same bytes. Figures are megabytes per
// second (bytes_per_second); compare them within one run.

#include "services/bytes/MurmurHash2.h"
#include "services/digest/Sha512Hasher.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<uint8_t> randomBytes(size_t size) {
    std::mt19937 engine(1234);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(engine());
    return bytes;
}

void BM_Memcpy(benchmark::State& state) {
    const std::vector<uint8_t> source = randomBytes(static_cast<size_t>(state.range(0)));
    std::vector<uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_MurmurHash2(benchmark::State& state) {
    const std::vector<uint8_t> source = randomBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(murmurHash2(source.data(), source.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Sha512(benchmark::State& state) {
    const std::vector<uint8_t> source = randomBytes(static_cast<size_t>(state.range(0)));
    Sha512Hasher hasher;
    for (auto _ : state) {
        hasher.reset();
        hasher.update(source.data(), source.size());
        benchmark::DoNotOptimize(hasher.finish());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// A small save record, a typical level payload and a large level.
#define CHECKSUM_SIZES Arg(1 << 10)->Arg(256 << 10)->Arg(4 << 20)
BENCHMARK(BM_Memcpy)->CHECKSUM_SIZES;
BENCHMARK(BM_MurmurHash2)->CHECKSUM_SIZES;
BENCHMARK(BM_Sha512)->CHECKSUM_SIZES;

} // namespace

BENCHMARK_MAIN();
