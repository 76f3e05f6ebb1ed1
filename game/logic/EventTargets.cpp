/*
 * Writes straight into an event's targets: the number of a variable value source, the
 * shown-in-play flag of scenery graphics, or the dynamic flag of any target. The two flag events
 * take a snapshot of those flags in start(), and resetAtRestart() writes it back when
 * undoesAtRestart() agrees. A snapshot is matched to the targets by order alone, so forgetObject()
 * must drop an object's entry together with the object. The set-value event keeps no snapshot.
 */
#include "game/logic/EventTargets.h"

#include "game/logic/LogicDefaults.h"
#include "game/logic/ValueSourceState.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "services/bytes/ByteBuffer.h"

namespace q::SignalSystem {

namespace {

// start(), execute(), forgetObject() and resetAtRestart() of EventVisibility have to share this
// test, because it decides which entry of savedStates belongs to which target.
bool isSceneryGraphic(const GameObject* object) {
    return object->typeId() == ObjectType::Background;
}

} // namespace

// ---- Set value

EventSetValue::EventSetValue() : Event(4) {
    EventSetValue::loadDefaults();
}

void EventSetValue::loadDefaults() {
    Event::loadDefaults();
    operation = defaultInt(85);
    operand = propertyDefaultValue(87);
}

GameObject* EventSetValue::clone() const {
    auto* copy = new EventSetValue();
    copy->operation = operation;
    copy->operand = operand;
    return completeClone(copy);
}

uint8_t EventSetValue::execute() {
    if (!enabled) {
        return 1;
    }
    // A publish can reach an event that changes this list; walk a copy.
    const std::vector<GameObject*> list = targets;
    for (GameObject* object : list) {
        auto* variable = dynamic_cast<ValueSourceVariable*>(object);
        if (!variable) {
            continue;
        }
        const float v = variable->target;
        float n = 0.0f;
        switch (operation) {
        case 0:
            n = operand;
            break;
        case 1:
            n = v + operand;
            break;
        case 2:
            n = v - operand;
            break;
        case 3:
            n = operand * v;
            break;
        case 4:
            // Dividing by 0 yields 0 instead of an infinity or NaN, and that 0 is published like
            // any other change.
            n = operand == 0.0f ? 0.0f : v / operand;
            break;
        default:
            // This continues the loop over the targets, so an unknown operation never reaches the
            // comparison and publish below.
            continue;
        }
        // With the number at 5, multiplying by 1 gives 5 again and sends nothing, while adding 2
        // stores and publishes 7. The number is stored before the publish, so a chain of signals
        // that leads back here already works from 7.
        if (!(n == v)) {
            variable->target = n;
            variable->publishValue();
        }
    }
    return 1;
}

int32_t EventSetValue::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    const int32_t result = Event::writeSignalRecord(buffer, saveMap);
    buffer.appendByte(static_cast<uint8_t>(operation));
    buffer.appendFloat(operand);
    return result;
}

int32_t EventSetValue::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                        const ReceiverMap& receivers) {
    if (version < 0 || Event::readSignalRecord(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    // The old coordinates must be consumed here, or their bytes would be taken for the operation
    // and the operand.
    if (version <= 25) {
        readOldPlacement(buffer);
    }
    operation = buffer.readByte();
    operand = CheckedRead::value(buffer);
    return finishRead(buffer);
}

// ---- Visibility

EventVisibility::EventVisibility() : Event(10) {
    EventVisibility::loadDefaults();
}

void EventVisibility::loadDefaults() {
    Event::loadDefaults();
    mode = defaultInt(290);
}

GameObject* EventVisibility::clone() const {
    auto* copy = new EventVisibility();
    copy->mode = mode;
    return completeClone(copy);
}

void EventVisibility::start() {
    savedStates.clear();
    for (const GameObject* target : targets) {
        // Targets of other types get no entry: for scenery, other, scenery the list has two
        // entries, and entry 1 belongs to target 2.
        if (isSceneryGraphic(target)) {
            savedStates.push_back(target->isShownInPlay());
        }
    }
}

uint8_t EventVisibility::execute() {
    if (!enabled) {
        return 1;
    }
    for (GameObject* target : targets) {
        if (isSceneryGraphic(target)) {
            target->setShownInPlay(mode == 2 ? !target->isShownInPlay() : mode == 0);
        }
    }
    return 1;
}

void EventVisibility::forgetObject(GameObject* object) {
    // The entry goes first, while the object can still be found among the targets; afterwards its
    // place in the order would be lost.
    eraseEntryOf(object, savedStates, isSceneryGraphic);
    Event::forgetObject(object);
}

void EventVisibility::resetAtRestart(bool checkpointRestart) {
    reset();
    if (!undoesAtRestart(checkpointRestart)) {
        return;
    }
    size_t entry = 0;
    for (GameObject* target : targets) {
        // Without a start() the list is empty, and the graphics keep what they show now.
        if (entry >= savedStates.size()) {
            break;
        }
        if (isSceneryGraphic(target)) {
            // The entry index advances for scenery graphics alone, mirroring how start() filled
            // the list.
            target->setShownInPlay(savedStates[entry++]);
        }
    }
}

int32_t EventVisibility::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    return writeModeRecord(buffer, saveMap, mode);
}

int32_t EventVisibility::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                          const ReceiverMap& receivers) {
    return readModeRecord(version, 26, buffer, objects, receivers, mode);
}

// ---- Dynamic

EventDynamic::EventDynamic() : Event(0) {
    EventDynamic::loadDefaults();
}

void EventDynamic::loadDefaults() {
    Event::loadDefaults();
    mode = defaultInt(9);
}

GameObject* EventDynamic::clone() const {
    auto* copy = new EventDynamic();
    copy->mode = mode;
    return completeClone(copy);
}

void EventDynamic::start() {
    savedStates.clear();
    for (const GameObject* target : targets) {
        savedStates.push_back(target->isDynamic());
    }
}

uint8_t EventDynamic::execute() {
    // The range check is needed because the expression below would treat an unknown mode as 1 and
    // make the targets static.
    if (!enabled || mode < 0 || mode > 2) {
        return 1;
    }
    for (GameObject* target : targets) {
        target->setDynamic(mode == 2 ? !target->isDynamic() : mode == 0);
    }
    return 1;
}

void EventDynamic::forgetObject(GameObject* object) {
    eraseEntryOf(object, savedStates, everyTarget);
    Event::forgetObject(object);
}

void EventDynamic::resetAtRestart(bool checkpointRestart) {
    reset();
    if (!undoesAtRestart(checkpointRestart)) {
        return;
    }
    // No target was filtered out in start(), so the same index serves both lists.
    for (size_t i = 0; i < targets.size() && i < savedStates.size(); ++i) {
        targets[i]->setDynamic(savedStates[i]);
    }
}

int32_t EventDynamic::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    return writeModeRecord(buffer, saveMap, mode);
}

int32_t EventDynamic::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                       const ReceiverMap& receivers) {
    return readModeRecord(version, 1, buffer, objects, receivers, mode);
}

} // namespace q::SignalSystem
