/*
 * Keeps a computed float in step with the object properties it drives. A change runs through
 * publishValue, which recomputes the value and, if it differs, signals output 0 where signals are
 * allowed, refreshes the label and pushes the number into the targets; a restart pushes without
 * signalling. The target list, the signal network and the connection lines describe the same
 * links, so linking and unlinking go through addTarget and the remove methods, which keep them in
 * step. Saved records store objects as table indexes, and loading rebuilds the links through
 * addTarget before it creates the body.
 */
#include "game/logic/ValueSource.h"

#include "game/logic/ConnectionLines.h"
#include "game/logic/ObjectReference.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/Trigger.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace q::SignalSystem {

namespace {

constexpr int32_t kHighestPropertyId = 414;

// Indexed by sourceKind, in the same order as the definition keys in the constructor; a new kind
// needs an entry in both lists and a wider range check in both places.
const char* const kKindNames[] = {"Curve",       "Random", "Variable", "Distance", "Operation",
                                  "Object info", "Angle",  "Delay",    "Function", "Toggle"};

// In plain editing a value source shows and pushes its value but sends no signal; in play, test
// play (editor mode 2) and publish validation play (4) it does.
bool sendsSignals(const World* world) {
    // Without a world, or in a world with no editor, signals go out; the editor mode is asked only
    // when there is an editor.
    return !world || !world->m_editor || WorldServices::editorPlays();
}

bool editorWorld(const World* world) {
    return world && world->m_editor;
}

} // namespace

SignalNetwork* networkOf(const World* world) {
    // The cast gives null when the world's logic is of another type, so callers must test the
    // result even when they have a world.
    return world && world->m_logic ? dynamic_cast<SignalNetwork*>(world->m_logic.get()) : nullptr;
}

int32_t runningTick(const World* world) {
    return world ? signalClock(*world) : 0;
}

// A kind outside 0 to 9 is accepted but gets no definition looked up here, and name() then falls
// back to a general label.
ValueSource::ValueSource(int32_t kind) : sourceKind(kind) {
    alwaysActive = true;
    static const char* const keys[] = {"curve",      "random", "variable", "distance", "operation",
                                       "objectInfo", "angle",  "delay",    "function", "toggle"};
    if (kind >= 0 && kind < 10) {
        definition = lookUpDefinition("valuesources", keys[kind]);
    }
}

ValueSource::~ValueSource() = default;

std::string ValueSource::name() const {
    return sourceKind >= 0 && sourceKind < 10 ? kKindNames[sourceKind] : "Value source";
}

// The icon and label exist only in an editor world. A second call keeps the existing sprite but
// sets the label back to 0.0 until the next refreshLabel.
void ValueSource::createBody(const Position& position, float angle) {
    createEditorBody(position, angle);
    if (editorWorld(world())) {
        if (m_body && !m_sprite) {
            createEditorIcon();
        }
        valueLabel = "0.0";
    }
}

void ValueSource::restartState(bool) {
    value = 0.0f;
}

// State is reset before the value is computed, so the result starts from the restarted state. The
// push happens even if the value is unchanged, because the targets may no longer hold it; no
// signal is sent from here.
void ValueSource::resetAtRestart(bool checkpointRestart) {
    reset();
    restartState(checkpointRestart);
    computeValue();
    pushToTargets();
    refreshLabel();
}

void ValueSource::refreshLabel() {
    if (valueLabel && editorWorld(world())) {
        // The largest float prints as 39 digits, so with sign, point and one decimal it takes 42
        // characters and fits.
        char text[64];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
        *valueLabel = text;
    }
}

void ValueSource::publishValue() {
    // Property links that close a cycle are refused, and a signal fed back to its source goes one
    // hop deeper each time round (the publish carries the depth of the signal that caused it), so
    // both end (and a loop whose signals multiply ends at the bound on a tick's signal work); the
    // bound on nested publishes (beyond what the deepest signal chain makes) keeps
    // a damaged network from recursing without end all the same. A publish inside another of the
    // same source still brings value and state together.
    if (s_publishNesting > 2 * MaxSignalDepth) {
        return;
    }
    const float old = value;
    computeValue();
    // The comparison is exact, with no tolerance: any change at all publishes, and an equal result
    // leaves targets and label alone.
    if (value == old) {
        return;
    }
    ++s_publishNesting;
    if (sendsSignals(world())) {
        // Outside a delivery the depth is clamped to -1, so the signal starts at depth 0; while a
        // signal of depth 3 is being delivered, this one goes out at 4.
        send(0, std::max(deliveryDepth(), -1) + 1);
    }
    refreshLabel();
    pushToTargets();
    --s_publishNesting;
}

int32_t ValueSource::pushToTargets() {
    // By index: a handler runs code downstream, which must not leave a dangling iterator here.
    for (size_t i = 0; i < targets.size(); ++i) {
        GameObject* object = targets[i].object;
        if (object && std::find(pushMembers.begin(), pushMembers.end(), object) == pushMembers.end()) {
            pushMembers.push_back(object);
        }
        // Both conditions are tested again for each property, because applying a value can shrink
        // or shift the list; the loop stops as soon as slot i belongs to another object.
        for (size_t p = 0;
             i < targets.size() && targets[i].object == object && p < targets[i].properties.size(); ++p) {
            applyPropertyValue(pushMembers, targets[i].properties[p], value);
        }
        // The list never holds an object twice (it is added only when absent): the one just added
        // is nearly always still the last.
        if (!pushMembers.empty() && pushMembers.back() == object) {
            pushMembers.pop_back();
        } else {
            std::erase(pushMembers, object);
        }
    }
    // Counts target objects, not properties: one object with three linked properties gives 1.
    return static_cast<int32_t>(targets.size());
}

// The pointer goes into the vector, so it is good only until a target is added or removed.
ValueSourceTarget* ValueSource::findTarget(const GameObject* object) {
    auto it = std::find_if(targets.begin(), targets.end(),
                           [object](const ValueSourceTarget& target) { return target.object == object; });
    return it == targets.end() ? nullptr : &*it;
}

bool ValueSource::hasTarget(const GameObject* object, int32_t propertyId) const {
    for (const ValueSourceTarget& target : targets) {
        if (target.object == object) {
            // The first match settles the answer, since addTarget keeps one record per object.
            return std::find(target.properties.begin(), target.properties.end(), propertyId) !=
                   target.properties.end();
        }
    }
    return false;
}

// Returns 1 only when the network refuses the link; a null object is ignored and gives 0. The
// record and the line are made first and taken back on refusal, so a refused link leaves neither
// behind.
int32_t ValueSource::addTarget(GameObject* object, int32_t propertyId, bool pushNow, bool makeLine) {
    if (!object) {
        return 0;
    }
    ValueSourceTarget* record = findTarget(object);
    if (!record) {
        targets.push_back({object, {}});
        record = &targets.back();
    }
    record->properties.push_back(propertyId);
    if (makeLine) {
        ConnectionLines::createForProperty(object, this, propertyId);
    }
    SignalNetwork* network = networkOf(world());
    if (network && !network->connectValueSource(this, object, propertyId)) {
        removeTarget(object, propertyId, makeLine);
        return 1;
    }
    if (pushNow) {
        pushToTargets();
    }
    return 0;
}

// Links are made without pushing and the value goes out once at the end, to the whole target list.
// A refused property is skipped without stopping the others.
void ValueSource::addTargets(GameObject* object, const std::vector<int32_t>& propertyIds) {
    for (int32_t propertyId : propertyIds) {
        addTarget(object, propertyId, false, true);
    }
    pushToTargets();
}

void ValueSource::removeTarget(GameObject* object, int32_t propertyId, bool removeLine) {
    auto it = std::find_if(targets.begin(), targets.end(),
                           [object](const ValueSourceTarget& target) { return target.object == object; });
    if (it != targets.end()) {
        auto id = std::find(it->properties.begin(), it->properties.end(), propertyId);
        if (id != it->properties.end()) {
            it->properties.erase(id);
            // A record without properties is dropped, so an object stays in the list only while
            // something of it is driven.
            if (it->properties.empty()) {
                targets.erase(it);
            }
        }
    }
    // The network and the line are told even if no record was found.
    if (SignalNetwork* network = networkOf(world())) {
        network->disconnectValueSource(this, object, propertyId);
    }
    if (removeLine) {
        ConnectionLines::removeLine(this, object, propertyId);
    }
}

bool ValueSource::removeTargetObject(GameObject* object) {
    auto it = std::find_if(targets.begin(), targets.end(),
                           [object](const ValueSourceTarget& target) { return target.object == object; });
    if (it == targets.end()) {
        return false;
    }
    // The ids are moved out first because erasing the record invalidates the iterator, and the
    // record is gone before the network and the lines are updated.
    const std::vector<int32_t> properties = std::move(it->properties);
    targets.erase(it);
    SignalNetwork* network = networkOf(world());
    for (int32_t propertyId : properties) {
        if (network) {
            network->disconnectValueSource(this, object, propertyId);
        }
        ConnectionLines::removeLine(this, object, propertyId);
    }
    return true;
}

void ValueSource::removeAllTargets() {
    // Each pass erases the front record, so the loop ends.
    while (!targets.empty()) {
        removeTargetObject(targets.front().object);
    }
}

// Drops the object in both directions: as a target, and as something this source itself refers to.
void ValueSource::forgetObject(GameObject* object) {
    removeTargetObject(object);
    replaceLink(object, nullptr);
}

// Called on the copy. Where the original drives duplicated[i], the copy takes over duplicates[i]
// with the same properties and the original lets go of it. Links to the source objects are swapped
// for every pair, target or not. Extra entries in the longer list are ignored.
void ValueSource::relinkFrom(ValueSource& original, const std::vector<GameObject*>& duplicated,
                             const std::vector<GameObject*>& duplicates) {
    const size_t n = std::min(duplicated.size(), duplicates.size());
    for (size_t i = 0; i < n; ++i) {
        const ValueSourceTarget* record = original.findTarget(duplicated[i]);
        if (record) {
            // Copied because removing a target from the original can shift the records this
            // pointer refers to.
            const std::vector<int32_t> properties = record->properties;
            original.removeTargetObject(duplicates[i]);
            addTargets(duplicates[i], properties);
        }
        replaceLink(duplicated[i], duplicates[i]);
    }
}

void ValueSource::copyBaseInto(ValueSource& copy) const {
    copy.copyFrom(*this);
    copy.value = value;
    copy.copyConnections(*this);
    copy.createBody(placementPosition(), placementAngle());
}

void ValueSource::readOldPosition(ByteBuffer& buffer) {
    const float x = CheckedRead::coordinate(buffer);
    const float y = CheckedRead::coordinate(buffer);
    setPlacement(Position{x, y, 0.0f}, 0.0f);
}

int32_t ValueSource::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    const int32_t result = writeConnections(buffer, saveMap);
    int16_t written = 0;
    for (const ValueSourceTarget& target : targets) {
        // The count precedes the records, so targets outside the save map must be left out here
        // exactly as in the loop below: with three targets of which one is not saved, 2 is written
        // and two records follow.
        written += saveMap.count(target.object) ? 1 : 0;
    }
    buffer.appendShort(written);
    for (const ValueSourceTarget& target : targets) {
        auto index = saveMap.find(target.object);
        if (index == saveMap.end()) {
            continue;
        }
        buffer.appendShort(static_cast<int16_t>(index->second));
        buffer.appendShort(static_cast<int16_t>(target.properties.size()));
        for (int32_t propertyId : target.properties) {
            buffer.appendShort(static_cast<int16_t>(propertyId));
        }
    }
    // A failure from writing the connections is reported only after the targets are written, and
    // the kind's own fields are then left out.
    if (result != 0) {
        return result;
    }
    return writeKindFields(buffer, saveMap);
}

int32_t ValueSource::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                      const ReceiverMap& receivers) {
    if (version < 0) {
        return 1;
    }
    if (version >= 2 && readConnections(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    if (version <= 36) {
        alwaysActive = true;
    }
    // Shorts are read as unsigned, so an index of 40000, stored as a negative short, comes back as
    // 40000.
    const auto count = static_cast<uint16_t>(buffer.readShort());
    for (uint16_t t = 0; t < count && !buffer.failed(); ++t) {
        const ObjectReference target = lookUpObject(objects, static_cast<uint16_t>(buffer.readShort()));
        const auto propertyCount = static_cast<uint16_t>(buffer.readShort());
        if (buffer.failed() || target.damaged) {
            return 1;
        }
        for (uint16_t p = 0; p < propertyCount; ++p) {
            // A negative id turns into 32768 or more and so fails the range check too.
            const auto propertyId = static_cast<uint16_t>(buffer.readShort());
            // Ids above the last editable property name no handler: the level is damaged.
            if (buffer.failed() || propertyId > kHighestPropertyId) {
                return 1;
            }
            // The result is not checked: a link the network refuses is dropped and loading goes
            // on. A null target adds nothing, but its ids are still read, which keeps the buffer
            // in place for the next record.
            addTarget(target.object, propertyId, false, true);
        }
    }
    if (buffer.failed()) {
        return 1;
    }
    if (readKindFields(version, buffer, objects) != 0 || buffer.failed()) {
        return 1;
    }
    // Comes last, so that a position read along with the kind's fields is already in place.
    createBody(placementPosition(), 0.0f);
    return 0;
}

// From 0 up the reference is a table index, and one past the end is the only case flagged true.
// From -2 to -5 it names players 0 to 3, so -4 gives player 2; -1 and anything below -5 mean no
// object.
ResolvedReference resolveReference(const World* world, const ObjectTable& objects, int32_t reference) {
    if (reference >= 0) {
        if (static_cast<size_t>(reference) >= objects.size()) {
            return {nullptr, true};
        }
        return {objects[static_cast<size_t>(reference)], false};
    }
    if (reference < -5) {
        return {};
    }
    const int32_t player = -2 - reference;
    if (player < 0 || !world) {
        return {};
    }
    // Matched by the player's index, not by place in the list; a player without avatars resolves
    // to nothing, without the flag.
    for (const Player& entry : world->m_players) {
        if (entry.index == player && !entry.avatars.empty()) {
            return {entry.avatars.front(), false};
        }
    }
    return {};
}

// The reverse of resolveReference. The save map is asked first, so an avatar found there is stored
// by its index; otherwise player 2's avatar becomes -4. Null and anything that cannot be named
// become -1.
int16_t referenceOf(const SaveMap& saveMap, const GameObject* object) {
    if (!object) {
        return -1;
    }
    if (auto index = saveMap.find(object); index != saveMap.end()) {
        return static_cast<int16_t>(index->second);
    }
    const World* world = object->world();
    if (world && object->typeId() == ObjectType::Avatar) {
        const int32_t slot = world->playerSlotOf(object);
        if (slot >= 0 && static_cast<size_t>(slot) < world->m_players.size()) {
            // The slot is only a place in the list; the index stored there is what the reader
            // matches against.
            const int32_t player = world->m_players[static_cast<size_t>(slot)].index;
            if (player >= 0 && player <= 3) {
                return static_cast<int16_t>(-2 - player);
            }
        }
    }
    return -1;
}

} // namespace q::SignalSystem
