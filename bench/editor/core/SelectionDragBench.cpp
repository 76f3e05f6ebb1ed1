// One editor frame of dragging a selection of 500 objects through a level of 10,000 (static boxes of
// mixed sizes over 1,250 m, in rows up to 16 m high): the move with its constraint pass over every
// member and their commits, the selection's per-frame update (the members' blink, the gizmo
// following the handle) and the gizmo placement, with no GL. Reported: the time per frame with its
// 50th and 99th percentiles, the heap allocations per frame after the first (operator new and
// malloc, through which the physics world takes its memory), and the same frame with nothing
// selected, with the ratio of the two medians.
#include "bench/editor/core/BenchLevel.h"
#include "bench/support/CpuTime.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace editor_bench;

constexpr int kObjects = 10000;
constexpr int kSelected = 500;
constexpr float kLevelLength = 1250.0f;
constexpr float kLevelHeight = 16.0f;
constexpr float kFrame = 1.0f / 60.0f;

struct BenchLevel {
    BenchLevel() {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->m_editor = true; // as the editor's controller marks its world
        BenchRandom random;
        std::vector<q::GameObject*> objects =
            fillLevel(*world, random, kObjects, kLevelLength, kLevelHeight, false);
        // The 500 objects nearest to the middle of the level: a selection made by a rubber band.
        std::sort(objects.begin(), objects.end(), [](const q::GameObject* a, const q::GameObject* b) {
            return std::abs(a->position().x - kLevelLength / 2.0f) <
                   std::abs(b->position().x - kLevelLength / 2.0f);
        });
        members.assign(objects.begin(), objects.begin() + kSelected);
        selection = std::make_unique<ObjectGroupSelection>(nullptr, world.get());
    }
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    std::unique_ptr<ObjectGroupSelection> selection;
    std::vector<q::GameObject*> members;
};

BenchLevel& level() {
    static BenchLevel built;
    return built;
}

// The finger's path: small steps to and fro about the level's middle, as a drag moves.
q::Position fingerAt(int64_t frame) {
    const float phase = static_cast<float>(frame % 64) / 64.0f;
    const float swing = phase < 0.5f ? phase : 1.0f - phase;
    return q::Position{kLevelLength / 2.0f + swing * 4.0f, kLevelHeight / 2.0f + swing, 0.0f};
}

void dragFrame(ObjectGroupSelection& selection, int64_t frame) {
    selection.moveSelectionTo(fingerAt(frame));
    selection.update(kFrame);
    selection.placeGizmo(false);
}

// Times frames of the selection as it stands; the first frame is left out of the counts.
std::vector<double> timeFrames(ObjectGroupSelection& selection, int64_t frames, long& allocations) {
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(frames));
    dragFrame(selection, 0);
    const long before = allocationsSoFar();
    for (int64_t frame = 1; frame <= frames; ++frame) {
        const bench::CpuStopwatch watch;
        dragFrame(selection, frame);
        samples.push_back(watch.milliseconds());
    }
    allocations = allocationsSoFar() - before;
    std::sort(samples.begin(), samples.end());
    return samples;
}

void dragSelection(benchmark::State& state) {
    BenchLevel& bench = level();
    std::vector<double> selected;
    std::vector<double> empty;
    long selectedAllocations = 0;
    long emptyAllocations = 0;
    for (auto _ : state) {
        bench.selection->deselectAll();
        bench.selection->addObjects(bench.members);
        selected = timeFrames(*bench.selection, 2000, selectedAllocations);
        bench.selection->deselectAll();
        empty = timeFrames(*bench.selection, 2000, emptyAllocations);
    }
    state.counters["p50_ms"] = bench::percentile(selected, 0.50);
    state.counters["p99_ms"] = bench::percentile(selected, 0.99);
    state.counters["max_ms"] = selected.empty() ? 0.0 : selected.back();
    state.counters["allocs_per_frame"] =
        static_cast<double>(selectedAllocations) / static_cast<double>(std::max<size_t>(selected.size(), 1));
    state.counters["empty_p50_ms"] = bench::percentile(empty, 0.50);
    state.counters["empty_allocs_per_frame"] =
        static_cast<double>(emptyAllocations) / static_cast<double>(std::max<size_t>(empty.size(), 1));
    const double emptyMedian = bench::percentile(empty, 0.50);
    state.counters["ratio_to_empty"] =
        emptyMedian > 0.0 ? bench::percentile(selected, 0.50) / emptyMedian : 0.0;
}

} // namespace

BENCHMARK(dragSelection)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
