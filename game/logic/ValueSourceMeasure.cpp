/*
 * Works out a number from the placement and motion of linked objects and leaves it in `value`, in
 * world units, degrees or points. The three sources share one pattern: links change through
 * moveLink, so the pointer and its editor line stay in step, and clone, readKindFields and
 * replaceLink go through the same setters. computeValue reads the objects afresh at each call and
 * keeps no earlier measurement besides `value`. The write and read methods must agree on field
 * order, since the records carry no field names.
 */
#include "game/logic/ValueSourceMeasure.h"

#include "game/logic/ConnectionLines.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/World.h"
#include "services/bytes/ByteBuffer.h"

#include <box2d/box2d.h>

#include <cmath>
#include <utility>

namespace q::SignalSystem {

namespace {

constexpr float kMeasurePi = 3.14159265358979323846f;

// Moves one link, with its editor line under the property.
void moveLink(GameObject* owner, GameObject*& link, GameObject* object, int32_t propertyId) {
    // The old line has to go while `link` still names its target; after the assignment below, its
    // other end would be lost. `link` refers to the owner's own member, so assigning it changes
    // the owner directly.
    if (link) {
        ConnectionLines::removeLine(owner, link, propertyId);
    }
    link = object;
    // A null object clears the link: the old line is gone and no new one is drawn.
    if (object) {
        ConnectionLines::createForProperty(owner, object, propertyId);
    }
}

// The world's camera: its screen wall; the origin without one.
Position cameraPosition(const World* world) {
    return world && world->m_screenWall ? world->m_screenWall->position() : Position{};
}

// The mean position of every avatar of every active player; the origin without any.
Position avatarCentre(const World* world) {
    // The mean is taken over avatars, not players: one player with avatars at x 0 and 2 and
    // another with one at x 10 give 12 / 3 = 4, so a player with more avatars weighs more.
    Position sum{};
    int32_t count = 0;
    if (world) {
        for (const Player* player : world->m_activePlayers) {
            for (const GameObject* avatar : player->avatars) {
                const Position p = avatar->position();
                sum.x += p.x;
                sum.y += p.y;
                sum.z += p.z;
                ++count;
            }
        }
    }
    // Guards the division; without avatars the zero sum is returned as the origin.
    if (count > 0) {
        sum.x /= static_cast<float>(count);
        sum.y /= static_cast<float>(count);
        sum.z /= static_cast<float>(count);
    }
    return sum;
}

// A reference read from a record; false for a damaged one.
bool readLink(const World* world, ByteBuffer& buffer, const ObjectTable& objects, GameObject*& object) {
    const ResolvedReference reference = resolveReference(world, objects, buffer.readShort());
    object = reference.object;
    // `object` is assigned even when this returns false, so callers must test the result before
    // they use it.
    return !buffer.failed() && !reference.damaged;
}

} // namespace

ValueSourceDistance::ValueSourceDistance() : ValueSource(3) {
    loadDefaults();
}

void ValueSourceDistance::loadDefaults() {
    axis = defaultInt(142);
    distanceMode = defaultInt(143);
    isSigned = defaultFlag(139);
}

GameObject* ValueSourceDistance::clone() const {
    auto* copy = new ValueSourceDistance();
    copy->axis = axis;
    copy->distanceMode = distanceMode;
    copy->isSigned = isSigned;
    // The links go through setLink rather than plain assignment so that the copy gets editor lines
    // of its own.
    copy->setLink(0, objectA);
    copy->setLink(1, objectB);
    copyBaseInto(*copy);
    return copy;
}

void ValueSourceDistance::setLink(int32_t end, GameObject* object) {
    moveLink(this, end == 0 ? objectA : objectB, object, end == 0 ? 140 : 141);
}

// The two ends are tested separately because both may point at the same object, and then both must
// move. An empty link never matches, even when `from` is null.
void ValueSourceDistance::replaceLink(GameObject* from, GameObject* to) {
    if (objectA && objectA == from) {
        setLink(0, to);
    }
    if (objectB && objectB == from) {
        setLink(1, to);
    }
}

void ValueSourceDistance::computeValue() {
    if (!enabled) {
        return;
    }
    Position p;
    Position r;
    // Each mode picks a point `p` and a reference point `r`; the result is `p` minus `r`, so their
    // order decides the sign.
    switch (distanceMode) {
    case 0:
        p = position();
        r = cameraPosition(world());
        break;
    case 1:
        if (!objectA) {
            value = 0.0f;
            return;
        }
        p = objectA->position();
        r = position();
        break;
    case 3:
        p = avatarCentre(world());
        r = position();
        break;
    case 4:
        if (!objectA) {
            value = 0.0f;
            return;
        }
        p = avatarCentre(world());
        r = objectA->position();
        break;
    // With A at x 2 and B at x 5, axis 0 gives 5 - 2 = 3; with B at x -1 it gives -3 when signed
    // and 3 otherwise.
    default:
        if (!objectA || !objectB) {
            value = 0.0f;
            return;
        }
        p = objectB->position();
        r = objectA->position();
        break;
    }
    if (axis == 0 || axis == 1) {
        const float d = axis == 0 ? p.x - r.x : p.y - r.y;
        value = isSigned ? d : std::fabs(d);
    } else if (axis == 2) {
        // The straight line includes z and is never negative, so `isSigned` has no effect here.
        const float dx = p.x - r.x;
        const float dy = p.y - r.y;
        const float dz = p.z - r.z;
        value = std::sqrt(dx * dx + dy * dy + dz * dz);
    } else {
        value = 0.0f;
    }
}

int32_t ValueSourceDistance::writeKindFields(ByteBuffer& buffer, const SaveMap& saveMap) const {
    buffer.appendByte(static_cast<uint8_t>(axis));
    buffer.appendByte(static_cast<uint8_t>(distanceMode));
    buffer.appendByte(isSigned ? 1 : 0);
    buffer.appendShort(referenceOf(saveMap, objectA));
    buffer.appendShort(referenceOf(saveMap, objectB));
    return 0;
}

int32_t ValueSourceDistance::readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable& objects) {
    // The old position comes before the kind's own fields and must be consumed first, or each
    // later read would be shifted.
    if (version < 26) {
        readOldPosition(buffer);
    }
    axis = buffer.readByte();
    distanceMode = buffer.readByte();
    isSigned = buffer.readByte() != 0;
    // Both links are gathered in locals and set only after both were read, so a refused record
    // leaves the existing links and their lines as they were.
    GameObject* links[2] = {nullptr, nullptr};
    for (GameObject*& link : links) {
        if (version >= 29) {
            if (!readLink(world(), buffer, objects, link)) {
                return 1;
            }
        } else if (buffer.readByte() != 0) {
            const int16_t index = buffer.readShort();
            // These layouts name no avatars: any negative index is no object.
            if (buffer.failed() || (index >= 0 && static_cast<size_t>(index) >= objects.size())) {
                // With four objects in the table, index 3 is the last one accepted and index 4
                // refuses the record.
                return 1;
            }
            link = index >= 0 ? objects[static_cast<size_t>(index)] : nullptr;
        }
    }
    setLink(0, links[0]);
    setLink(1, links[1]);
    return 0;
}

ValueSourceAngle::ValueSourceAngle() : ValueSource(6) {
    loadDefaults();
}

void ValueSourceAngle::loadDefaults() {
    angleMode = defaultInt(338);
    absolute = defaultFlag(350);
    // Held in radians, unlike the result; computeValue converts it.
    offset = propertyDefaultValue(351);
}

GameObject* ValueSourceAngle::clone() const {
    auto* copy = new ValueSourceAngle();
    copy->angleMode = angleMode;
    copy->absolute = absolute;
    copy->offset = offset;
    copy->setLink(0, objectA);
    copy->setLink(1, objectB);
    copyBaseInto(*copy);
    return copy;
}

void ValueSourceAngle::setLink(int32_t end, GameObject* object) {
    moveLink(this, end == 0 ? objectA : objectB, object, end == 0 ? 339 : 340);
}

void ValueSourceAngle::replaceLink(GameObject* from, GameObject* to) {
    if (objectA && objectA == from) {
        setLink(0, to);
    }
    if (objectB && objectB == from) {
        setLink(1, to);
    }
}

void ValueSourceAngle::computeValue() {
    // Returns before touching `value`, so the last angle stays while either link is empty.
    if (!enabled || !objectA || !objectB) {
        return;
    }
    float d = 0.0f;
    if (angleMode == 1) {
        // The difference is not wrapped: if B has turned two full rounds further than A, the
        // result is 720, not 0.
        d = (objectB->angle() - objectA->angle()) * 180.0f / kMeasurePi;
    } else if (angleMode == 0) {
        const Position a = objectA->position();
        const Position b = objectB->position();
        float vx = b.x - a.x;
        float vy = b.y - a.y;
        const float vz = b.z - a.z;
        // z enters only the length. Dividing x and y by the same positive length leaves the
        // direction unchanged, so the angle is the one seen in the x-y plane.
        const float length2 = vx * vx + vy * vy + vz * vz;
        // Avoids dividing by a zero or tiny length. For coinciding points atan2(0, 0) then gives
        // 0.
        if (length2 >= 0.000001f) {
            const float length = std::sqrt(length2);
            vx /= length;
            vy /= length;
        }
        float m = std::atan2(vy, vx);
        if (!absolute) {
            m -= objectA->angle();
            // One turn is added or removed, which is enough to land within half a turn either way
            // as long as A's rotation is itself within one full turn. A direction of 3 with A at
            // -1 gives 4, which becomes about -2.28 and finally about 130.8 degrees.
            if (m > kMeasurePi) {
                m -= 2.0f * kMeasurePi;
            } else if (m < -kMeasurePi) {
                m += 2.0f * kMeasurePi;
            }
        }
        // The minus sign makes clockwise positive: with A unrotated and B straight above it, `m`
        // is a quarter turn and `d` is -90.
        d = -m * 180.0f / kMeasurePi;
    }
    // An angleMode other than 0 or 1 leaves `d` at 0, so the value is the offset alone; an offset
    // of half pi contributes 90 degrees.
    value = offset * 180.0f / kMeasurePi + d;
}

int32_t ValueSourceAngle::writeKindFields(ByteBuffer& buffer, const SaveMap& saveMap) const {
    buffer.appendByte(static_cast<uint8_t>(angleMode));
    buffer.appendByte(absolute ? 1 : 0);
    buffer.appendFloat(offset);
    buffer.appendShort(referenceOf(saveMap, objectA));
    buffer.appendShort(referenceOf(saveMap, objectB));
    return 0;
}

int32_t ValueSourceAngle::readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable& objects) {
    if (version < 29) {
        return 1;
    }
    angleMode = buffer.readByte();
    absolute = buffer.readByte() != 0;
    offset = CheckedRead::value(buffer);
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    // The second reference is read only if the first was good; either failure refuses the record
    // before a link is changed.
    if (!readLink(world(), buffer, objects, a) || !readLink(world(), buffer, objects, b)) {
        return 1;
    }
    setLink(0, a);
    setLink(1, b);
    return 0;
}

ValueSourceObjectInfo::ValueSourceObjectInfo() : ValueSource(5) {
    loadDefaults();
}

void ValueSourceObjectInfo::loadDefaults() {
    infoKind = defaultInt(336);
}

GameObject* ValueSourceObjectInfo::clone() const {
    auto* copy = new ValueSourceObjectInfo();
    copy->infoKind = infoKind;
    copy->setInfoObject(infoObject);
    copyBaseInto(*copy);
    return copy;
}

void ValueSourceObjectInfo::setInfoObject(GameObject* object) {
    moveLink(this, infoObject, object, 337);
}

// Passing null as `to` empties the link, after which computeValue keeps its last value.
void ValueSourceObjectInfo::replaceLink(GameObject* from, GameObject* to) {
    if (infoObject && infoObject == from) {
        setInfoObject(to);
    }
}

void ValueSourceObjectInfo::computeValue() {
    if (!enabled || !infoObject) {
        return;
    }
    const GameObject& object = *infoObject;
    // An object may have no body; both speeds are then 0, while position, angle and scale are
    // still available from the object itself.
    const b2Body* body = object.body();
    switch (infoKind) {
    case 0:
        value = body ? body->GetLinearVelocity().Length() : 0.0f;
        break;
    case 1:
        // The direction of spin is dropped: -2 and 2 both give 2.
        value = body ? std::fabs(body->GetAngularVelocity()) : 0.0f;
        break;
    case 2:
        value = object.position().x;
        break;
    case 3:
        value = object.position().y;
        break;
    case 4:
        value = object.angle() * 180.0f / kMeasurePi;
        break;
    case 5:
        // The size hook is asked only for avatars and only once installed; a call on an empty
        // std::function would throw.
        value = object.typeId() == ObjectType::Avatar && avatarSize ? avatarSize(object) : object.scale();
        break;
    case 6:
    case 7: {
        const Position p = object.position();
        // The hook works in points, so the position is scaled from metres before the call. Both
        // coordinates are converted together because the layer's transform may mix them, and one
        // is picked afterwards.
        std::pair<float, float> point{p.x * pointsPerMetre, p.y * pointsPerMetre};
        if (layerToWorld) {
            point = layerToWorld(object, point.first, point.second);
        }
        value = infoKind == 6 ? point.first : point.second;
        break;
    }
    default:
        value = 0.0f;
        break;
    }
}

int32_t ValueSourceObjectInfo::writeKindFields(ByteBuffer& buffer, const SaveMap& saveMap) const {
    buffer.appendByte(static_cast<uint8_t>(infoKind));
    buffer.appendShort(referenceOf(saveMap, infoObject));
    return 0;
}

int32_t ValueSourceObjectInfo::readKindFields(int32_t version, ByteBuffer& buffer,
                                              const ObjectTable& objects) {
    if (version < 29) {
        return 1;
    }
    // Any byte is accepted as the kind; one that computeValue does not list yields 0.
    infoKind = buffer.readByte();
    GameObject* object = nullptr;
    if (!readLink(world(), buffer, objects, object)) {
        return 1;
    }
    setInfoObject(object);
    return 0;
}

} // namespace q::SignalSystem
