#include "menus/options/OptionsScreens.h"

#include "game/world/core/World.h"
#include "menus/common/MenuLayers.h"
#include "menus/options/CreditsScene.h"
#include "menus/options/OptionsMenuLayer.h"
#include "play/screens/GameScene.h"
#include "play/screens/LoadingScene.h"
#include "play/screens/SceneMakers.h"

void installOptionsScreens() {
    MenuLayers::optionsMenu = [](int32_t returnTag) -> engine::Layer* {
        return OptionsMenuLayer::create(returnTag);
    };
    // The loading scene's flag is the finale: set when the end of a story pack asks for the credits.
    SceneMakers::credits = [](World* world, bool finale) -> engine::Scene* {
        return CreditsScene::create(world, finale);
    };
    GameSceneServices::creditsScene = []() -> engine::Scene* {
        return LoadingScene::createWithReveal(World::instance(), SceneCredits, true);
    };
    auto previous = SceneMakers::kindOfScene;
    SceneMakers::kindOfScene = [previous](const engine::Scene* scene) -> int32_t {
        if (dynamic_cast<const CreditsScene*>(scene)) {
            return 7;
        }
        return previous ? previous(scene) : -1;
    };
}
