/*
 * Connects the logic objects to the engine: it fills hooks of the world and the object components,
 * and gives the object factory creators for triggers, events, value sources and filters. A creator
 * turns a kind number into a new object, and the signal network tests that same number later, so
 * the cases here and the kind tests there must agree. The handlers for value sources, events and
 * properties are installed in the same call.
 */
#include "game/logic/AngleSourcePropertyHandlers.h"
#include "game/logic/Event.h"
#include "game/logic/EventEnabler.h"
#include "game/logic/EventSound.h"
#include "game/logic/EventTargets.h"
#include "game/logic/EventTransforms.h"
#include "game/logic/EventWorld.h"
#include "game/logic/Filter.h"
#include "game/logic/LogicPropertyHandlers.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/Trigger.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/TriggerButton.h"
#include "game/logic/ValueSource.h"
#include "game/objects/components/ObjectComponents.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"

namespace q::SignalSystem {

void registerLogicLibrary() {
    WorldLogic::maker = [](World& world) -> std::unique_ptr<WorldLogic> {
        return std::make_unique<SignalNetwork>(world);
    };
    // The button triggers (kind 1) keep running while time stands still.
    WorldServices::runsDuringTimeStop = [](const GameObject* object) {
        // SignalNetwork's walks make the same exception for kind 1, so the two tests have to
        // change together.
        return object->typeId() == ObjectType::Trigger && object->kind() == 1;
    };
    // An exploding obstacle's signal: its output 0 at depth 0.
    ComponentServices::fireSignal = [](GameObject* owner) {
        World* world = owner->world();
        // The cast gives null for a world without logic or with logic of another class; no signal
        // is sent then.
        auto* network = world ? dynamic_cast<SignalNetwork*>(world->m_logic.get()) : nullptr;
        if (!network) {
            return;
        }
        // An obstacle is found here because SignalNetwork::objectAdded() lists objects of other
        // types that are dispatchers themselves.
        auto it = network->dispatcherOf.find(owner);
        if (it != network->dispatcherOf.end()) {
            it->second->send(0, 0);
        }
    };
    registerObjectCreator(ObjectType::Trigger, [](World*, int32_t kind) -> GameObject* {
        switch (kind) {
        case 0:
            return new TriggerArea();
        case 1:
            return new TriggerButton();
        case 2:
            return new TriggerHit();
        case 3:
            return new TriggerInterval();
        case 4:
            return new TriggerInput();
        // A kind with no trigger class gives null, so a caller has to check the result.
        default:
            return nullptr;
        }
    });
    registerObjectCreator(ObjectType::Event, [](World*, int32_t kind) -> GameObject* {
        switch (kind) {
        case 0:
            return new EventDynamic();
        case 1:
            return new EventScaler();
        case 2:
            return new EventEnabler();
        case 3:
            return new EventCamera();
        case 4:
            return new EventSetValue();
        case 5:
            return new EventSound();
        case 6:
            return new EventMover();
        case 7:
            return new EventRotator();
        case 8:
            return new EventGameLogic();
        // Kind 9 has no case, so it becomes a plain Event(9), as does a kind above 10 or below 0.
        case 10:
            return new EventVisibility();
        default:
            // No kind of its own: the plain event, which passes its signals on.
            return new Event(kind);
        }
    });
    registerObjectCreator(ObjectType::ValueSource,
                          [](World*, int32_t kind) -> GameObject* { return makeValueSource(kind); });
    installValueSourceAppliers();
    installEventAppliers();
    installLogicPropertyHandlers();
    installAngleSourcePropertyHandlers();
    registerObjectCreator(ObjectType::Filter, [](World*, int32_t kind) -> GameObject* {
        switch (kind) {
        case 0:
            return new FilterCompare();
        case 1:
            return new FilterDelay();
        case 2:
            return new FilterItem();
        default:
            return nullptr;
        }
    });
}

} // namespace q::SignalSystem
