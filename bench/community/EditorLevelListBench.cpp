// The editor's own-levels list with 32 levels, each with a 512 x 384 JPEG picture in the user
// folder, each frame a whole director frame with every GL entry a no-op. The first frame reads the
// index, makes the cards and decodes their pictures; then the strip is flung back and forth for 300
// frames. Reported besides the time per run:
//   buildP50Ms, buildP99Ms   CPU time of the building frame, its decodes included, in milliseconds
//   p50Us, p99Us, maxUs      CPU time per frame while the strip is flung, in microseconds
//   allocsPerFrame           heap allocations per flung frame once warm (after the first 60)
#include "bench/support/CommunityScreenBench.h"
#include "bench/support/CpuTime.h"

#include "community/feeds/CommunityServices.h"
#include "community/hub/CommunityEditorLevelList.h"
#include "community/hub/CommunityEditorLoadLayer.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/gl/GL.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/textures/Image.h"
#include "online/content/OnlineContent.h"
#include "platform/Clock.h"
#include "save/progress/SaveManager.h"
#include "services/levels/EditorLevelIndex.h"
#include "tools/common/AllocationCounter.h"
#include "ui/scroll/ScrollView.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kListLevels = 32;
constexpr int kFlingFrames = 300;
constexpr int kListWarmFrames = 60;
constexpr float kListFrame = 1.0f / 60.0f;

std::string readListBenchFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The index, the slot files and their pictures in the user folder's "data/".
void prepareSlots(const fs::path& data) {
    fs::create_directories(data);
    std::vector<unsigned char> pixels(size_t(512) * 384 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>((i * 13) % 251);
    auto* image = new engine::Image();
    image->initWithRawData(pixels.data(), int(pixels.size()), 512, 384, 8, false);
    image->saveToFile((data / "editor_save_img_1.jpg").string(), true);
    image->release();
    const std::string level = readListBenchFile(fs::path(QUILLOW_SAMPLE_RESOURCES) / "levels" / "level1.dat");
    std::string index = "<editor_levels>";
    for (int slot = 1; slot <= kListLevels; ++slot) {
        std::ofstream(data / ("editor_save_" + std::to_string(slot) + ".dat"), std::ios::binary) << level;
        if (slot > 1)
            fs::copy_file(data / "editor_save_img_1.jpg",
                          data / ("editor_save_img_" + std::to_string(slot) + ".jpg"),
                          fs::copy_options::overwrite_existing);
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2024-%.2d-%.2d / 10:00", 1 + slot % 12, 1 + slot % 28);
        index += "<level device_level_id=\"" + std::to_string(slot) +
                 "\" game_mode=\"0\" level_name=\"LEVEL " + std::to_string(slot) + "\" time_stamp=\"" +
                 stamp + "\" file=\"editor_save_" + std::to_string(slot) + ".dat\"/>";
    }
    index += "</editor_levels>";
    std::ofstream(data / "editor_levels.xml", std::ios::binary) << index;
}

void ownLevelsListFrames(benchmark::State& state) {
    bench::CommunityScreenBench screen(state, "level-list-bench",
                                       {"UI Assets/UI-Assets.plist", "editor/usercontent.plist"});
    if (!screen.ready())
        return;
    platform::FakeClock& clock = screen.clock;
    engine::Director* director = screen.director;
    float& dt = screen.dt;
    prepareSlots(screen.home / "Quillow" / "data");
    EditorLevelIndex::instance().forget();
    SaveManager::instance().reset();
    OnlineContent content;
    content.setSaveManager(&SaveManager::instance());
    CommunityServices::content = &content;

    std::vector<double> buildFrames;
    std::vector<double> frames;
    long steadyAllocations = 0;
    long steadyFrames = 0;
    for (auto _ : state) {
        CommunityEditorLoadLayer* loader = CommunityEditorLoadLayer::create(1, -1);
        screen.scene->addChildWithZAndTag(loader, 1, 12);
        clock.now += 1000000000u / 60u;
        dt = kListFrame;
        const double buildStart = static_cast<double>(bench::threadCpuNanoseconds()) / 1.0e6;
        director->mainLoop(&dt);
        buildFrames.push_back(static_cast<double>(bench::threadCpuNanoseconds()) / 1.0e6 - buildStart);
        CommunityEditorLevelListLayer* list = loader->list();
        if (!list || list->levels().size() != kListLevels) {
            state.SkipWithError("the list did not read the 32 levels");
            break;
        }
        engine::ui::ScrollView* view = list->scrollView();
        const float far = view->minContainerOffset().x;
        for (int i = 0; i < kFlingFrames; ++i) {
            clock.now += 1000000000u / 60u;
            dt = kListFrame;
            // Along the whole strip and back, in 60 frames each way.
            const float share = static_cast<float>(i % 120) / 60.0f;
            const float x = far * (share <= 1.0f ? share : 2.0f - share);
            const double start = static_cast<double>(bench::threadCpuNanoseconds()) / 1.0e3;
            const long allocationsBefore = tools::heapAllocations();
            view->scrollToOffset(engine::Point(x, 0.0f), false);
            director->mainLoop(&dt);
            const long allocated = tools::heapAllocations() - allocationsBefore;
            frames.push_back(static_cast<double>(bench::threadCpuNanoseconds()) / 1.0e3 - start);
            if (i >= kListWarmFrames) {
                steadyAllocations += allocated;
                ++steadyFrames;
            }
        }
        screen.scene->removeChild(loader);
        engine::PoolManager::purge();
    }
    state.counters["buildP50Ms"] = bench::percentile(buildFrames, 0.50);
    state.counters["buildP99Ms"] = bench::percentile(buildFrames, 0.99);
    state.counters["p50Us"] = bench::percentile(frames, 0.50);
    state.counters["p99Us"] = bench::percentile(frames, 0.99);
    state.counters["maxUs"] = bench::percentile(frames, 1.0);
    state.counters["allocsPerFrame"] =
        steadyFrames > 0 ? static_cast<double>(steadyAllocations) / static_cast<double>(steadyFrames) : 0.0;
    CommunityServices::content = nullptr;
    EditorLevelIndex::instance().forget();
}

} // namespace

BENCHMARK(ownLevelsListFrames)->Unit(benchmark::kMillisecond);
