#pragma once

#include "engine/scene/textures/Color3B.h"

#include <cstdint>
#include <string>

class SaveManager;
class World;
class WorldRenderLayer;
class GameHudLayer;
class EditorHud;
class LevelInfo;

namespace engine {
class Node;
}

// What the screens over a running level share: their label colours and texts, the fitting of their
// buttons, and the parts of the game scene and the save they reach.
class PauseMenuTexts {
public:
    // Current values, completed missions, records; and captions, missions still open.
    static const engine::Color3B warm;
    static const engine::Color3B muted;

    // Children 0 to 2 show the egg of each completed mission, children 3 to 5 the missions' texts
    // (missionText), warm when completed, else muted, all three fitted to 150 points with one common
    // scale.
    static void showMissions(engine::Node* root, const LevelInfo& info, const bool completed[3]);
    // The level's title in the label of the tag: "LEVEL_<id>" in the bitmap font for the game's own
    // levels, else the level's name in the TrueType face of the given size; at most 300 wide.
    static void showLevelTitle(engine::Node* root, int32_t tag, World& world, float trueTypeSize);
    // The label's text (a new bitmap-font label in its place), narrowed to maxWidth (0: any width).
    static engine::Node* setLabel(engine::Node* parent, int32_t tag, const std::string& text, float maxWidth);
    static void setColour(engine::Node* node, const engine::Color3B& colour);
    // The button's background fitted to its label (background 100/0 under `button`, label 1), its
    // item's touch area grown by half its size.
    static void fitPlainButton(engine::Node* button, float maxWidth);
    // The same for a button whose label is 0 and background 100/0 under `item`.
    static void fitItemButton(engine::Node* item, float maxWidth);
    // Grows the touch area of the first menu item under the node by half its size.
    static void enlargeItems(engine::Node* node);
    // Shows a controller button's icon in the node's sprite (a missing sprite shows nothing).
    static void showControllerIcon(engine::Node* sprite, int32_t index);

    // The save the world records into when it is the program's save manager, else the program's.
    static SaveManager& save(const World& world);
    static WorldRenderLayer* renderLayer(const World& world);
    static GameHudLayer* hud(engine::Node* scene);
    static EditorHud* editor(engine::Node* scene);
    // The world's players play with the keyboard: the last player who gave input used no controller.
    static bool keyboardPlayer(const World& world);
    // Whether the online content holds the community level being played.
    static bool hasCommunityLevel();
    // The level was started as a downloaded or community level.
    static bool isCommunityLevel(const World& world);
};
