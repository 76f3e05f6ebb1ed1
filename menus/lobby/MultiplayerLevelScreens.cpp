/*
 * Sets two hooks of SceneMakers, one that builds the level selection or falls back to the lobby's
 * maker, and one that names the scene's kind.
 */
#include "menus/lobby/MultiplayerLevelScreens.h"

#include "menus/lobby/MultiplayerLevelSelectScene.h"
#include "play/screens/SceneMakers.h"

void installMultiplayerLevelScreens() {
    SceneMakers::multiplayerLevelSelect = [](World* world, const GameSetup& setup) -> engine::Scene* {
        if (MultiplayerLevelSelectScene* scene = MultiplayerLevelSelectScene::create(world, setup)) {
            return scene;
        }
        return SceneMakers::multiplayerLobby ? SceneMakers::multiplayerLobby(world, setup) : nullptr;
    };
    // The old hook is copied into the lambda before the assignment replaces it; read at call time
    // instead, it would call itself without end.
    SceneMakers::kindOfScene =
        [previous = SceneMakers::kindOfScene](const engine::Scene* scene) -> std::optional<SceneKind> {
        if (dynamic_cast<const MultiplayerLevelSelectScene*>(scene)) {
            return SceneKind::MultiplayerLevelSelect;
        }
        return previous ? previous(scene) : std::nullopt;
    };
}
