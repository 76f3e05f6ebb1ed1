#pragma once

// What the running program shows, for the steps of the program tests: the running scene, the main
// menu's layer and its focus, and of a game scene its world, HUD and overlays; each null (or -1)
// while another screen runs.
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "game/world/core/World.h"
#include "menus/front/MainMenuLayer.h"
#include "menus/front/MainMenuScene.h"
#include "play/screens/GameHudLayer.h"
#include "play/screens/GameScene.h"
#include "tests/support/ProgramView.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace running {

inline const engine::Scene* scene() {
    return programview::scene();
}

inline const GameScene* game() {
    return dynamic_cast<const GameScene*>(scene());
}

// The X server's pixel under a point of the design (the screen's points), as "x y" for xdotool.
inline std::string pixel(const engine::Point& point) {
    const engine::EGLView* view = programview::glView();
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    view->getFrameSize(frameWidth, frameHeight);
    const engine::Size design = view->getDesignSize();
    const platform::ScreenRect area = view->getDrawingArea();
    const int x = area.x + static_cast<int>(point.x * static_cast<float>(frameWidth) / design.width);
    const int y = area.y + static_cast<int>((design.height - point.y) * static_cast<float>(frameHeight) /
                                            design.height);
    return std::to_string(x) + " " + std::to_string(y);
}

// A click of the left mouse button at a point of the design (the screen's points), through the X
// server.
inline bool clickAt(const engine::Point& point) {
    if (!programview::glView()) {
        return false;
    }
    return std::system(("xdotool mousemove " + pixel(point) + " click 1").c_str()) == 0;
}

// A click of the left mouse button in the middle of the node, through the X server.
inline bool click(const engine::Node* node) {
    if (!node) {
        return false;
    }
    const engine::Size size = node->getContentSize();
    return clickAt(programview::toWorld(*node, engine::Point(size.width / 2, size.height / 2)));
}

inline const World* world() {
    const GameScene* shown = game();
    return shown ? shown->getWorld() : nullptr;
}

// The game scene's overlay of the tag (2 the HUD, 4 the pause menu, 5 the result screen).
template <typename Overlay> const Overlay* overlay(int32_t tag) {
    const GameScene* shown = game();
    return shown ? dynamic_cast<const Overlay*>(shown->findChildByTag(tag)) : nullptr;
}

inline const GameHudLayer* hud() {
    return overlay<GameHudLayer>(2);
}

inline const MainMenuLayer* menuLayer() {
    const auto* menu = dynamic_cast<const MainMenuScene*>(scene());
    return menu ? dynamic_cast<const MainMenuLayer*>(menu->findChildByTag(MainMenuScene::kMenuLayerTag))
                : nullptr;
}

// The main menu's focused item's pad tag, -1 for none.
inline int32_t menuFocus() {
    const MainMenuLayer* layer = menuLayer();
    const auto* item = layer ? layer->item(layer->focusedItem()) : nullptr;
    return item ? item->tag : -1;
}

} // namespace running
