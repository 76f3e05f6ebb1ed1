/*
 * Carries signals from a dispatcher's output slots to receivers. send() calls the receiver, then
 * sends on from the receiver's own dispatcher for each bit of the mask it returns, so a chain runs
 * as nested calls. Two bounds end a loop: the depth passed along and the delivery count that
 * SignalWork shares among the sends of a tick. connect() and disconnectAll() change slots, source
 * lists and editor lines together; saving and loading turn the slots into object indices and back.
 */
#include "game/logic/SignalDispatcher.h"

#include "engine/core/base/EngineLog.h"
#include "game/logic/ConnectionLines.h"
#include "game/logic/ObjectReference.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>
#include <optional>

namespace q::SignalSystem {

namespace {

// Whether a signal received by an object of this type goes on through its own outputs.
bool relaysSignals(const GameObject* owner) {
    switch (owner->typeId()) {
    case ObjectType::Event:
    case ObjectType::Filter:
        return true;
    case ObjectType::ValueSource:
        // Matches SignalNetwork::addValueSource(), which lists a receiver for value sources of
        // kind 1 only.
        return owner->kind() == 1;
    default:
        return false;
    }
}

} // namespace

void SignalDispatcher::send(int32_t slot, int32_t depth) {
    if (depth > MaxSignalDepth || slot < 0 || slot >= OutputSlotCount) {
        return;
    }
    SignalReceiver* receiver = outputs[static_cast<size_t>(slot)];
    if (!receiver) {
        return;
    }
    // Held until this send returns, relays included: a signal sent outside a tick counts its whole
    // chain under one bound, since the nested sends find the count open.
    std::optional<SignalWork::Tick> work;
    if (!SignalWork::open()) {
        work.emplace();
    }
    if (!SignalWork::take()) {
        return;
    }
    // receive() can send signals itself, so the outer depth is kept and put back; the relays below
    // get their depth as an argument instead.
    const int32_t outerDepth = s_deliveryDepth;
    s_deliveryDepth = depth;
    const uint8_t mask = receiver->receive();
    s_deliveryDepth = outerDepth;
    if (!receiver->relay || !relaysSignals(receiver->owner)) {
        return;
    }
    // With a mask of 5, slots 0 and 2 send in that order, slot 0's whole chain ending before slot
    // 2 starts.
    for (int32_t i = 0; i < OutputSlotCount; ++i) {
        if (mask & (1u << i)) {
            receiver->relay->send(i, depth + 1);
        }
    }
}

SignalWork::Tick::Tick() {
    // A Tick made while a count is open leaves m_opened false, so neither its start nor its end
    // touches the outer count.
    if (s_open) {
        return;
    }
    m_opened = true;
    s_open = true;
    s_delivered = 0;
    s_dropped = 0;
}

SignalWork::Tick::~Tick() {
    if (!m_opened) {
        return;
    }
    s_open = false;
    s_lastDropped = s_dropped;
    if (s_dropped > 0) {
        engine::engineLog("Level logic: a tick's signals reached %lld deliveries; %lld more were dropped "
                          "(a feedback loop)",
                          static_cast<long long>(MaxTickDeliveries), static_cast<long long>(s_dropped));
    }
}

bool SignalWork::take() {
    // Delivery 200000 still passes, as 199999 are counted by then; the next one is dropped.
    if (s_delivered >= MaxTickDeliveries) {
        ++s_dropped;
        return false;
    }
    ++s_delivered;
    return true;
}

// The disconnect methods ask for the id again to find the line to remove, so an override has to
// give a slot the same id each time.
int32_t SignalDispatcher::outputPropertyId(int32_t) const {
    return NoProperty;
}

void SignalDispatcher::connect(int32_t slot, SignalReceiver* receiver) {
    if (slot < 0 || slot >= OutputSlotCount) {
        return;
    }
    SignalReceiver*& current = outputs[static_cast<size_t>(slot)];
    if (current) {
        // The old receiver loses one source entry, for this slot; entries for other slots that
        // name it stay.
        current->removeSource(this);
        ConnectionLines::removeLine(owner, current->owner, outputPropertyId(slot));
    }
    current = receiver;
    if (receiver) {
        receiver->sources.push_back(this);
        ConnectionLines::createForProperty(receiver->owner, owner, outputPropertyId(slot));
    }
}

void SignalDispatcher::disconnectAll() {
    for (int32_t slot = 0; slot < OutputSlotCount; ++slot) {
        SignalReceiver*& receiver = outputs[static_cast<size_t>(slot)];
        if (receiver) {
            receiver->removeSource(this);
            ConnectionLines::removeLine(owner, receiver->owner, outputPropertyId(slot));
            receiver = nullptr;
        }
    }
}

void SignalDispatcher::disconnectReceiver(SignalReceiver* receiver) {
    for (int32_t slot = 0; slot < OutputSlotCount; ++slot) {
        if (outputs[static_cast<size_t>(slot)] == receiver) {
            ConnectionLines::removeLine(owner, receiver->owner, outputPropertyId(slot));
            outputs[static_cast<size_t>(slot)] = nullptr;
        }
    }
}

void SignalDispatcher::copyConnections(const SignalDispatcher& other) {
    for (int32_t slot = 0; slot < OutputSlotCount; ++slot) {
        connect(slot, other.outputs[static_cast<size_t>(slot)]);
    }
    enabled = other.enabled;
    alwaysActive = other.alwaysActive;
}

int32_t SignalDispatcher::writeConnections(ByteBuffer& buffer, const SaveMap& saveMap) const {
    buffer.appendByte(enabled ? 1 : 0);
    buffer.appendByte(alwaysActive ? 1 : 0);
    uint8_t mask = 0;
    // Gathered first because the mask goes ahead of them: slots 0 and 3 with indices 7 and 12 give
    // the mask 9, then 7 and 12.
    std::vector<int16_t> indices;
    for (int32_t slot = 0; slot < OutputSlotCount; ++slot) {
        const SignalReceiver* receiver = outputs[static_cast<size_t>(slot)];
        if (!receiver) {
            continue;
        }
        auto it = saveMap.find(receiver->owner);
        if (it == saveMap.end()) {
            continue;
        }
        mask |= static_cast<uint8_t>(1u << slot);
        indices.push_back(static_cast<int16_t>(it->second));
    }
    buffer.appendByte(mask);
    for (int16_t index : indices) {
        buffer.appendShort(index);
    }
    return 0;
}

int32_t SignalDispatcher::readConnections(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                          const ReceiverMap& receivers) {
    enabled = buffer.readByte() != 0;
    if (version >= 37) {
        alwaysActive = buffer.readByte() != 0;
    }
    const uint8_t mask = buffer.readByte();
    // Takes the indices in slot order, as they were written; a slot whose bit is clear keeps its
    // connection.
    for (int32_t slot = 0; slot < OutputSlotCount; ++slot) {
        if (!(mask & (1u << slot))) {
            continue;
        }
        const int16_t index = buffer.readShort();
        if (buffer.failed()) {
            return 1;
        }
        // An index that names no object leaves the slot empty.
        const ObjectReference target = lookUpObject(objects, index);
        auto it = target.object ? receivers.find(target.object) : receivers.end();
        connect(slot, it != receivers.end() ? it->second : nullptr);
    }
    return buffer.failed() ? 1 : 0;
}

SignalReceiver::~SignalReceiver() {
    // A copy: each dispatcher's disconnectReceiver leaves the list alone, but a dispatcher may be
    // listed more than once.
    const std::vector<SignalDispatcher*> listed = sources;
    for (SignalDispatcher* dispatcher : listed) {
        dispatcher->disconnectReceiver(this);
    }
}

void SignalReceiver::removeSource(SignalDispatcher* dispatcher) {
    auto it = std::find(sources.begin(), sources.end(), dispatcher);
    if (it != sources.end()) {
        sources.erase(it);
    }
}

} // namespace q::SignalSystem
