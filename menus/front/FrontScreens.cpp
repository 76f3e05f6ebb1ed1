/*
 * Fills the hooks that create main-menu scenes and layers, and puts a main-menu test in front of
 * the existing scene-kind lookup.
 */
#include "menus/front/FrontScreens.h"

#include "engine/scene/node/Scene.h"
#include "menus/common/MenuLayers.h"
#include "menus/front/MainMenuLayer.h"
#include "menus/front/MainMenuScene.h"
#include "play/screens/SceneMakers.h"

#include <utility>

void installFrontScreens() {
    // The loading scene's page is the options tag to return to, its flag the server error to show.
    SceneMakers::mainMenu = [](World* world, int32_t page, int32_t flag) -> engine::Scene* {
        return MainMenuScene::createWithWorld(world, page, flag);
    };
    MenuLayers::mainMenu = [](World* world, int32_t mode) -> engine::Layer* {
        return MainMenuLayer::create(world, mode);
    };
    // The earlier lookup moves into the new lambda, which passes on scenes that are not main
    // menus; if none was installed, those give nullopt.
    auto previous = std::move(SceneMakers::kindOfScene);
    SceneMakers::kindOfScene =
        [previous = std::move(previous)](const engine::Scene* scene) -> std::optional<SceneKind> {
        if (dynamic_cast<const MainMenuScene*>(scene)) {
            return SceneKind::MainMenu;
        }
        return previous ? previous(scene) : std::nullopt;
    };
}
