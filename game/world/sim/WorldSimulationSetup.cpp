#include "game/world/sim/WorldSimulationSetup.h"

#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"

void registerWorldSimulation() {
    LevelFile::afterLoadHooks().addMissingMarkers = [](World& world) { world.addMissingMarkers(); };
}
