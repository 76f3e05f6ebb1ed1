// A feed's level page holding 500 levels (a search's single-player hits, so that no page is asked
// for), each frame a whole director frame with every GL entry a no-op, so that only the engine's and
// the screen's own work is timed. The pictures come from a transport in the process that answers at
// once with a 256 x 192 JPEG. The first cards take their pictures; then the strip is flung five
// window widths a frame for 100 frames (to the end and back); then it stands still while the
// pictures come again. Reported besides the time per run:
//   p50Us, p99Us, maxUs   CPU time of the main thread per flung frame, in microseconds
//   allocsPerFrame        heap allocations per flung frame once warm (after the first 10 of them)
//                         that decodes no picture; allocsPerDecodeFrame and decodeFrames: those
//                         that decode one
//   mostCards             cards in the pool at most, and cardsMade: cards made in all
//   maxDecodesPerFrame    pictures decoded in one frame, at most
#include "bench/support/CommunityScreenBench.h"
#include "bench/support/CpuTime.h"

#include "community/feeds/CommunityFeedContentLayer.h"
#include "community/feeds/CommunityLevelMonitor.h"
#include "community/feeds/CommunityLevelRules.h"
#include "engine/core/base/PoolManager.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/textures/Image.h"
#include "online/content/OnlineContent.h"
#include "online/content/OnlineSession.h"
#include "online/http/HttpClient.h"
#include "online/http/ResponseStore.h"
#include "platform/Clock.h"
#include "platform/FakeHttpTransport.h"
#include "tools/common/AllocationCounter.h"
#include "ui/scroll/ScrollView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPageLevels = 500;
constexpr int kPageSettleFrames = 60;
constexpr int kPageFlingFrames = 100;
constexpr int kPageFlingWarmFrames = 10;
constexpr float kPageFrame = 1.0f / 60.0f;

std::string levelPagePicture(const fs::path& folder) {
    std::vector<unsigned char> pixels(size_t(256) * 192 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>((i * 13) % 251);
    auto* image = new engine::Image();
    image->initWithRawData(pixels.data(), int(pixels.size()), 256, 192, 8, false);
    const fs::path path = folder / "level-page-picture.jpg";
    image->saveToFile(path.string(), true);
    image->release();
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<OnlineLevel> levelPageLevels() {
    std::vector<OnlineLevel> levels(kPageLevels);
    for (int i = 0; i < kPageLevels; ++i) {
        OnlineLevel& level = levels[static_cast<size_t>(i)];
        char id[16];
        std::snprintf(id, sizeof id, "L%05d", i);
        level.serviceLevelId = id;
        level.shortId = std::string("S") + (id + 2);
        level.levelName = "Level number " + std::to_string(i);
        level.authorName = "Author " + std::to_string(i % 17);
        level.gameMode = GameMode::SinglePlayer;
        level.funFactor = static_cast<float>(i % 11) / 10.0f;
        level.difficultyFactor = static_cast<float>(i % 7) / 6.0f;
        level.timestampText = "2026-11-02 10:20:30";
        level.thumbnailUrl = std::string("https://static.quillow.invalid/thumbs/") + id + ".jpg";
    }
    return levels;
}

void levelPageFrames(benchmark::State& state) {
    bench::CommunityScreenBench screen(state, "level-page-bench",
                                       {"UI Assets/UI-Assets.plist", "editor/usercontent.plist"});
    if (!screen.ready())
        return;
    platform::FakeClock& clock = screen.clock;
    engine::Director* director = screen.director;
    float& dt = screen.dt;
    const std::string picture = levelPagePicture(screen.home);
    bench::CommunityBenchServices services;
    HttpClient& http = services.http;
    http.setup(std::make_unique<ResponseStore>(),
               std::make_unique<FakeHttpTransport>([&picture](const HttpTransferRequest&) {
                   HttpTransferResult result;
                   result.completed = true;
                   result.status = 200;
                   result.bytes.assign(picture.begin(), picture.end());
                   return result;
               }));
    OnlineContent& content = services.content;

    std::vector<double> frames;
    long steadyAllocations = 0;
    long steadyFrames = 0;
    long decodeAllocations = 0;
    long decodeFrames = 0;
    uint64_t maxDecodes = 0;
    size_t mostCards = 0;
    int32_t cardsMade = 0;
    // One frame: the replies of the transfers, then the director's frame.
    const auto frame = [&] {
        clock.now += 1000000000u / 60u;
        dt = kPageFrame;
        const uint64_t before = CommunityLevelMonitor::decodedPictures;
        http.pump();
        http.dispatchResponses();
        director->mainLoop(&dt);
        maxDecodes = std::max(maxDecodes, CommunityLevelMonitor::decodedPictures - before);
    };
    // The transfers on their worker threads have ended.
    const auto awaitTransfers = [&] {
        while (http.activeWorkers() != 0)
            usleep(100);
    };
    for (auto _ : state) {
        communitylevels::searchHits().fill(levelPageLevels());
        OnlineFeed& feed = content.session().currentFeed;
        feed = OnlineFeed();
        feed.name = "cloud";
        feed.text = "cloud";
        feed.filterBits = 4;
        feed.flags = OnlineFeed::searchFlag;
        CommunityFeedContentLayer* layer = CommunityFeedContentLayer::create();
        screen.scene->addChildWithZAndTag(layer, 1, 28);
        for (int i = 0; i < kPageSettleFrames; ++i) {
            frame();
            awaitTransfers();
        }
        engine::ui::ScrollView* view = layer->scrollView();
        const float width = director->getWindowSize().width;
        const float lowest = view->minContainerOffset().x;
        float x = view->contentOffset().x;
        float step = -5.0f * width;
        for (int i = 0; i < kPageFlingFrames; ++i) {
            const double start = static_cast<double>(bench::threadCpuNanoseconds()) / 1.0e3;
            const long allocationsBefore = tools::heapAllocations();
            const uint64_t decodedBefore = CommunityLevelMonitor::decodedPictures;
            if (x + step < lowest || x + step > 0.0f)
                step = -step;
            x += step;
            view->scrollToOffset(engine::Point(x, view->contentOffset().y), false);
            frame();
            const long allocated = tools::heapAllocations() - allocationsBefore;
            frames.push_back(static_cast<double>(bench::threadCpuNanoseconds()) / 1.0e3 - start);
            mostCards = std::max(mostCards, layer->cards().size());
            if (i >= kPageFlingWarmFrames) {
                // A frame that decodes a picture makes its texture and sprite: counted apart.
                if (CommunityLevelMonitor::decodedPictures != decodedBefore) {
                    decodeAllocations += allocated;
                    ++decodeFrames;
                } else {
                    steadyAllocations += allocated;
                    ++steadyFrames;
                }
            }
        }
        // Still again: the pictures of the cards shown come one at a time.
        for (int i = 0; i < kPageSettleFrames; ++i) {
            frame();
            awaitTransfers();
        }
        cardsMade = layer->cardsCreated();
        screen.scene->removeChild(layer);
        engine::PoolManager::purge();
        awaitTransfers();
        http.dispatchResponses();
    }
    state.counters["p50Us"] = bench::percentile(frames, 0.50);
    state.counters["p99Us"] = bench::percentile(frames, 0.99);
    state.counters["maxUs"] = bench::percentile(frames, 1.0);
    state.counters["allocsPerFrame"] =
        steadyFrames > 0 ? static_cast<double>(steadyAllocations) / static_cast<double>(steadyFrames) : 0.0;
    state.counters["decodeFrames"] = static_cast<double>(decodeFrames);
    state.counters["allocsPerDecodeFrame"] =
        decodeFrames > 0 ? static_cast<double>(decodeAllocations) / static_cast<double>(decodeFrames) : 0.0;
    state.counters["mostCards"] = static_cast<double>(mostCards);
    state.counters["cardsMade"] = static_cast<double>(cardsMade);
    state.counters["maxDecodesPerFrame"] = static_cast<double>(maxDecodes);
    state.counters["decoded"] = static_cast<double>(CommunityLevelMonitor::decodedPictures);
    communitylevels::searchHits().clear();
}

} // namespace

BENCHMARK(levelPageFrames)->Unit(benchmark::kMillisecond);
