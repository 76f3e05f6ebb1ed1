#pragma once

#include "play/screens/SceneRouter.h"
#include "services/util/XmlAttributes.h"

#include <cstdint>
#include <functional>
#include <memory>

struct GameSetup;
struct OnlineLevel;
class World;

namespace engine {
class Scene;
}

// Starting play or editing straight from stored data, without the menus in between: the story
// level last played, a stored editor level, and the editor's quick slot. Each prepares the World's
// level record of the world given and fades for a second through black into the loading scene.

// What the quick starts need of the save, the loading scene and the editor, which live above
// them and install these at start-up. A missing service answers "nothing": no last level, no
// loading scene (so no start).
struct QuickStartServices {
    // The id of the level played last.
    std::function<int32_t()> lastLevel;
    // The loading scene for a target; SceneKind::Game plays the level of the world's level record.
    std::function<engine::Scene*(World* world, SceneKind target)> loadingSceneForTarget;
    // The loading scene that fetches the current online level before playing it, and then returns to
    // the target given.
    std::function<engine::Scene*(SceneKind returnTarget)> loadingSceneForMainMenu;
    // The loading scene for a target with a start record; SceneKind::Editor opens the editor.
    std::function<engine::Scene*(World* world, SceneKind target, const GameSetup& setup)>
        loadingSceneForLevel;
};

QuickStartServices& quickStartServices();

// Continues the save's last level: a story pack's level through the loading scene, a level of an
// online pack through the download of its file. False, with the scene unchanged, when the last
// level is not a single-player level, its online entry is missing or incomplete, or no World or
// loading scene is there to start it. With showBrief the level shows its mission brief first.
bool continueLastLevel(World* world, bool showBrief = false);

// Opens the record's level file (a plain name in the user's "data/" folder) in the editor when
// the level reads as valid, through the community loader's hand-over; otherwise nothing changes.
void openLevelInEditor(const OnlineLevel* level);

// The record of the editor index's continue element (its first entry whose "device_level_id" is
// missing or 0) when its level file exists; none otherwise. A thumbnail file that is missing (or not a plain
// name) is dropped and the record takes automatic thumbnails.
std::unique_ptr<OnlineLevel> editorQuickSlotLevel();

// Opens the editor on the quick slot's level, or on an empty level when the slot is empty.
void openEditorQuickSlot(World* world);
