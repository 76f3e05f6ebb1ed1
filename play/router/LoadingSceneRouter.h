/*
 * Declares the implementation of SceneRouter that answers each request with a loading scene, and
 * the function that puts it in place. Callers work through the SceneRouter interface, so they need
 * neither this class nor LoadingScene.
 */
#pragma once

#include "play/screens/SceneRouter.h"

// The router whose changes of screen go through a LoadingScene.
class LoadingSceneRouter : public SceneRouter {
public:
    engine::Scene* go(World* world, SceneKind kind, bool showLayer) override;
    engine::Scene* goWithSetup(World* world, SceneKind kind, const GameSetup& setup, bool showLayer) override;
    engine::Scene* goToList(World* world, SceneKind kind, int32_t index, TimeOfDay timeOfDay,
                            const GameSetup& setup, bool showLayer, bool plain) override;
    engine::Scene* goWithIndex(World* world, SceneKind kind, int32_t index, const GameSetup& setup,
                               bool showLayer) override;
    engine::Scene* goToLevelPacks(World* world, int32_t index, bool showLayer) override;
    engine::Scene* goToCredits(World* world) override;
    engine::Scene* goWithReveal(World* world, SceneKind kind, bool slow) override;
    engine::Scene* goToCurrentLevel(World* world) override;
    // Unlike the other changes of screen here it takes no world, only the kind of scene to return
    // to.
    engine::Scene* goToPendingDownloads(SceneKind returnTarget) override;
    engine::Scene* goToCommunity(World* world, int32_t page, bool showLayer, bool layerContent) override;
    engine::Scene* goToEditor(World* world, std::optional<EditorOpening> opening, bool showLayer) override;
    SceneKind currentKind() const override;
    // Empty unless a LoadingScene is the running scene, so callers must test the result before
    // reading it.
    std::optional<SceneChange> changeUnderWay() const override;
};

// Installs the loading scenes' router as the program's.
void installLoadingSceneRouter();
