#pragma once

// What the running program shows, for the steps of the program tests: the running scene, the main
// menu's layer and its focus, and of a game scene its world, HUD and overlays; each null (or -1)
// while another screen runs.
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "game/world/core/World.h"
#include "menus/front/MainMenuLayer.h"
#include "menus/front/MainMenuScene.h"
#include "play/screens/GameHudLayer.h"
#include "play/screens/GameScene.h"

#include <cstdint>

namespace running {

inline engine::Scene* scene() {
    return engine::Director::instance()->getRunningScene();
}

inline GameScene* game() {
    return dynamic_cast<GameScene*>(scene());
}

inline World* world() {
    GameScene* shown = game();
    return shown ? shown->getWorld() : nullptr;
}

// The game scene's overlay of the tag (2 the HUD, 4 the pause menu, 5 the result screen).
template <typename Overlay>
Overlay* overlay(int32_t tag) {
    GameScene* shown = game();
    return shown ? dynamic_cast<Overlay*>(shown->findChildByTag(tag)) : nullptr;
}

inline GameHudLayer* hud() {
    return overlay<GameHudLayer>(2);
}

inline MainMenuLayer* menuLayer() {
    auto* menu = dynamic_cast<MainMenuScene*>(scene());
    return menu ? dynamic_cast<MainMenuLayer*>(menu->findChildByTag(MainMenuScene::kMenuLayerTag)) : nullptr;
}

// The main menu's focused item's pad tag, -1 for none.
inline int32_t menuFocus() {
    MainMenuLayer* layer = menuLayer();
    const auto* item = layer ? layer->item(layer->focusedItem()) : nullptr;
    return item ? item->tag : -1;
}

} // namespace running
