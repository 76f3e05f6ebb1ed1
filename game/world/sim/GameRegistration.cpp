#include "game/world/sim/GameRegistration.h"

#include "game/elements/markers/EndPoint.h"
#include "game/objects/items/ItemDefinitions.h"
#include "game/objects/joints/JointKinds.h"

namespace q {

void registerGameLibraries() {
    registerJointClasses();
    installItemDefinitions();
    registerMarkerClasses();
}

} // namespace q
