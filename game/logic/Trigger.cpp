/*
 * Turns three conditions into signals: a contact between two matching objects, a held input
 * action, and a repeating tick interval. The hit trigger is offered contacts from outside, while
 * the input and interval triggers test their condition in update(); all three end in send() with
 * an output slot. The shared base handles cloning, activation, display interpolation and the start
 * of the saved record. Each kind appends its own fields to that record and must read them back in
 * the same order, making body and icon last. State kept between updates, such as held, fired and
 * count, is cleared by resetAtRestart().
 */
#include "game/logic/Trigger.h"

#include "game/logic/ConnectionLines.h"
#include "game/logic/LogicDefaults.h"
#include "game/logic/ObjectReference.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/World.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace q::SignalSystem {

namespace {

// The editor properties of the hit trigger's two side lists.
constexpr int32_t sideListProperty[2] = {76, 80};

} // namespace

// Stopped ticks are taken off, so the clock stands still while both counters grow together: tick
// 500 with 120 stopped ticks gives 380. Interval schedules are measured on this clock.
int32_t signalClock(const World& world) {
    return world.m_tick - world.m_stoppedTicks;
}

// The position in the table is the kind number that the constructors pass to Trigger, so the order
// must not change. A kind outside 0 to 4 gives null.
const char* Trigger::definitionKey(int32_t kind) {
    static const char* const keys[] = {"area", "button", "hit", "interval", "input"};
    return kind >= 0 && kind < 5 ? keys[kind] : nullptr;
}

void Trigger::createBody(const Position& position, float angle) {
    createEditorBody(position, angle);
}

// Blends linearly from the previous transform (fraction 0) to the current one (fraction 1): x
// going from 10 to 20 shows at 12.5 for fraction 0.25. The depth is not blended but taken from the
// current position.
void Trigger::interpolateDisplay(float fraction) {
    if (!m_body) {
        return;
    }
    const Position now = position();
    const Position& before = previousPosition();
    const float rest = 1.0f - fraction;
    syncNodeTransform(Position{before.x * rest + now.x * fraction, before.y * rest + now.y * fraction, now.z},
                      previousAngle() * rest + angle() * fraction);
}

// Copies what all kinds share. A clone() calls this first, then copies its own fields, and calls
// finishClone() last.
void Trigger::copyTriggerFrom(const Trigger& other) {
    copyConnections(other);
    copyFrom(other);
    definition = other.definition;
    triggerKind = other.triggerKind;
    resetAtCheckpoint = other.resetAtCheckpoint;
}

void Trigger::finishClone(Trigger* copy) const {
    copy->createBody(position(), angle());
    copy->createEditorIcon();
}

// In the game, showing a trigger activates it but hiding it does not deactivate it, so hidden
// triggers go on working. In the editor, outside play, activity follows visibility, and showing
// activates only on the edited layer, or on any layer when no editedLayer hook is set.
void Trigger::activateForVisibility(bool visible) {
    const World* world = this->world();
    const bool editing = world && world->m_editor;
    if (visible) {
        if (!editing) {
            setActive(true);
        } else if (!editorPlaying() &&
                   (!WorldServices::editedLayer || WorldServices::editedLayer() == layer())) {
            setActive(true);
        }
    } else if (editing && !editorPlaying()) {
        setActive(false);
    }
}

// The shared part comes first in the record; the derived writers append theirs after it, and the
// readers rely on that order.
int32_t Trigger::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    const int32_t result = writeConnections(buffer, saveMap);
    buffer.appendByte(resetAtCheckpoint ? 1 : 0);
    return result;
}

int32_t Trigger::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                  const ReceiverMap& receivers) {
    if (readConnections(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    // Records up to version 8 lack this byte; reading it there would shift every later field. The
    // flag then keeps the value it had.
    if (version > 8) {
        resetAtCheckpoint = buffer.readByte() != 0;
    }
    return buffer.failed() ? 1 : 0;
}

TriggerHit::TriggerHit() : Trigger(2) {
    setZOrder(100);
    TriggerHit::loadDefaults();
    definition = lookUpDefinition("triggers", definitionKey(2));
}

void TriggerHit::loadDefaults() {
    // Packs three flags into a mask: 1 for players, 2 for dynamic obstacles, 4 for other obstacles
    // and edges. Defaults 1, 0, 1 give 5. Each default has to be 0 or 1, or it would spill into a
    // neighbouring bit.
    sideMasks[0] = static_cast<uint8_t>(defaultInt(73) + 2 * defaultInt(74) + 4 * defaultInt(75));
    sideMasks[1] = static_cast<uint8_t>(defaultInt(77) + 2 * defaultInt(78) + 4 * defaultInt(79));
    fireOnce = defaultFlag(122);
    savedEnabled = enabled;
    fired = false;
}

GameObject* TriggerHit::clone() const {
    auto* copy = new TriggerHit();
    copy->copyTriggerFrom(*this);
    copy->sideMasks = sideMasks;
    // Targets are added one by one instead of copying the lists, because addSideTarget() also
    // makes the connection line that belongs to the copy.
    for (int32_t side = 0; side < 2; ++side) {
        for (GameObject* target : sideTargets[static_cast<size_t>(side)]) {
            copy->addSideTarget(side, target);
        }
    }
    copy->fireOnce = fireOnce;
    copy->fired = fired;
    copy->savedEnabled = savedEnabled;
    finishClone(copy);
    return copy;
}

void TriggerHit::setVisible(bool visible) {
    GameObject::setVisible(visible);
    activateForVisibility(visible);
}

// Takes away the lines of both side lists besides the ordinary connections; the lists keep their
// entries.
void TriggerHit::disconnectAll() {
    SignalDispatcher::disconnectAll();
    for (int32_t side = 0; side < 2; ++side) {
        for (GameObject* target : sideTargets[side]) {
            ConnectionLines::removeLine(this, target, sideListProperty[side]);
        }
    }
}

void TriggerHit::resetAtRestart(bool checkpointRestart) {
    reset();
    if (rearms(checkpointRestart)) {
        // The enabled state is restored only when this trigger switched itself off by firing;
        // otherwise this step leaves it alone.
        if (fired) {
            setEnabled(savedEnabled);
        }
        fired = false;
    }
}

// Tests the type mask first, then the explicit list, then the emitters in the list.
bool TriggerHit::sideMatches(const GameObject* object, int32_t side) const {
    const uint8_t mask = sideMasks[static_cast<size_t>(side)];
    const World* world = this->world();
    // For a player's avatar the mask bit alone decides, so listing that avatar has no effect. An
    // avatar without a player slot goes on to the list.
    if (object->typeId() == ObjectType::Avatar && world && world->playerSlotOf(object) >= 0) {
        return (mask & 1) != 0;
    }
    if (object->typeId() == ObjectType::Obstacle) {
        if (object->isDynamic() ? (mask & 2) : (mask & 4)) {
            return true;
        }
    } else if (object->typeId() == ObjectType::Edge && (mask & 4)) {
        return true;
    }
    const auto& list = sideTargets[static_cast<size_t>(side)];
    if (listContains(list, object)) {
        return true;
    }
    // An object emitter in the list stands for the objects it spawned during play; an object of
    // the level itself is none of those.
    if (list.empty() || !world || world->m_levelObjectIndex.count(object) || !hasEmitted) {
        return false;
    }
    return std::any_of(list.begin(), list.end(), [object](const GameObject* entry) {
        return entry->typeId() == ObjectType::ObjectEmitter && hasEmitted(entry, object);
    });
}

// The two objects must fill different sides, in either order. With players on side 0 and edges on
// side 1, the contact (edge, player) fires: a matches side 1 only, so b is tested against side 0.
// When a matches both sides, b may match either one. A contact fires at most once.
void TriggerHit::offerContact(const GameObject* a, const GameObject* b) {
    const bool side0 = sideMatches(a, 0);
    const bool side1 = sideMatches(a, 1);
    bool fires = false;
    if (side0 && side1) {
        fires = sideMatches(b, 0) || sideMatches(b, 1);
    } else if (side0) {
        fires = sideMatches(b, 1);
    } else if (side1) {
        fires = sideMatches(b, 0);
    }
    if (fires) {
        fire();
    }
}

void TriggerHit::fire() {
    // The trigger is switched off and marked before sending, so whatever the signal sets off
    // already finds it in its final state, and a receiver that enables it again is not overruled.
    if (fireOnce) {
        setEnabled(false);
        fired = true;
    }
    send(0, 0);
}

void TriggerHit::removeSideTarget(int32_t side, GameObject* object) {
    auto& list = sideTargets[static_cast<size_t>(side)];
    auto it = std::find(list.begin(), list.end(), object);
    if (it != list.end()) {
        // The line goes together with the list entry; an object that is not listed changes
        // nothing.
        ConnectionLines::removeLine(this, object, sideListProperty[side]);
        list.erase(it);
    }
}

void TriggerHit::addSideTarget(int32_t side, GameObject* object) {
    auto& list = sideTargets[static_cast<size_t>(side)];
    // Null and repeated objects are ignored, which keeps one entry and one line per target and
    // side. The same object may still stand in both sides.
    if (object && !listContains(list, object)) {
        list.push_back(object);
        ConnectionLines::createForProperty(object, this, sideListProperty[side]);
    }
}

int32_t TriggerHit::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    const int32_t result = Trigger::writeSignalRecord(buffer, saveMap);
    buffer.appendByte(fireOnce ? 1 : 0);
    for (int32_t side = 0; side < 2; ++side) {
        buffer.appendByte(sideMasks[static_cast<size_t>(side)]);
        writeObjectList(buffer, saveMap, sideTargets[static_cast<size_t>(side)]);
    }
    return result;
}

int32_t TriggerHit::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                     const ReceiverMap& receivers) {
    if (version < 12 || Trigger::readSignalRecord(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    Position position = this->position();
    // Older records carry the position here, after the shared part and before the hit fields; from
    // version 26 on the object's present position is used.
    if (version < 26) {
        position.x = CheckedRead::coordinate(buffer);
        position.y = CheckedRead::coordinate(buffer);
    }
    fireOnce = buffer.readByte() != 0;
    for (int32_t side = 0; side < 2; ++side) {
        sideMasks[static_cast<size_t>(side)] = buffer.readByte();
        // The count is taken as unsigned, so a stored short of -1 means 65535 entries. The loop
        // also ends once the buffer has failed, which bounds a count larger than the data.
        const auto count = static_cast<uint16_t>(buffer.readShort());
        for (uint16_t i = 0; i < count && !buffer.failed(); ++i) {
            // An index that names no object lists nothing; the rest of the record still counts.
            const ObjectReference target = lookUpObject(objects, buffer.readShort());
            if (buffer.failed()) {
                return 1;
            }
            addSideTarget(side, target.object);
        }
    }
    if (buffer.failed()) {
        return 1;
    }
    // Made only after the whole record was read, so a refused record leaves no body or icon from
    // this call.
    createBody(position, 0.0f);
    createEditorIcon();
    return 0;
}

TriggerInput::TriggerInput() : Trigger(4) {
    TriggerInput::loadDefaults();
    definition = lookUpDefinition("triggers", definitionKey(4));
}

void TriggerInput::loadDefaults() {
    held.fill(false);
    // The record keeps only players 0 to 3; a default outside them would make a record that no
    // reader takes.
    player = std::clamp(defaultInt(355), 0, 3);
}

GameObject* TriggerInput::clone() const {
    auto* copy = new TriggerInput();
    copy->copyTriggerFrom(*this);
    copy->player = player;
    finishClone(copy);
    return copy;
}

// The slots are those update() sends on: 0 when the action goes down, 1 while it stays down, 2
// when it is released. The property ids do not follow slot order: slot 1 is 358 and slot 2 is 357.
int32_t TriggerInput::outputPropertyId(int32_t slot) const {
    switch (slot) {
    case 0:
        return 356;
    case 1:
        return 358;
    case 2:
        return 357;
    default:
        return NoProperty;
    }
}

void TriggerInput::resetAtRestart(bool) {
    reset();
    // Forgetting the held state means an action still down after a restart counts as a new press
    // on slot 0, and no release is sent for the old one. Both kinds of restart do this.
    held.fill(false);
}

void TriggerInput::update() {
    World* world = this->world();
    // Returning here leaves held as it was. If the action is released while the trigger is
    // disabled, the release signal goes out at the first update after it is enabled again.
    if (!enabled || !world) {
        return;
    }
    bool down = false;
    size_t heldIndex = 0;
    if (world->levelInfo() && world->levelInfo()->mode() != GameMode::SinglePlayer) {
        // The record reader keeps player within 0 to 3; a value set otherwise counts as no input.
        if (player < 0 || player > 3) {
            return;
        }
        heldIndex = static_cast<size_t>(player);
        down = actionDown && actionDown(*world, player);
    } else {
        // In single player, or without level info, any of the four players' inputs counts, and the
        // shared state is kept in held[0].
        for (int32_t p = 0; p < 4 && !down; ++p) {
            down = actionDown && actionDown(*world, p);
        }
    }
    if (down) {
        // An action down for three updates and then up sends slots 0, 1, 1, 2. The old held value
        // picks the slot, so it must be updated after this choice.
        send(held[heldIndex] ? 1 : 0, 0);
        held[heldIndex] = true;
    } else {
        if (held[heldIndex]) {
            send(2, 0);
        }
        held[heldIndex] = false;
    }
}

int32_t TriggerInput::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    const int32_t result = Trigger::writeSignalRecord(buffer, saveMap);
    buffer.appendInt(player);
    return result;
}

int32_t TriggerInput::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                       const ReceiverMap& receivers) {
    if (Trigger::readSignalRecord(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    player = buffer.readInt();
    // The player number is used as an index into held, so a record outside 0 to 3 is refused
    // before the body is made.
    if (buffer.failed() || player < 0 || player > 3) {
        return 1;
    }
    createBody(position(), 0.0f);
    createEditorIcon();
    return 0;
}

TriggerInterval::TriggerInterval() : Trigger(3) {
    TriggerInterval::loadDefaults();
    definition = lookUpDefinition("triggers", definitionKey(3));
}

void TriggerInterval::loadDefaults() {
    // A period below one tick would make a record that no reader takes (and nothing to divide by).
    interval = std::max(defaultInt(93), 1);
    maxCount = defaultInt(96);
    limitFiring = defaultFlag(95);
    initialDelay = defaultInt(94);
    limitReached = false;
    count = 0;
    startTick = 0;
    savedEnabled = enabled;
}

// The running state is copied too, so the copy continues with the same count and fires on the same
// ticks as the original.
GameObject* TriggerInterval::clone() const {
    auto* copy = new TriggerInterval();
    copy->copyTriggerFrom(*this);
    copy->interval = interval;
    copy->limitFiring = limitFiring;
    copy->limitReached = limitReached;
    copy->maxCount = maxCount;
    copy->count = count;
    copy->savedEnabled = savedEnabled;
    copy->startTick = startTick;
    copy->initialDelay = initialDelay;
    finishClone(copy);
    return copy;
}

void TriggerInterval::resetAtRestart(bool checkpointRestart) {
    reset();
    if (!rearms(checkpointRestart)) {
        return;
    }
    count = 0;
    if (const World* world = this->world()) {
        // The schedule starts anew from the present clock, so the initial delay runs again after
        // the restart.
        startTick = signalClock(*world);
    }
    if (limitReached) {
        setEnabled(savedEnabled);
    }
    limitReached = false;
}

void TriggerInterval::update() {
    const World* world = this->world();
    if (!enabled || !world) {
        return;
    }
    // The sums are done in 64 bits, so a large start tick plus a large delay cannot overflow.
    const int64_t now = signalClock(*world);
    const int64_t first = static_cast<int64_t>(startTick) + initialDelay;
    // The reader refuses intervals below 1; one set otherwise counts as 1.
    const int64_t period = std::max(interval, 1);
    // With start 100, delay 30 and interval 20 it fires at 130, 150, 170 and so on; the first
    // firing comes right at the end of the delay. Firings due while the trigger is disabled are
    // not made up, and the rhythm does not shift.
    if (now < first || (now - first) % period != 0) {
        return;
    }
    ++count;
    // The firing that reaches the limit is still sent: with maxCount 3 the third signal goes out
    // and the trigger is then off. A maxCount of 0 or less therefore still lets one through.
    if (limitFiring && count >= maxCount) {
        setEnabled(false);
        limitReached = true;
    }
    send(0, 0);
}

int32_t TriggerInterval::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    const int32_t result = Trigger::writeSignalRecord(buffer, saveMap);
    buffer.appendInt(interval);
    buffer.appendByte(limitFiring ? 1 : 0);
    buffer.appendInt(maxCount);
    buffer.appendInt(initialDelay);
    return result;
}

int32_t TriggerInterval::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                          const ReceiverMap& receivers) {
    if (Trigger::readSignalRecord(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    Position position = this->position();
    if (version < 26) {
        position.x = CheckedRead::coordinate(buffer);
        position.y = CheckedRead::coordinate(buffer);
    }
    interval = CheckedRead::interval(buffer);
    limitFiring = buffer.readByte() != 0;
    maxCount = buffer.readInt();
    initialDelay = CheckedRead::interval(buffer);
    // An interval below 1 is refused here, before body and icon are made.
    if (buffer.failed() || interval < 1) {
        return 1;
    }
    createBody(position, 0.0f);
    createEditorIcon();
    return 0;
}

} // namespace q::SignalSystem
