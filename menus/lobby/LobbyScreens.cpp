/*
 * Plugs the multiplayer lobby into two SceneMakers callbacks.
 */
#include "menus/lobby/LobbyScreens.h"

#include "menus/lobby/MultiplayerLobbyScene.h"
#include "play/screens/SceneMakers.h"

void installLobbyScreens() {
    SceneMakers::multiplayerLobby = [](World* world, const GameSetup& setup) -> engine::Scene* {
        return MultiplayerLobbyScene::create(world, setup);
    };
    // The capture copies the earlier callback before the assignment replaces it, so other scenes
    // still reach it; without one they yield nullopt.
    SceneMakers::kindOfScene =
        [previous = SceneMakers::kindOfScene](const engine::Scene* scene) -> std::optional<SceneKind> {
        if (dynamic_cast<const MultiplayerLobbyScene*>(scene)) {
            return SceneKind::Lobby;
        }
        return previous ? previous(scene) : std::nullopt;
    };
}
