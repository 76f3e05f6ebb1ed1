/*
 * Index 0 or a set ResetEditorView bit rules out a checkpoint restart.
 */
#include "game/world/core/WorldLogic.h"

#include "game/world/core/World.h"

bool isCheckpointRestart(uint32_t resetFlags, int32_t checkpointIndex) {
    return checkpointIndex > 0 && !(resetFlags & ResetEditorView);
}
