// The editor's connection lines in a headless editor world of 2,000 lines (chains of a trigger, a
// filter and an obstacle, half of the filters on another layer, every line on screen):
//   idleFrame     one editing frame with nothing moved: the cross-layer lines follow their ends,
//                 the pulse clock runs and every line's curve is checked before it is drawn;
//                 reported: p50_ms, p99_ms, max_ms and curve_rebuilds (must stay 0)
//   moveOneEnd    one object joined to 100 of the lines moves every frame and every line is
//                 refreshed; the curves are then rebuilt when an end moved (the lines' rule) or all
//                 of them; reported: if_moved_us, all_us and the ratio all / if moved
// Each frame is timed alone, so the percentiles are per frame.
#include "bench/support/CpuTime.h"
#include "editor/lines/EditorPropertyLine.h"
#include "editor/lines/EditorPropertyLineRegistry.h"
#include "editor/lines/Line.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kLines = 2000;
constexpr int32_t kMovedLines = 100;

class Piece : public q::GameObject {
public:
    Piece(int32_t type, float x, float y, int32_t layer) : m_type(type) {
        m_layer = layer;
        moveTo(x, y);
    }
    void moveTo(float x, float y) { m_placementPosition = q::Position{x, y, 0.0f}; }
    int32_t typeId() const override { return m_type; }
    bool isVisible() const override { return true; }

private:
    int32_t m_type;
};

struct LineWorld {
    LineWorld() {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->m_editor = true;
        registry = EditorPropertyLineRegistry::install(*world);
        hub = add(q::ObjectType::Filter, 0.0f, 0.0f, 0);
        // Chains of two lines: trigger → filter → obstacle.
        for (int32_t i = 0; i < kLines / 2; ++i) {
            const float x = static_cast<float>(i) * 0.5f;
            Piece* trigger = add(q::ObjectType::Trigger, x, 1.0f, 0);
            Piece* filter = i < kMovedLines / 2 ? hub : add(q::ObjectType::Filter, x, 3.0f, i % 2);
            Piece* obstacle = add(q::ObjectType::Obstacle, x, 5.0f, 0);
            lines.push_back(EditorPropertyLine::createForProperty(world.get(), trigger, filter, 0));
            lines.push_back(EditorPropertyLine::createForProperty(world.get(), filter, obstacle, 0));
        }
        for (EditorPropertyLine* line : lines) {
            line->line()->onScreen = true;
            line->line()->rebuildIfNeeded();
        }
    }
    ~LineWorld() {
        world.reset();
        EditorPropertyLineRegistry::uninstallHooks();
    }
    Piece* add(int32_t type, float x, float y, int32_t layer) {
        auto* piece = new Piece(type, x, y, layer);
        world->addObject(piece, true, false);
        return piece;
    }
    // What drawing the lines asks of their curves.
    void drawCheck() {
        for (EditorPropertyLine* line : lines) {
            line->line()->rebuildIfNeeded();
        }
    }

    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    EditorPropertyLineRegistry* registry = nullptr;
    Piece* hub = nullptr;
    std::vector<EditorPropertyLine*> lines;
};

void idleFrame(benchmark::State& state) {
    LineWorld lines;
    const uint64_t rebuildsBefore = Line::rebuildCount;
    std::vector<double> ms;
    for (auto _ : state) {
        const bench::CpuStopwatch watch;
        lines.registry->updateCrossLayerLines();
        lines.registry->update(1.0f / 60.0f);
        lines.drawCheck();
        ms.push_back(watch.milliseconds());
    }
    state.counters["curve_rebuilds"] = static_cast<double>(Line::rebuildCount - rebuildsBefore);
    state.counters["cross_layer_lines"] = static_cast<double>(lines.registry->crossLayerLines.size());
    state.counters["p50_ms"] = bench::percentile(ms, 0.50);
    state.counters["p99_ms"] = bench::percentile(ms, 0.99);
    state.counters["max_ms"] = bench::percentile(ms, 1.0);
}
BENCHMARK(idleFrame)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void moveOneEnd(benchmark::State& state) {
    LineWorld lines;
    double ifMoved = 0.0;
    double all = 0.0;
    float x = 0.0f;
    for (auto _ : state) {
        x += 0.01f;
        lines.hub->moveTo(x, 3.0f);
        lines.registry->updateAllLines();
        const bench::CpuStopwatch moved;
        lines.drawCheck();
        ifMoved += moved.milliseconds();

        x += 0.01f;
        lines.hub->moveTo(x, 3.0f);
        lines.registry->updateAllLines();
        const bench::CpuStopwatch every;
        for (EditorPropertyLine* line : lines.lines) {
            line->line()->dirty = true;
        }
        lines.drawCheck();
        all += every.milliseconds();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["if_moved_us"] = ifMoved * 1000.0 / frames;
    state.counters["all_us"] = all * 1000.0 / frames;
    state.counters["ratio_all_to_if_moved"] = ifMoved > 0.0 ? all / ifMoved : 0.0;
}
BENCHMARK(moveOneEnd)->Iterations(500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
