#include "menus/online/OnlineScreens.h"

#include "game/world/core/World.h"
#include "menus/online/OnlineLevelListScene.h"
#include "play/screens/SceneMakers.h"

void installOnlineScreens() {
    SceneMakers::onlineLevelList = [](int32_t packId, const GameSetup& setup) -> engine::Scene* {
        return OnlineLevelListScene::create(World::instance(), packId, setup);
    };
    SceneMakers::kindOfScene = [previous = SceneMakers::kindOfScene](const engine::Scene* scene) -> int32_t {
        if (dynamic_cast<const OnlineLevelListScene*>(scene)) {
            return 13;
        }
        return previous ? previous(scene) : -1;
    };
}
