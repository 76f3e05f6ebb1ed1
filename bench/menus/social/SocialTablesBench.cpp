// The statistics table and the large achievements table scrolled by the held down and up keys, from
// end to end and back, one director frame (1/60 s) per iteration after one whole round trip of
// warming up. No
// GL context: the frame's GL entries are the no-op table, so the time is the engine's own share.
// Counters: heap allocations per frame (a replacement of operator new counts them; scrolling only
// moves the prebuilt rows and cards between the tables' cells, so it should be 0) and the table's
// cells.

#include "bench/support/BenchGL.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "menus/social/AchievementTableViewLayer.h"
#include "menus/social/StatisticsFigures.h"
#include "menus/social/StatisticsMenuLayer.h"
#include "services/gamedata/GameDocuments.h"
#include "services/localisation/Localisation.h"
#include "services/social/AchievementBridge.h"
#include "services/social/AchievementCache.h"
#include "tools/common/AllocationCounter.h"
#include "ui/reader/LayoutReader.h"
#include "ui/scroll/ScrollBar.h"
#include "ui/scroll/TableView.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string sampleFile(const char* name) {
    std::ifstream in(std::string(QUILLOW_SAMPLE_RESOURCES) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Holds the key towards the far end, and turns at each end.
template <class Layer> void scrollTable(benchmark::State& state, Layer* layer) {
    engine::Director* director = engine::Director::instance();
    engine::ui::TableView* table = layer->table();
    float dt = 1.0f / 60.0f;
    using engine::PadButton;
    PadButton key = PadButton::Down;
    layer->onButtonDown(0, key);
    auto step = [&] {
        director->mainLoop(&dt);
        const float y = table->contentOffset().y;
        if ((key == PadButton::Down && y >= table->maxContainerOffset().y) ||
            (key == PadButton::Up && y <= table->minContainerOffset().y)) {
            layer->onButtonUp(0, key);
            key = key == PadButton::Down ? PadButton::Up : PadButton::Down;
            layer->onButtonDown(0, key);
        }
    };
    // Warm: one whole round trip, so that every row and card has been made once (the tables build
    // them the first time they come into view and keep them).
    int turns = 0;
    for (int i = 0; i < 60 || (turns < 2 && i < 100000); ++i) {
        const engine::PadButton before = key;
        step();
        turns += key != before ? 1 : 0;
    }
    const long before = tools::heapAllocations();
    for (auto _ : state)
        step();
    state.counters["allocations_per_frame"] =
        static_cast<double>(tools::heapAllocations() - before) / static_cast<double>(state.iterations());
    state.counters["cells"] = static_cast<double>(layer->numberOfCells(table));
}

class TablesSetUp {
public:
    TablesSetUp() {
        bench::useOffscreenView();
        engine::Director::instance()->getView()->setFrameSize(1136, 640);
        engine::Director::instance()->getView()->setDesignSize(engine::Size(1136.0f, 640.0f));
        engine::FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_RESOURCES});
        engine::ui::LayoutReader::resolutionScale = 1.0f;
        m_lang = sampleFile("lang.json");
        loadLocalizations(m_lang.data(), m_lang.size());
        m_achievements = sampleFile("achievements.xml");
        achievementDefinitionsDocument.parse<0>(m_achievements.data());
        engine::SpriteFrameCache::instance()->addFramesFromFile("UI Assets/UI-Assets.plist");
        cache.setDefinitions(achievementDefinitionIds());
        theAchievementCache = &cache;
        achievementTotal = static_cast<int32_t>(achievementDefinitionIds().size());
        scene = engine::Scene::create();
        engine::Director::instance()->runWithScene(scene);
    }
    ~TablesSetUp() {
        engine::Director::instance()->end();
        engine::Director::instance()->mainLoop(nullptr);
        theAchievementCache = nullptr;
        achievementDefinitionsDocument.clear();
        engine::PoolManager::purge();
    }

    engine::Scene* scene = nullptr;
    AchievementCache cache;

private:
    std::string m_lang;
    std::string m_achievements;
};

void BM_StatisticsScroll(benchmark::State& state) {
    TablesSetUp setUp;
    StatisticsFigures figures;
    StatisticsMenuLayer* layer = StatisticsMenuLayer::createWithFigures(nullptr, figures);
    setUp.scene->addChild(layer);
    scrollTable(state, layer);
}

void BM_AchievementsScroll(benchmark::State& state) {
    TablesSetUp setUp;
    AchievementTableViewLayer* layer = AchievementTableViewLayer::create(nullptr, false);
    setUp.scene->addChild(layer);
    scrollTable(state, layer);
}

// The same frames with the statistics screen standing still: what a frame costs without scrolling.
void BM_StatisticsStill(benchmark::State& state) {
    TablesSetUp setUp;
    StatisticsFigures figures;
    StatisticsMenuLayer* layer = StatisticsMenuLayer::createWithFigures(nullptr, figures);
    setUp.scene->addChild(layer);
    engine::Director* director = engine::Director::instance();
    float dt = 1.0f / 60.0f;
    for (int i = 0; i < 60; ++i)
        director->mainLoop(&dt);
    const long before = tools::heapAllocations();
    for (auto _ : state)
        director->mainLoop(&dt);
    state.counters["allocations_per_frame"] =
        static_cast<double>(tools::heapAllocations() - before) / static_cast<double>(state.iterations());
}

void BM_StatisticsScrollWithoutBar(benchmark::State& state) {
    TablesSetUp setUp;
    StatisticsFigures figures;
    StatisticsMenuLayer* layer = StatisticsMenuLayer::createWithFigures(nullptr, figures);
    setUp.scene->addChild(layer);
    for (engine::Object* object : *layer->getChildren())
        if (auto* bar = dynamic_cast<engine::ui::ScrollBar*>(object)) {
            layer->table()->setDelegate(bar->getPreviousDelegate());
            layer->removeChildWithCleanup(bar, true);
            break;
        }
    scrollTable(state, layer);
}

BENCHMARK(BM_StatisticsStill)->Iterations(2000);
BENCHMARK(BM_StatisticsScrollWithoutBar)->Iterations(2000);
BENCHMARK(BM_StatisticsScroll)->Iterations(2000);
BENCHMARK(BM_AchievementsScroll)->Iterations(2000);

} // namespace
