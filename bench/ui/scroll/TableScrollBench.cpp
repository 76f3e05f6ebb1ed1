// Scrolling a table of 10,000 cells of 40 points in a 200-point view by one screen per frame, from
// its start to its end and round again. Each cell is a node holding a colour layer. Two ways of
// feeding the table: a source that reuses the cells the table recycled (reuse) and one that makes a
// new cell every time (fresh). The counters give the cells made and the cells recycled per frame;
// the time is the CPU time of one frame's update (no drawing, no director).

#include "engine/core/base/PoolManager.h"
#include "engine/scene/node/LayerColor.h"
#include "ui/scroll/TableView.h"
#include "ui/scroll/TableViewCell.h"
#include "ui/scroll/TableViewDataSource.h"

#include <benchmark/benchmark.h>

using namespace engine;
using namespace engine::ui;

namespace {

constexpr uint32_t kCells = 10000;
constexpr float kCellHeight = 40.0f;
constexpr float kViewHeight = 200.0f;

class BenchSource : public TableViewDataSource, public TableViewDelegate {
public:
    explicit BenchSource(bool reuse) : reuse(reuse) {}
    Size cellSize(TableView*) override { return Size(200.0f, kCellHeight); }
    uint32_t numberOfCells(TableView*) override { return kCells; }
    TableViewCell* cellAtIndex(TableView* table, uint32_t) override {
        if (reuse)
            if (TableViewCell* cell = table->dequeueCell())
                return cell;
        ++made;
        TableViewCell* cell = TableViewCell::create();
        cell->addChild(LayerColor::createWithSize(Color4B{90, 120, 200, 255}, 200.0f, kCellHeight));
        return cell;
    }
    void scrollViewScrolled(ScrollView*) override {}
    void scrollViewZoomed(ScrollView*) override {}
    void tableCellTouched(TableView*, TableViewCell*) override {}
    void tableCellWillRecycle(TableView*, TableViewCell*) override { ++recycled; }

    bool reuse;
    int64_t made = 0;
    int64_t recycled = 0;
};

void scrollByScreens(benchmark::State& state, bool reuse) {
    BenchSource source(reuse);
    TableView* table = TableView::create(&source, Size(200.0f, kViewHeight));
    table->retain();
    table->setTableDelegate(&source);
    const float lowest = table->minContainerOffset().y;
    float offset = lowest;
    source.made = 0;
    source.recycled = 0;
    for (auto _ : state) {
        offset += kViewHeight;
        if (offset > 0.0f)
            offset = lowest;
        table->scrollToOffset(Point(0.0f, offset), false);
        PoolManager::instance()->pop();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["made/frame"] = static_cast<double>(source.made) / frames;
    state.counters["recycled/frame"] = static_cast<double>(source.recycled) / frames;
    state.counters["children"] = table->getContainer()->getChildCount();
    table->release();
    PoolManager::instance()->pop();
}

void BM_TableScroll_Reuse(benchmark::State& state) {
    scrollByScreens(state, true);
}
void BM_TableScroll_Fresh(benchmark::State& state) {
    scrollByScreens(state, false);
}

BENCHMARK(BM_TableScroll_Reuse);
BENCHMARK(BM_TableScroll_Fresh);

} // namespace

BENCHMARK_MAIN();
