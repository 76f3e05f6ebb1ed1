#pragma once

#include "online/content/EditorOpening.h"
#include "play/screens/SceneRouter.h"
#include "services/start/GameSetup.h"

#include <cstdint>
#include <optional>

// Where the result screen leaves for: a loading scene's target with what it needs. The program
// replaces the running scene with that loading scene inside a 1 s fade through black.
struct ResultDestination {
    // The target: the main menu, the editor, a pack's level selection, the community screens, the
    // pending downloads (the next queued community level) or the online level list.
    SceneKind kind = SceneKind::MainMenu;
    // Pack id (level selection, online level list), community page.
    int32_t index = 0;
    // The group the level selection opens on; None lets it choose.
    TimeOfDay timeOfDay = TimeOfDay::None;
    // Where the pending downloads lead once done.
    SceneKind returnTarget = SceneKind::MainMenu;
    GameSetup setup;
    // The level the editor opens (the editor starts a new level without one).
    std::optional<EditorOpening> editorOpening;
};
