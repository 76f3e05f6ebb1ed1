/*
 * Plugs the online level list into two function slots of SceneMakers, one that builds the scene
 * and one that tells its kind.
 */
#include "menus/online/OnlineScreens.h"

#include "game/world/core/World.h"
#include "menus/online/OnlineLevelListScene.h"
#include "play/screens/SceneMakers.h"

void installOnlineScreens() {
    SceneMakers::onlineLevelList = [](World* world, int32_t packId,
                                      const GameSetup& setup) -> engine::Scene* {
        return OnlineLevelListScene::create(world, packId, setup);
    };
    // The capture copies the former function before the slot is overwritten, which keeps the chain
    // intact; an empty former slot yields no kind.
    SceneMakers::kindOfScene =
        [previous = SceneMakers::kindOfScene](const engine::Scene* scene) -> std::optional<SceneKind> {
        if (dynamic_cast<const OnlineLevelListScene*>(scene)) {
            return SceneKind::OnlineLevelList;
        }
        return previous ? previous(scene) : std::nullopt;
    };
}
