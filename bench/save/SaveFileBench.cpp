// The save file with 2,000 level records (36,182 bytes): building its bytes, reading them back (every
// record's checksum checked), and a plain copy of the same bytes as the yardstick; then a whole save
// through the manager, which replaces the file on the disk (temporary file, flush, rename). Compare
// the figures within one run.

#include "save/format/SaveFile.h"
#include "save/progress/SaveManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLevels = 2000;

SaveData progress() {
    SaveData data;
    for (int i = 1; i <= kLevels; ++i) {
        SaveLevelRecord record;
        record.flags = static_cast<uint8_t>(i);
        record.bestClones = static_cast<uint8_t>(i * 7);
        record.bestTime = 1000u + static_cast<uint32_t>(i);
        data.levels[i] = record;
    }
    return data;
}

void BM_CopyBytes(benchmark::State& state) {
    SaveData data = progress();
    const std::vector<unsigned char> bytes = writeSaveFile(data);
    std::vector<unsigned char> target(bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_WriteSave(benchmark::State& state) {
    SaveData data = progress();
    size_t size = 0;
    for (auto _ : state) {
        std::vector<unsigned char> bytes = writeSaveFile(data);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_ReadSave(benchmark::State& state) {
    SaveData data = progress();
    const std::vector<unsigned char> bytes = writeSaveFile(data);
    for (auto _ : state) {
        SaveData read;
        SaveReadResult result = readSaveFile(bytes, read);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Bytes, temporary file, flush to the disk and rename: what one save of the game costs.
void BM_SaveToDisk(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "quillow-save-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    SaveManager manager;
    SaveData data = progress();
    for (const auto& [id, record] : data.levels)
        manager.setLevelRecord(id, record);
    for (auto _ : state) {
        manager.markDirty();
        manager.save();
    }
    std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK(BM_CopyBytes);
BENCHMARK(BM_WriteSave);
BENCHMARK(BM_ReadSave);
BENCHMARK(BM_SaveToDisk)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
