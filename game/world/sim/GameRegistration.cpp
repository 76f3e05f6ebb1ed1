#include "game/world/sim/GameRegistration.h"

#include "game/elements/effects/ParticleEffect.h"
#include "game/elements/forces/ForcesRegistration.h"
#include "game/elements/lasers/LasersRegistration.h"
#include "game/elements/machinery/MachineryWorld.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/elements/scenery/SceneryRegistration.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/Trigger.h"
#include "game/objects/items/ItemDefinitions.h"
#include "game/objects/joints/JointKinds.h"
#include "game/player/Item.h"
#include "game/world/core/World.h"
#include "game/world/sim/AvatarSetup.h"
#include "game/world/sim/EventPropertyRows.h"
#include "game/world/sim/GamePropertyFacts.h"
#include "game/world/sim/InputRecorder.h"
#include "game/world/sim/LogicWorldActions.h"
#include "game/world/sim/PropertyBindings.h"
#include "game/world/sim/WorldSimulationSetup.h"

namespace q {

void registerGameLibraries() {
    // First: it empties the handler tables, which the libraries below add their own handlers to.
    registerObjectPropertyHandlers();
    registerJointClasses();
    installItemDefinitions();
    SignalSystem::registerLogicLibrary();
    // The logic rows take over the ids the logic library bound for its own tests.
    installPropertyRows(logicPropertyRows());
    installEventPropertyRows();
    installLogicWorldActions();
    // The input trigger reads the action slots of the recorder's input table.
    SignalSystem::TriggerInput::actionDown = [](World& world, int32_t player) {
        const InputRecorder& recorder = world.inputRecorder();
        float sum = 0.0f;
        for (int32_t slot = 0; slot < 3; ++slot) {
            sum += recorder.input(slot, player);
        }
        return sum != 0.0f;
    };
    registerItemClasses();
    registerEffectClasses();
    registerMarkerClasses();
    registerSceneryClasses();
    registerObstacleClasses();
    registerLaserClasses();
    registerForceClasses();
    registerMachineryClasses();
    registerWorldSimulation();
    installAvatarServices();
    installElementWiring();
    installPropertyFacts();
}

} // namespace q
