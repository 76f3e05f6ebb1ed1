// A fold toggle of the object catalogue in the editor scene: the catalogue panel of the editing screen
// shows the sample data's entries of the gameplay layer and 20 saved groups, every block unfolded; each
// toggle folds or unfolds the saved groups' block, which rebuilds the whole list. Nothing is drawn: the
// times are the CPU's, without the GL driver (a hidden GL context loads the sheets and renders the
// groups' icons once, before the timing). Reported:
//   toggle      p50_ms, p99_ms, max_ms per rebuild; icons_rendered: group icons rendered during the
//               rebuilds (kept icons are only shown); ratio_to_rerender: the median against the same
//               rebuild preceded by rendering every group's icon again
// Run under Xvfb (scripts/test-env.sh).
#include "bench/editor/core/EditorBenchSetup.h"

#include "editor/catalogue/ObjectSelector.h"
#include "editor/catalogue/ObjectSelectorCategoryMenu.h"
#include "editor/groups/EditorFavorites.h"
#include "editor/model/EditorController.h"
#include "editor/screen/EditingScreens.h"
#include "editor/screen/EditorScene.h"
#include "editor/screen/EditorScreenLayer.h"
#include "engine/core/base/PoolManager.h"
#include "game/objects/core/ObjectTypes.h"
#include "online/content/OnlineContent.h"
#include "play/render/WorldRenderLayer.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/WorldKeeper.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using editor_bench::benchClock;
using editor_bench::crateLevel;
using editor_bench::prepareEditorBench;

constexpr int32_t kGroups = 20;
constexpr int kToggles = 200;
constexpr float kFrame = 1.0f / 60.0f;

void installScreenAndGroups() {
    installEditingScreen();
    installEditorGroups();
}

// The editor scene on a small level with the saved groups made from its obstacles.
struct EditorWithGroups {
    EditorWithGroups() {
        World* world = nullptr;
        scene = editor_bench::openEditorOn(crateLevel(200, 8), world);
        if (!scene) {
            return;
        }
        controller = scene->controller();
        screen = dynamic_cast<EditorScreenLayer*>(scene->findChildByTag(EditorScene::kEditorLayerTag));
        // Groups of one to twenty obstacles.
        std::vector<q::GameObject*> obstacles;
        for (q::GameObject* object : world->m_levelObjects) {
            if (object->typeId() == q::ObjectType::Obstacle) {
                obstacles.push_back(object);
            }
        }
        for (int32_t g = 0; g < kGroups && static_cast<size_t>(g) < obstacles.size(); ++g) {
            controller->selection().deselectAll();
            for (int32_t k = 0; k <= g; ++k) {
                controller->selection().selectObject(obstacles[static_cast<size_t>(k)], false);
            }
            if (controller->saveUserGroup("saved_group") != 0) {
                return;
            }
        }
        controller->selection().deselectAll();
        controller->reloadFavouriteGroups();
        if (EditorFavorites* favourites = editorFavorites()) {
            favourites->update();
        }
        frame();
    }
    ~EditorWithGroups() { editor_bench::closeEditor(scene); }
    void frame() {
        benchClock().advanceNanoseconds(16666667u);
        float dt = kFrame;
        engine::Director::instance()->mainLoop(&dt);
    }
    ObjectSelectorCategoryMenu* groupBlock() const {
        for (ObjectSelectorCategoryMenu* block : screen->catalogue()->list()->blocks()) {
            if (block->category() == ObjectGroupDefinition::kUserCategory) {
                return block;
            }
        }
        return nullptr;
    }
    size_t userGroups() const {
        size_t count = 0;
        for (const CatalogueItem& item : screen->catalogue()->items()) {
            count += item.kind == q::ObjectType::GroupIcon &&
                     item.category == ObjectGroupDefinition::kUserCategory;
        }
        return count;
    }

    EditorScene* scene = nullptr;
    EditorController* controller = nullptr;
    EditorScreenLayer* screen = nullptr;
};

double percentile(std::vector<double> samples, double p) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0
                           : samples[std::min(samples.size() - 1,
                                              static_cast<size_t>(p * static_cast<double>(samples.size())))];
}

// Every group's icon rendered from its preview again, as a rebuild that made its icons would.
void rerenderIcons(World* world) {
    EditorFavorites* favourites = editorFavorites();
    if (!favourites) {
        return;
    }
    for (const auto& group : favourites->groups()) {
        const std::string stored = group->imageFile;
        group->imageFile.clear();
        group->setIcon(nullptr);
        group->buildIcon(world);
        group->imageFile = stored;
    }
}

void foldToggle(benchmark::State& state) {
    if (!prepareEditorBench("catalogue-bench", installScreenAndGroups)) {
        state.SkipWithError("no GL context or sample data (run under Xvfb)");
        return;
    }
    const uint64_t missing = ShapeCache::instance().missingLookups();
    EditorWithGroups editor;
    if (!editor.screen || !editor.screen->catalogue()) {
        state.SkipWithError("the editing screen did not open the level");
        return;
    }
    if (!editor_bench::everyBodyFound(state, missing)) {
        return;
    }
    // Every block unfolded on the gameplay layer.
    for (const CatalogueItem& item : editor.screen->catalogue()->items()) {
        sCatalogueCategoryExpanded[item.category] = true;
    }
    editor.screen->rebuildObjectCatalogue();
    if (editor.userGroups() != static_cast<size_t>(kGroups) || !editor.groupBlock()) {
        state.SkipWithError("the saved groups are not in the catalogue");
        return;
    }
    std::vector<double> plain;
    std::vector<double> rerendered;
    int64_t rendered = 0;
    for (auto _ : state) {
        const int64_t before = ObjectGroupDefinition::renderedIcons;
        for (int i = 0; i < kToggles; ++i) {
            const auto start = std::chrono::steady_clock::now();
            editor.groupBlock()->toggleExpanded(nullptr);
            plain.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            engine::PoolManager::instance()->pop();
        }
        rendered = ObjectGroupDefinition::renderedIcons - before;
        for (int i = 0; i < kToggles / 4; ++i) {
            const auto start = std::chrono::steady_clock::now();
            rerenderIcons(editor.controller->editedWorld());
            editor.groupBlock()->toggleExpanded(nullptr);
            rerendered.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            engine::PoolManager::instance()->pop();
        }
    }
    state.counters["p50_ms"] = percentile(plain, 0.50);
    state.counters["p99_ms"] = percentile(plain, 0.99);
    state.counters["max_ms"] = percentile(plain, 1.0);
    state.counters["icons_rendered"] = static_cast<double>(rendered);
    const double median = percentile(plain, 0.50);
    state.counters["ratio_to_rerender"] = median > 0.0 ? median / percentile(rerendered, 0.50) : 0.0;
}

} // namespace

BENCHMARK(foldToggle)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
