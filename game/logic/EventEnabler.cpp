/*
 * Reads and switches the on/off state of objects of different kinds through a pair of functions,
 * stateOf and setStateOf, which test the kinds in the same order, so that a state read from one
 * switch goes back to that same switch. start() records the state of each target that has one,
 * execute() switches the targets by mode, and resetAtRestart() writes the recorded states back. A
 * restart can therefore restore only what start() has seen. The records hold bare object pointers,
 * which forgetObject() takes out.
 */
#include "game/logic/EventEnabler.h"

#include "game/logic/LogicDefaults.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/ValueSourceInputs.h"
#include "game/world/core/World.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>

namespace q::SignalSystem {

namespace {

bool isLogicObject(const GameObject* object) {
    const int32_t type = object->typeId();
    return type == ObjectType::Trigger || type == ObjectType::Event || type == ObjectType::ValueSource;
}

// Null when the world has no signal network or the network has no dispatcher for the object; both
// callers then treat the object as having no switch.
SignalDispatcher* dispatcherOf(const GameObject* object) {
    SignalNetwork* network = networkOf(object->world());
    if (!network) {
        return nullptr;
    }
    auto it = network->dispatcherOf.find(object);
    return it == network->dispatcherOf.end() ? nullptr : it->second;
}

// The const_cast lets reading and switching share this lookup; stateOf takes the result as const
// again.
ValueSourceToggle* asToggle(const GameObject* object) {
    if (object->typeId() != ObjectType::ValueSource || object->kind() != 9) {
        return nullptr;
    }
    return dynamic_cast<ValueSourceToggle*>(const_cast<GameObject*>(object));
}

} // namespace

EventEnabler::EventEnabler() : Event(2) {
    EventEnabler::loadDefaults();
}

void EventEnabler::loadDefaults() {
    Event::loadDefaults();
    mode = defaultInt(50);
}

// The saved states are not copied: start() builds them for each enabler from its own targets.
GameObject* EventEnabler::clone() const {
    auto* copy = new EventEnabler();
    copy->mode = mode;
    return completeClone(copy);
}

// The toggle is tested first because it is a value source as well: isLogicObject would accept it
// and answer with its dispatcher's flag instead of its state. An empty result differs from false:
// start() records nothing for it and mode 2 passes the target over.
std::optional<bool> EventEnabler::stateOf(const GameObject* target) {
    if (const ValueSourceToggle* toggle = asToggle(target)) {
        return toggle->state != 0.0f;
    }
    if (isLogicObject(target)) {
        const SignalDispatcher* dispatcher = dispatcherOf(target);
        return dispatcher ? std::optional<bool>(dispatcher->enabled) : std::nullopt;
    }
    if (target->typeId() == ObjectType::TimeScape) {
        const World* world = target->world();
        return world ? std::optional<bool>(world->m_timeStopped) : std::nullopt;
    }
    // A laser switches through the obstacle it rides on, never as a target of its own.
    if (target->typeId() == ObjectType::Laser) {
        return std::nullopt;
    }
    return target->logicSwitch();
}

void EventEnabler::setStateOf(GameObject* target, bool on, bool restoring) {
    if (ValueSourceToggle* toggle = asToggle(target)) {
        const float state = on ? 1.0f : 0.0f;
        if (restoring) {
            // A restart sends no signals: the state comes back quietly.
            toggle->state = toggle->value = state;
        } else {
            toggle->setState(state);
        }
        return;
    }
    if (isLogicObject(target)) {
        if (SignalDispatcher* dispatcher = dispatcherOf(target)) {
            dispatcher->setEnabled(on);
        }
        return;
    }
    if (target->typeId() == ObjectType::TimeScape) {
        World* world = target->world();
        // Calling an empty std::function throws, so the hook is tested along with the world.
        if (world && setTimeStopped) {
            setTimeStopped(*world, on);
        }
        return;
    }
    if (target->typeId() == ObjectType::Laser) {
        return;
    }
    target->setLogicSwitch(on, restoring);
}

void EventEnabler::start() {
    // Cleared first, so that a second start leaves no entries of the earlier one.
    savedStates.clear();
    for (GameObject* target : targets) {
        if (const std::optional<bool> state = stateOf(target)) {
            savedStates.emplace_back(target, *state);
        }
    }
}

uint8_t EventEnabler::execute() {
    if (!enabled) {
        return 1;
    }
    // A switched toggle publishes, and its signal can reach an event that changes this list.
    const std::vector<GameObject*> list = targets;
    for (GameObject* target : list) {
        if (mode == 2) {
            // The toggle value source switches by its value: on when it is 0.
            if (const ValueSourceToggle* toggle = asToggle(target)) {
                // This reads `value`, where stateOf reads `state`: a value of 0 switches the
                // toggle on, a value of 2.5 switches it off.
                setStateOf(target, toggle->value == 0.0f, false);
                continue;
            }
            if (const std::optional<bool> state = stateOf(target)) {
                setStateOf(target, !*state, false);
            }
        } else {
            setStateOf(target, mode == 0, false);
        }
    }
    return 1;
}

void EventEnabler::forgetObject(GameObject* object) {
    savedStates.erase(std::remove_if(savedStates.begin(), savedStates.end(),
                                     [object](const auto& entry) { return entry.first == object; }),
                      savedStates.end());
    Event::forgetObject(object);
}

// reset() runs at every restart, but the targets get their saved states back only when
// undoesAtRestart agrees.
void EventEnabler::resetAtRestart(bool checkpointRestart) {
    reset();
    if (!undoesAtRestart(checkpointRestart)) {
        return;
    }
    for (const auto& [target, state] : savedStates) {
        setStateOf(target, state, true);
    }
}

int32_t EventEnabler::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    return writeModeRecord(buffer, saveMap, mode);
}

int32_t EventEnabler::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                       const ReceiverMap& receivers) {
    return readModeRecord(version, 0, buffer, objects, receivers, mode);
}

} // namespace q::SignalSystem
