/*
 * Forwards each request for a change of screen to the matching factory function of LoadingScene
 * and returns the scene that comes back. The router keeps no state of its own: what it reports
 * about a change comes from LoadingScene or from the scene the Director is running.
 * installLoadingSceneRouter has to run before a caller that goes through SceneRouter can reach
 * these methods.
 */
#include "play/router/LoadingSceneRouter.h"

#include "engine/scene/director/Director.h"
#include "play/router/LoadingScene.h"

#include <utility>

engine::Scene* LoadingSceneRouter::go(World* world, SceneKind kind, bool showLayer) {
    return LoadingScene::create(world, kind, showLayer);
}

engine::Scene* LoadingSceneRouter::goWithSetup(World* world, SceneKind kind, const GameSetup& setup,
                                               bool showLayer) {
    return LoadingScene::createForLevel(world, kind, setup, showLayer);
}

engine::Scene* LoadingSceneRouter::goToList(World* world, SceneKind kind, int32_t index, TimeOfDay timeOfDay,
                                            const GameSetup& setup, bool showLayer, bool plain) {
    return LoadingScene::createForLevelList(world, kind, index, timeOfDay, setup, showLayer, plain);
}

engine::Scene* LoadingSceneRouter::goWithIndex(World* world, SceneKind kind, int32_t index,
                                               const GameSetup& setup, bool showLayer) {
    return LoadingScene::createWithIndex(world, kind, index, setup, showLayer);
}

engine::Scene* LoadingSceneRouter::goToLevelPacks(World* world, int32_t index, bool showLayer) {
    return LoadingScene::createForLevelPacks(world, index, showLayer);
}

engine::Scene* LoadingSceneRouter::goToCredits(World* world) {
    return LoadingScene::createForCredits(world);
}

engine::Scene* LoadingSceneRouter::goWithReveal(World* world, SceneKind kind, bool slow) {
    return LoadingScene::createWithReveal(world, kind, slow);
}

engine::Scene* LoadingSceneRouter::goToCurrentLevel(World* world) {
    return LoadingScene::createForCurrentLevel(world);
}

engine::Scene* LoadingSceneRouter::goToPendingDownloads(SceneKind returnTarget) {
    return LoadingScene::createForMainMenu(returnTarget);
}

engine::Scene* LoadingSceneRouter::goToCommunity(World* world, int32_t page, bool showLayer,
                                                 bool layerContent) {
    return LoadingScene::createForCommunity(world, page, showLayer, layerContent);
}

engine::Scene* LoadingSceneRouter::goToEditor(World* world, std::optional<EditorOpening> opening,
                                              bool showLayer) {
    // The opening is taken by value and moved on, so what it holds is not copied a second time.
    return LoadingScene::createForEditor(world, std::move(opening), showLayer);
}

SceneKind LoadingSceneRouter::currentKind() const {
    return LoadingScene::currentSceneKind();
}

// The running scene itself is the record of a change: if it is a LoadingScene, its source kind and
// setup are returned by value. With another scene running, or none, the cast gives null and the
// answer is empty.
std::optional<SceneChange> LoadingSceneRouter::changeUnderWay() const {
    const auto* loading = dynamic_cast<const LoadingScene*>(engine::Director::instance()->getRunningScene());
    if (!loading) {
        return std::nullopt;
    }
    return SceneChange{loading->sourceKind(), loading->setup()};
}

void installLoadingSceneRouter() {
    // Static because SceneRouter is handed its address, which must outlive this call. A second
    // call installs the same object again.
    static LoadingSceneRouter router;
    SceneRouter::install(&router);
}
