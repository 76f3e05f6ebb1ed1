#include "game/world/sim/GameRegistration.h"

#include "game/elements/markers/EndPoint.h"
#include "game/objects/items/ItemDefinitions.h"
#include "game/objects/joints/JointKinds.h"
#include "game/world/sim/WorldSimulationSetup.h"

namespace q {

void registerGameLibraries() {
    registerJointClasses();
    installItemDefinitions();
    registerMarkerClasses();
    registerWorldSimulation();
}

} // namespace q
