/*
 * Copies the world's sound values into GameData; with gameSound off, the volume becomes 0.
 */
#include "game/world/sound/WorldSoundState.h"

#include "services/gamedata/GameData.h"

void WorldSoundState::apply(GameData& data) const {
    data.pitch = speed;
    data.playVolume = gameSound ? soundFactor : 0.0f;
    data.timeScapePaused = timeStopped;
}
