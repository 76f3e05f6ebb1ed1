/*
 * Assigns the function hooks through which other code opens the options hub and the credits, so
 * that it need not include their classes.
 */
#include "menus/options/OptionsScreens.h"

#include "game/world/core/World.h"
#include "menus/common/MenuLayers.h"
#include "menus/options/CreditsScene.h"
#include "menus/options/OptionsMenuLayer.h"
#include "play/screens/GameScene.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/SceneRouter.h"

void installOptionsScreens() {
    MenuLayers::optionsMenu = [](World* world, int32_t returnTag) -> engine::Layer* {
        return OptionsMenuLayer::create(world, returnTag);
    };
    // The loading scene's flag is the finale: set when the end of a story pack asks for the credits.
    SceneMakers::credits = [](World* world, bool finale) -> engine::Scene* {
        return CreditsScene::create(world, finale);
    };
    GameSceneServices::creditsScene = [](World* world) -> engine::Scene* {
        return SceneRouter::installed().goWithReveal(world, SceneKind::Credits, true);
    };
    // Copied before the hook is overwritten, so that the new function can pass on the scenes it
    // does not know. With no earlier function such scenes yield nullopt.
    auto previous = SceneMakers::kindOfScene;
    SceneMakers::kindOfScene = [previous](const engine::Scene* scene) -> std::optional<SceneKind> {
        if (dynamic_cast<const CreditsScene*>(scene)) {
            return SceneKind::Credits;
        }
        return previous ? previous(scene) : std::nullopt;
    };
}
