#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "online/content/EditorOpening.h"

#include <cstdint>

class World;
class WorldScreens;

namespace engine {
class Image;
class Scene;
} // namespace engine

// What the editing model needs of the scene it runs in, without knowing the screens: the scene whose
// children it adds and removes by tag, the play screens of a test play, the world's picture and view,
// the time-of-day changer, and the ways out of the editor through the loading scene. The editor scene
// implements it and hands itself to the controller it owns.
//
// Children of the scene by tag (z): 1 the play input layer (1) and 2 the play HUD (2) during play, 4
// the pause menu (10) and 5 the result screen (3), 7 the editor layer (1) with the world render layer
// as its child 8, 9 the editor menu (3), 30 the new-level wizard (2), 32 the publish flow (10), 37 the
// checkpoints strip (1), 38 the touch layer (2000), 40 a warning (10000).
class EditorSceneHost {
public:
    static constexpr int32_t kPlayHudTag = 2;
    static constexpr int32_t kEditorLayerTag = 7;
    static constexpr int32_t kRenderLayerTag = 8;
    static constexpr int32_t kMenuTag = 9;
    static constexpr int32_t kWizardTag = 30;
    static constexpr int32_t kPublishTag = 32;
    static constexpr int32_t kCheckpointsTag = 37;
    static constexpr int32_t kTouchLayerTag = 38;
    static constexpr int32_t kWarningTag = 40;

    virtual ~EditorSceneHost() = default;

    // The scene itself, and the same scene as the overlays and scene changes of its world.
    virtual engine::Scene* hostScene() = 0;
    virtual WorldScreens* hostScreens() = 0;

    // Opens the play's input layer (child 1) and HUD (child 2, which becomes the world's HUD, with the
    // editor as its view of the editor) for a play of the world.
    virtual void openPlayScreens(World& world) = 0;
    // The input slots drive players 1 to 3 of a multiplayer level; a single player's level takes its
    // player from the editor's own start (no slot drives one).
    virtual void mapInputSlots(bool multiplayer) = 0;
    // The play HUD's counter panel shown or hidden, and the whole HUD hidden (the publish step's
    // play-through); nothing without a play HUD.
    virtual void showPlayCounters(bool shown) = 0;
    virtual void hidePlayHud() = 0;
    // The world render layer's view moves to the camera point (points).
    virtual void syncRenderCamera(float x, float y) = 0;
    // The level's picture from the world render layer, a new image the caller owns; null when none
    // can be taken.
    virtual engine::Image* captureLevelPicture() = 0;
    // The game's shaders are rebuilt when the GL context changed under them.
    virtual void reloadStaleShaders() = 0;
    // Hides a change of the time of day, the background and/or the foreground behind a fade (-1
    // keeps one as it is).
    virtual void showTimeOfDayChanger(TimeOfDay timeOfDay, int32_t background, int32_t foreground) = 0;

    // Opens the editor again on the level handed on, after a fade of so many seconds.
    virtual void reopenEditor(EditorOpening opening, float fadeSeconds) = 0;
    // Leaves the editor for the community screens' editor page, after a fade of so many seconds.
    virtual void leaveEditor(float fadeSeconds) = 0;
};
