#include "game/logic/Event.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/Trigger.h"
#include "game/logic/ValueSource.h"
#include "game/objects/core/ObjectFactory.h"

namespace q::SignalSystem {

void registerLogicLibrary() {
    WorldLogic::maker = [](World& world) -> std::unique_ptr<WorldLogic> {
        return std::make_unique<SignalNetwork>(world);
    };
    // The area and button triggers come with their bodies; until then the factory makes none.
    registerObjectCreator(ObjectType::Trigger, [](int32_t kind) -> GameObject* {
        switch (kind) {
        case 2:
            return new TriggerHit();
        case 3:
            return new TriggerInterval();
        case 4:
            return new TriggerInput();
        default:
            return nullptr;
        }
    });
    // The event kinds' actions come with their kinds; until then every kind is the plain event,
    // which passes its signals on.
    registerObjectCreator(ObjectType::Event, [](int32_t kind) -> GameObject* { return new Event(kind); });
    registerObjectCreator(ObjectType::ValueSource, [](int32_t kind) -> GameObject* { return makeValueSource(kind); });
    installValueSourceAppliers();
}

} // namespace q::SignalSystem
