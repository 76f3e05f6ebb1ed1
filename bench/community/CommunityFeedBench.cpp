// The feed list with ten feeds whose pictures (256 x 192) wait in the cache folder, each frame a
// whole director frame with every GL entry a no-op, so that only the engine's and the screen's own
// work is timed. The cards take their pictures one a frame; then the pad moves the focus along the
// strip (right to the end, back left) for 300 frames. Reported besides the time per run:
//   p50Us, p99Us, maxUs   CPU time of the main thread per frame while the pad moves, in microseconds
//   allocsPerFrame        heap allocations per frame once warm (after the first 60 of them)
//   decodeP50Us, decodeP99Us   CPU time of the frames that decode a picture
//   maxDecodesPerFrame    pictures decoded in one frame, at most
#include "bench/support/CommunityScreenBench.h"
#include "bench/support/CpuTime.h"

#include "community/feeds/CommunityFeedLayer.h"
#include "community/feeds/CommunityFeedMonitor.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/gl/GL.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/textures/Image.h"
#include "platform/Clock.h"
#include "tools/common/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFeeds = 10;
constexpr int kLoadFrames = 40;
constexpr int kPadFrames = 300;
constexpr int kWarmFrames = 60;
constexpr float kFrame = 1.0f / 60.0f;

// The feeds, each with its picture in the cache folder.
std::vector<OnlineFeed> prepareFeeds(const fs::path& cache) {
    fs::create_directories(cache);
    std::vector<unsigned char> pixels(size_t(256) * 192 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>((i * 7) % 251);
    auto* image = new engine::Image();
    image->initWithRawData(pixels.data(), int(pixels.size()), 256, 192, 8, false);
    const fs::path first = cache / "bench_0_0.jpg";
    image->saveToFile(first.string(), true);
    image->release();
    std::vector<OnlineFeed> feeds;
    for (int i = 0; i < kFeeds; ++i) {
        OnlineFeed feed;
        feed.name = "Feed " + std::to_string(i);
        feed.filterName = "bench_" + std::to_string(i);
        feed.countOfLevels = 10 + i;
        if (i > 0)
            fs::copy_file(first, cache / (feed.filterName + "_0.jpg"), fs::copy_options::overwrite_existing);
        feeds.push_back(feed);
    }
    return feeds;
}

void feedListFrames(benchmark::State& state) {
    bench::CommunityScreenBench screen(state, "community-bench", {"UI Assets/UI-Assets.plist"});
    if (!screen.ready())
        return;
    platform::FakeClock& clock = screen.clock;
    engine::Director* director = screen.director;
    float& dt = screen.dt;
    const std::vector<OnlineFeed> feeds = prepareFeeds(screen.home / "Quillow" / "cache");
    // A client that knows no host: the list's probe and feed requests are never pumped.
    bench::CommunityBenchServices services;

    std::vector<double> frames;
    std::vector<double> decodeFrames;
    long steadyAllocations = 0;
    long steadyFrames = 0;
    int maxDecodes = 0;
    const auto settledCards = [](CommunityFeedLayer* layer) {
        return static_cast<int>(
            std::count_if(layer->cards().begin(), layer->cards().end(),
                          [](CommunityFeedMonitor* card) { return card->pictureSettled(); }));
    };
    for (auto _ : state) {
        CommunityFeedLayer* layer = CommunityFeedLayer::create();
        screen.scene->addChildWithZAndTag(layer, 1, 27);
        clock.now += 1000000000u / 60u;
        dt = kFrame;
        director->mainLoop(&dt);
        layer->onConnectionAvailable();
        director->mainLoop(&dt);
        layer->onFeedsReceived(feeds);
        // The pictures, one a frame.
        for (int i = 0; i < kLoadFrames; ++i) {
            const int before = settledCards(layer);
            clock.now += 1000000000u / 60u;
            dt = kFrame;
            const double start = static_cast<double>(bench::threadCpuNanoseconds()) / 1.0e3;
            director->mainLoop(&dt);
            const double spent = static_cast<double>(bench::threadCpuNanoseconds()) / 1.0e3 - start;
            const int decoded = settledCards(layer) - before;
            maxDecodes = std::max(maxDecodes, decoded);
            if (decoded > 0)
                decodeFrames.push_back(spent);
        }
        // The pad along the strip and back.
        engine::PadButton key = engine::ui::MenuPadNavigator::kKeyRight;
        for (int i = 0; i < kPadFrames; ++i) {
            clock.now += 1000000000u / 60u;
            dt = kFrame;
            const double start = static_cast<double>(bench::threadCpuNanoseconds()) / 1.0e3;
            const long allocationsBefore = tools::heapAllocations();
            engine::Node* focused = layer->focusedItem();
            layer->onButtonDown(0, key);
            if (layer->focusedItem() == focused && !layer->containerMoving())
                key = key == engine::ui::MenuPadNavigator::kKeyRight
                          ? engine::ui::MenuPadNavigator::kKeyLeft
                          : engine::ui::MenuPadNavigator::kKeyRight;
            director->mainLoop(&dt);
            // Read before the figures are kept: the vectors' own growth is not the frame's.
            const long allocated = tools::heapAllocations() - allocationsBefore;
            frames.push_back(static_cast<double>(bench::threadCpuNanoseconds()) / 1.0e3 - start);
            if (i >= kWarmFrames) {
                steadyAllocations += allocated;
                ++steadyFrames;
            }
        }
        screen.scene->removeChild(layer);
        engine::PoolManager::purge();
    }
    state.counters["p50Us"] = bench::percentile(frames, 0.50);
    state.counters["p99Us"] = bench::percentile(frames, 0.99);
    state.counters["maxUs"] = bench::percentile(frames, 1.0);
    state.counters["allocsPerFrame"] =
        steadyFrames > 0 ? static_cast<double>(steadyAllocations) / static_cast<double>(steadyFrames) : 0.0;
    state.counters["decodeP50Us"] = bench::percentile(decodeFrames, 0.50);
    state.counters["decodeP99Us"] = bench::percentile(decodeFrames, 0.99);
    state.counters["maxDecodesPerFrame"] = static_cast<double>(maxDecodes);
}

} // namespace

BENCHMARK(feedListFrames)->Unit(benchmark::kMillisecond);
