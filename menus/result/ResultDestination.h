#pragma once

#include "services/start/GameSetup.h"

#include <cstdint>

// Where the result screen leaves for: a loading scene's target with what it needs. The program
// replaces the running scene with that loading scene inside a 1 s fade through black.
struct ResultDestination {
    // The loading scene's target kind (SceneKind): the main menu, the editor, a pack's level
    // selection, the community screens, the pending downloads (the next queued community level) or
    // the online level list.
    int32_t kind = 1;
    // Pack id (4, 13), time of day (4), community page (10), return target (11).
    int32_t index = 0;
    int32_t secondIndex = -1;
    GameSetup setup;
};
