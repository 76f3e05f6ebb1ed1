/*
 * Moves, turns and scales targets from values that may change between executions. The mover, when
 * relative, and the rotator in rotateMode 0 apply the difference from the value they last applied,
 * so both keep that value. start() records the targets' places, angles or scales; the mover and
 * the rotator refresh their records as they work, while the scaler keeps the start scale as a
 * fixed base. At a restart that undoes, the mover and rotator record the targets as they then
 * stand and forget the last value; otherwise they put the recorded state back.
 */
#include "game/logic/EventTransforms.h"

#include "game/logic/LogicDefaults.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "services/bytes/ByteBuffer.h"

#include <cmath>

namespace q::SignalSystem {

namespace {

// (x, y) turned by the angle.
void turn(float& x, float& y, float angle) {
    // A positive angle turns the x axis towards the y axis: (1, 0) turned by a quarter turn
    // becomes (0, 1). The new x is held aside because the new y still needs the old one.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float turnedX = x * c - y * s;
    y = x * s + y * c;
    x = turnedX;
}

} // namespace

// ---- Mover

EventMover::EventMover() : Event(6) {
    EventMover::loadDefaults();
}

void EventMover::loadDefaults() {
    Event::loadDefaults();
    offsetX = propertyDefaultValue(130);
    offsetY = propertyDefaultValue(131);
    axes = defaultInt(132);
    absolute = defaultFlag(213);
}

GameObject* EventMover::clone() const {
    auto* copy = new EventMover();
    copy->offsetX = offsetX;
    copy->offsetY = offsetY;
    // The copy takes the last offsets too, so its first execution applies the change since then
    // and not the whole offset again. The same holds for lastAngle in the rotator.
    copy->lastOffsetX = lastOffsetX;
    copy->lastOffsetY = lastOffsetY;
    copy->axes = axes;
    copy->absolute = absolute;
    return completeClone(copy);
}

void EventMover::start() {
    recordedPositions.clear();
    for (GameObject* target : targets) {
        recordedPositions.push_back(target->position());
    }
}

uint8_t EventMover::execute() {
    // An unchanged offset ends the run even for an absolute mover, so a target that something else
    // has moved is not pulled back until the offset changes. An offset of 0 on the first run does
    // nothing either.
    if (!enabled || (offsetX == lastOffsetX && offsetY == lastOffsetY)) {
        return 1;
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        GameObject* target = targets[i];
        // With a last offset of 10 and a new one of 15, a relative mover shifts by 5, and an
        // absolute one uses the full 15 from the placement.
        float dx = absolute ? offsetX : offsetX - lastOffsetX;
        float dy = absolute ? offsetY : offsetY - lastOffsetY;
        if (axes == 0) {
            // turnTo() has to come before cos() and sin(), which belong to the angle given last.
            // In relative mode only the new change is turned: 10 along x at angle 0, then 10 more
            // after the target has made a quarter turn, ends at (10, 10).
            m_targetTurn.turnTo(target->angle());
            const float turnedX = dx * m_targetTurn.cos() - dy * m_targetTurn.sin();
            dy = dx * m_targetTurn.sin() + dy * m_targetTurn.cos();
            dx = turnedX;
        }
        // The placement does not include earlier shifts by this event, so absolute offsets do not
        // add up from run to run.
        const Position base = absolute ? target->placementPosition() : target->position();
        target->setPosition(Position{base.x + dx, base.y + dy, base.z});
        // The place is read back from the target, so the record holds what the target really took.
        // Before start() there is no entry to refresh.
        if (i < recordedPositions.size()) {
            recordedPositions[i] = target->position();
        }
    }
    // The last offsets change after the loop, since an update inside it would leave the second
    // target with a difference of 0.
    lastOffsetX = offsetX;
    lastOffsetY = offsetY;
    return 1;
}

void EventMover::forgetObject(GameObject* object) {
    eraseEntryOf(object, recordedPositions, everyTarget);
    Event::forgetObject(object);
}

void EventMover::resetAtRestart(bool checkpointRestart) {
    reset();
    // The last offsets stay as they are here: the recorded places already contain them, and the
    // next execution adds just what has changed since.
    if (!undoesAtRestart(checkpointRestart)) {
        for (size_t i = 0; i < targets.size() && i < recordedPositions.size(); ++i) {
            targets[i]->setPosition(recordedPositions[i]);
        }
        return;
    }
    for (size_t i = 0; i < targets.size() && i < recordedPositions.size(); ++i) {
        recordedPositions[i] = targets[i]->position();
    }
    // With the last offsets at 0, an offset of 15 counts as new and is applied in full at the next
    // execution.
    lastOffsetX = lastOffsetY = 0.0f;
}

int32_t EventMover::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    const int32_t result = Event::writeSignalRecord(buffer, saveMap);
    buffer.appendFloat(offsetX);
    buffer.appendFloat(offsetY);
    buffer.appendByte(static_cast<uint8_t>(axes));
    buffer.appendByte(absolute ? 1 : 0);
    return result;
}

int32_t EventMover::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                     const ReceiverMap& receivers) {
    if (version < 25 || Event::readSignalRecord(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    if (version == 25) {
        readOldPlacement(buffer);
    }
    offsetX = CheckedRead::coordinate(buffer);
    offsetY = CheckedRead::coordinate(buffer);
    axes = buffer.readByte();
    absolute = buffer.readByte() != 0;
    return finishRead(buffer);
}

// ---- Rotator

EventRotator::EventRotator() : Event(7) {
    EventRotator::loadDefaults();
}

void EventRotator::loadDefaults() {
    Event::loadDefaults();
    angle = propertyDefaultValue(134);
    rotateMode = defaultInt(135);
    orbit = defaultFlag(137);
}

GameObject* EventRotator::clone() const {
    auto* copy = new EventRotator();
    copy->angle = angle;
    copy->lastAngle = lastAngle;
    copy->orbit = orbit;
    copy->rotateMode = rotateMode;
    return completeClone(copy);
}

void EventRotator::record() {
    // Both lists are emptied and filled together, so one index finds a target's place and angle.
    recordedPositions.clear();
    recordedAngles.clear();
    for (GameObject* target : targets) {
        recordedPositions.push_back(target->position());
        recordedAngles.push_back(target->angle());
    }
}

void EventRotator::start() {
    record();
}

uint8_t EventRotator::execute() {
    if (!enabled) {
        return 1;
    }
    // A relative turn by nothing (the angle unchanged since the last run) moves no target: they
    // are neither set again nor their bodies moved onto themselves, only their places recorded.
    const bool stands = rotateMode == 0 && angle == lastAngle;
    const Position centre = position();
    for (size_t i = 0; i < targets.size(); ++i) {
        GameObject* target = targets[i];
        const float a = target->angle();
        if (stands) {
            // Nothing to turn.
        } else if (orbit) {
            // For an angle of 1.5, a last angle of 1.0 and a target at 0.2, rotateMode 0 turns by
            // 0.5, 2 turns by 1.5, and any other mode turns by 1.3 so that the target ends at 1.5.
            // The place about the centre and the target's own angle turn by the same amount.
            const float turnBy = rotateMode == 0 ? angle - lastAngle : rotateMode == 2 ? angle : angle - a;
            const Position p = target->position();
            float rx = p.x - centre.x;
            float ry = p.y - centre.y;
            turn(rx, ry, turnBy);
            target->setPosition(Position{centre.x + rx, centre.y + ry, centre.z});
            target->setAngle(a + turnBy);
        } else {
            target->setAngle(rotateMode == 0 ? a + (angle - lastAngle) : rotateMode == 2 ? a + angle : angle);
        }
        if (i < recordedPositions.size() && i < recordedAngles.size()) {
            recordedPositions[i] = target->position();
            recordedAngles[i] = target->angle();
        }
    }
    // Stored after the loop for the same reason as the mover's offsets, and in every rotateMode.
    lastAngle = angle;
    return 1;
}

void EventRotator::forgetObject(GameObject* object) {
    eraseEntryOf(object, recordedPositions, everyTarget);
    eraseEntryOf(object, recordedAngles, everyTarget);
    Event::forgetObject(object);
}

void EventRotator::resetAtRestart(bool checkpointRestart) {
    reset();
    if (!undoesAtRestart(checkpointRestart)) {
        for (size_t i = 0; i < targets.size() && i < recordedPositions.size() && i < recordedAngles.size();
             ++i) {
            targets[i]->setPosition(recordedPositions[i]);
            targets[i]->setAngle(recordedAngles[i]);
        }
        return;
    }
    for (size_t i = 0; i < targets.size() && i < recordedPositions.size() && i < recordedAngles.size(); ++i) {
        recordedPositions[i] = targets[i]->position();
        recordedAngles[i] = targets[i]->angle();
    }
    // The whole angle counts as a change again, so rotateMode 0 turns the targets by all of it at
    // the next execution.
    lastAngle = 0.0f;
}

int32_t EventRotator::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    const int32_t result = Event::writeSignalRecord(buffer, saveMap);
    buffer.appendFloat(angle);
    buffer.appendByte(orbit ? 1 : 0);
    buffer.appendByte(static_cast<uint8_t>(rotateMode));
    buffer.appendByte(0);
    return result;
}

int32_t EventRotator::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                       const ReceiverMap& receivers) {
    if (version < 25 || Event::readSignalRecord(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    if (version == 25) {
        readOldPlacement(buffer);
    }
    angle = CheckedRead::value(buffer);
    orbit = buffer.readByte() != 0;
    rotateMode = buffer.readByte();
    // The reserved byte must be read although its value is dropped, so that finishRead() starts
    // right behind this record's fields.
    buffer.readByte();
    return finishRead(buffer);
}

// ---- Scaler

EventScaler::EventScaler() : Event(1) {
    EventScaler::loadDefaults();
}

void EventScaler::loadDefaults() {
    Event::loadDefaults();
    scale = propertyDefaultValue(26);
    scaleMode = defaultInt(28);
}

GameObject* EventScaler::clone() const {
    auto* copy = new EventScaler();
    copy->scale = scale;
    copy->scaleMode = scaleMode;
    return completeClone(copy);
}

void EventScaler::start() {
    recordedScales.clear();
    for (GameObject* target : targets) {
        recordedScales.push_back(target->scale());
    }
}

uint8_t EventScaler::execute() {
    if (!enabled) {
        return 1;
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        GameObject* target = targets[i];
        // The multiplying modes need a start scale and skip a target without one; scaleMode 1 does
        // not look at the record.
        if (scaleMode != 1 && i >= recordedScales.size()) {
            continue;
        }
        // A start scale of 2 and a scale of 1.5 give 3 at every execution, not 4.5 the second
        // time, because the base is the recorded scale and not the current one.
        float s = scaleMode == 1 ? scale : recordedScales[i] * scale;
        // The negated comparison also catches NaN, which becomes the minimum. The maximum is
        // tested second, so it wins if the two limits ever cross.
        if (!(s > target->minScale())) {
            s = target->minScale();
        }
        if (s > target->maxScale()) {
            s = target->maxScale();
        }
        target->setScale(s);
    }
    return 1;
}

void EventScaler::forgetObject(GameObject* object) {
    eraseEntryOf(object, recordedScales, everyTarget);
    Event::forgetObject(object);
}

void EventScaler::resetAtRestart(bool checkpointRestart) {
    reset();
    if (!undoesAtRestart(checkpointRestart)) {
        return;
    }
    for (size_t i = 0; i < targets.size() && i < recordedScales.size(); ++i) {
        // The recorded scales are still those from start(), since execute() does not refresh them.
        // A restart that does not undo leaves the current scales alone.
        targets[i]->setScale(recordedScales[i]);
    }
}

int32_t EventScaler::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    const int32_t result = Event::writeSignalRecord(buffer, saveMap);
    buffer.appendFloat(scale);
    buffer.appendByte(static_cast<uint8_t>(scaleMode));
    return result;
}

int32_t EventScaler::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                      const ReceiverMap& receivers) {
    if (version < 3 || Event::readSignalRecord(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    if (version <= 25) {
        readOldPlacement(buffer);
    }
    scale = CheckedRead::value(buffer);
    scaleMode = buffer.readByte();
    return finishRead(buffer);
}

} // namespace q::SignalSystem
