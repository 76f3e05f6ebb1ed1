/*
 * Holds what all event kinds share: targets, connections, the choice of when to act, and the
 * common part of their records. A signal enters through receive and a tick through update, and
 * runsOnSignal decides which of the two calls execute. Targets are plain pointers without
 * duplicates, and adding or removing one also notifies the editor's connection lines. Reading a
 * record restores the fields first and builds the body and icon last, in finishRead.
 */
#include "game/logic/Event.h"

#include "game/logic/ConnectionLines.h"
#include "game/logic/ObjectReference.h"
#include "game/objects/core/CheckedRead.h"
#include "game/world/core/World.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>

namespace q::SignalSystem {

Event::Event(int32_t kind) : SignalReceiver(this, this), eventKind(kind) {
    // A virtual call from a constructor cannot reach a derived class, so this applies the base
    // defaults only; eventKind is already set, which loadDefaults depends on.
    Event::loadDefaults();
    if (const char* key = definitionKey(kind)) {
        definition = lookUpDefinition("events", key);
    }
}

const char* Event::definitionKey(int32_t kind) {
    static const char* const keys[] = {"dynamic", "scaler",  "enabler",   "camera", "setValue",  "sound",
                                       "mover",   "rotator", "gameLogic", nullptr,  "visibility"};
    return kind >= 0 && kind <= 10 ? keys[kind] : nullptr;
}

void Event::loadDefaults() {
    runsOnSignal = eventKind != 1 && eventKind != 6 && eventKind != 7;
}

void Event::copyFrom(const Event& other) {
    definition = other.definition;
    copyConnections(other);
    GameObject::copyFrom(other);
    // Going through addTarget instead of copying the vector gives each target its editor line and
    // skips those already listed.
    for (GameObject* target : other.targets) {
        addTarget(target);
    }
    eventKind = other.eventKind;
    runsOnSignal = other.runsOnSignal;
    resetAtCheckpoint = other.resetAtCheckpoint;
}

GameObject* Event::clone() const {
    return completeClone(new Event(eventKind));
}

GameObject* Event::completeClone(Event* copy) const {
    copy->copyFrom(*this);
    copy->createBody(position(), angle());
    copy->createEditorIcon();
    return copy;
}

void Event::createBody(const Position& position, float angle) {
    createEditorBody(position, angle);
}

void Event::setVisible(bool visible) {
    GameObject::setVisible(visible);
    if (!visible) {
        setActive(false);
        return;
    }
    const World* world = this->world();
    // Without an editor world or an installed editedLayer hook no layer counts as another one, so
    // the body is switched on as usual.
    const bool otherLayer =
        world && world->m_editor && WorldServices::editedLayer && WorldServices::editedLayer() != layer();
    if (!editorPlaying() && !otherLayer) {
        setActive(true);
    }
}

void Event::disconnectAll() {
    SignalDispatcher::disconnectAll();
    for (GameObject* target : targets) {
        ConnectionLines::removeLine(this, target, targetPropertyId());
    }
    targets.clear();
}

uint8_t Event::receive() {
    return runsOnSignal ? execute() : 1;
}

void Event::update() {
    if (!runsOnSignal) {
        // The output mask is dropped, so an event that runs every tick passes no signal on from
        // here.
        execute();
    }
}

void Event::addTarget(GameObject* object) {
    if (!object || std::find(targets.begin(), targets.end(), object) != targets.end()) {
        return;
    }
    targets.push_back(object);
    ConnectionLines::createForProperty(object, this, targetPropertyId());
}

void Event::removeTarget(GameObject* object) {
    auto it = std::find(targets.begin(), targets.end(), object);
    if (it == targets.end()) {
        return;
    }
    ConnectionLines::removeLine(this, object, targetPropertyId());
    // Erasing keeps the order of the remaining targets, which eraseEntryOf relies on to match
    // per-target entries. A kind with such a list must drop its entry before this call, while the
    // object can still be found among the targets.
    targets.erase(it);
}

int32_t Event::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    const int32_t result = writeConnections(buffer, saveMap);
    buffer.appendByte(runsOnSignal ? 1 : 0);
    buffer.appendByte(resetAtCheckpoint ? 1 : 0);
    writeObjectList(buffer, saveMap, targets);
    return result;
}

int32_t Event::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                const ReceiverMap& receivers) {
    if (readConnections(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    // A negative version ends after the connections, so the flags and targets keep their present
    // values.
    if (version < 0) {
        return 0;
    }
    if (version >= 4) {
        runsOnSignal = buffer.readByte() != 0;
    }
    if (version >= 9) {
        resetAtCheckpoint = buffer.readByte() != 0;
    }
    // An exact match, because just this version has the byte; reading it for others would shift
    // everything after it.
    if (version == 36) {
        alwaysActive = buffer.readByte() != 0;
    }
    // The cast restores counts above 32767: 40000 read as a signed short is -25536 and becomes
    // 40000 again. The loop also stops once the buffer fails, so a count larger than the data
    // cannot run on.
    const auto count = static_cast<uint16_t>(buffer.readShort());
    for (uint16_t i = 0; i < count && !buffer.failed(); ++i) {
        // An index that names no object adds no target; the rest of the record still counts.
        const ObjectReference target = lookUpObject(objects, buffer.readShort());
        if (buffer.failed()) {
            return 1;
        }
        addTarget(target.object);
    }
    return buffer.failed() ? 1 : 0;
}

void Event::readOldPlacement(ByteBuffer& buffer) {
    const float x = CheckedRead::coordinate(buffer);
    const float y = CheckedRead::coordinate(buffer);
    setPlacement(Position{x, y, 0.0f}, 0.0f);
}

int32_t Event::writeModeRecord(ByteBuffer& buffer, const SaveMap& saveMap, int32_t mode) const {
    const int32_t result = Event::writeSignalRecord(buffer, saveMap);
    buffer.appendByte(static_cast<uint8_t>(mode));
    return result;
}

int32_t Event::readModeRecord(int32_t version, int32_t minVersion, ByteBuffer& buffer,
                              const ObjectTable& objects, const ReceiverMap& receivers, int32_t& mode) {
    // The qualified call reads the base frame even if a kind overrides readSignalRecord; a virtual
    // call could lead back here from such an override. A version that is too old is refused before
    // anything is read.
    if (version < minVersion || Event::readSignalRecord(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    if (version <= 25) {
        readOldPlacement(buffer);
    }
    // The mode is assigned before finishRead checks the buffer, so the caller should rely on it
    // only when the result is 0.
    mode = buffer.readByte();
    return finishRead(buffer);
}

int32_t Event::finishRead(const ByteBuffer& buffer) {
    if (buffer.failed()) {
        return 1;
    }
    createBody(placementPosition(), 0.0f);
    createEditorIcon();
    return 0;
}

} // namespace q::SignalSystem
