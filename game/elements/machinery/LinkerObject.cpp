/*
 * Keeps one object at a stored offset and angle from another. captureOffsets fills the offset
 * fields from where the two ends stand, and place turns them by the first end's rotation;
 * applyLink, applyLinkToNodes and reset differ in the accessors and flags they hand to it. A
 * change of end goes through setLinkedObject, which swaps the connection line and, outside a level
 * load, renews the avatar links and captures the offsets. During a load those last two steps are
 * skipped, so captureLinkerOffsets has to run once the objects are in place.
 */
#include "game/elements/machinery/LinkerObject.h"

#include "game/elements/machinery/KeyframeCamera.h"
#include "game/logic/ConnectionLines.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

#include <cmath>

namespace q {

namespace {

constexpr int32_t kActiveProperty = 400;
// The end index is added to this, so end 0 uses property 401 and end 1 property 402.
constexpr int32_t kFirstEndProperty = 401;
constexpr int32_t kKeepWorldOffsetProperty = 408;

bool levelBeingRead(const World* world) {
    return world && world->m_level && world->m_level->loading;
}

// The record's reference of an object: its save index, -2 - slot for a player's avatar, else -1.
int16_t referenceOf(const World* world, const GameObject* object, const SaveMap& saveMap) {
    if (!object) {
        return -1;
    }
    // The save map is asked first, so an avatar that has an index of its own is written by that
    // index and not by its slot.
    if (auto it = saveMap.find(object); it != saveMap.end()) {
        return static_cast<int16_t>(it->second);
    }
    const int32_t slot = world && isPlayerAvatar(object) ? world->playerSlotOf(object) : -1;
    // Slot 0 becomes -2 and slot 3 becomes -5, which leaves -1 free for no object.
    return static_cast<int16_t>(slot >= 0 ? -2 - slot : -1);
}

// The object a reference names; false for a damaged reference.
bool resolve(const World* world, int32_t reference, const ObjectTable& objects, GameObject*& object) {
    object = nullptr;
    if (reference >= 0) {
        if (static_cast<size_t>(reference) >= objects.size()) {
            return false;
        }
        // A null entry in the table counts as a valid reference to nothing, so the end is simply
        // left empty.
        object = objects[static_cast<size_t>(reference)];
        return true;
    }
    if (reference <= -2 && reference >= -5 && world) {
        // Undoes the slot encoding: -4 gives position 2. If that player is missing or has no
        // avatar, object stays null and the function still returns true, so the record is
        // accepted.
        const auto position = static_cast<size_t>(-reference - 2);
        if (position < world->m_activePlayers.size() && !world->m_activePlayers[position]->avatars.empty()) {
            object = world->m_activePlayers[position]->avatars.front();
        }
    }
    return true;
}

} // namespace

// Sets up the settings only. Body and icon come from build, which the other constructor, clone and
// readRecord call once the placement is known.
LinkerObject::LinkerObject(World* world) : MarkerObject(world) {
    m_definition = firstChildElement(firstChildElement(rootElement(&toolsDocument), "general"), "linker");
    active = propertyDefaultValue(kActiveProperty) != 0.0f;
    keepWorldOffset = propertyDefaultValue(kKeepWorldOffsetProperty) != 0.0f;
    m_zOrder = 301;
}

LinkerObject::LinkerObject(World* world, const Position& position) : LinkerObject(world) {
    m_placementPosition = position;
    build(position, 0.0f);
}

void LinkerObject::build(const Position& position, float angle) {
    createBody(position, angle);
    createIcon(xmlTextAttributeOr(m_definition, "gfx", ""));
    storePlacementFromBody();
}

GameObject* LinkerObject::clone() const {
    auto* copy = new LinkerObject(world());
    copy->copyFrom(*this);
    copy->active = active;
    copy->keepWorldOffset = keepWorldOffset;
    // The offsets are not copied here. Outside a level load the second of these two calls finds
    // both ends filled and captures them afresh from where the objects stand now.
    copy->setLinkedObject(0, m_firstObject);
    copy->setLinkedObject(1, m_secondObject);
    copy->build(m_placementPosition, m_placementAngle);
    return copy;
}

std::string LinkerObject::markerShape() const {
    return xmlTextAttributeOr(m_definition, "collision", "");
}

void LinkerObject::setVisible(bool visible) {
    m_shown = visible;
    setMarkerVisible(*this, visible);
}

bool LinkerObject::isVisible() const {
    return m_shown;
}

GameObject* LinkerObject::avatarEnd() const {
    if (isPlayerAvatar(m_firstObject)) {
        return m_firstObject;
    }
    return isPlayerAvatar(m_secondObject) ? m_secondObject : nullptr;
}

// Works out what to unlink from the two end pointers, so it has to run while they still hold the
// old objects.
void LinkerObject::unregisterAvatarLinks() {
    World* world = this->world();
    GameObject* avatar = avatarEnd();
    if (!world || !avatar) {
        return;
    }
    world->m_links->unlink(this, avatar);
    for (GameObject* end : {m_firstObject, m_secondObject}) {
        if (!end) {
            continue;
        }
        // Another linker between the same two objects keeps their link.
        bool shared = false;
        for (const GameObject* other : world->m_linkers.all) {
            const auto* linker = dynamic_cast<const LinkerObject*>(other);
            if (linker && linker != this && linker->m_firstObject == m_firstObject &&
                linker->m_secondObject == m_secondObject) {
                shared = true;
                break;
            }
        }
        if (!shared) {
            world->m_links->unlink(end, avatar);
        }
    }
}

void LinkerObject::registerAvatarLinks() {
    World* world = this->world();
    GameObject* avatar = avatarEnd();
    if (!world || !avatar) {
        return;
    }
    world->m_links->link(this, avatar);
    for (GameObject* end : {m_firstObject, m_secondObject}) {
        // The other end is tied to the avatar as well. With avatars at both ends, avatarEnd
        // returned the first, so the second is linked to it.
        if (end && end != avatar) {
            world->m_links->link(end, avatar);
            break;
        }
    }
}

void LinkerObject::setLinkedObject(int32_t end, GameObject* object) {
    if (end != 0 && end != 1) {
        return;
    }
    const bool reading = levelBeingRead(world());
    // This must come before the slot is overwritten below; afterwards the old pair could no longer
    // be found.
    if (!reading) {
        unregisterAvatarLinks();
    }
    const World* world = this->world();
    // Recorded during a load too, so that an avatar end read from a level can later be tied again.
    // Any other object, or null, gives -1.
    m_avatarSlot[end] = world && isPlayerAvatar(object) ? world->playerSlotOf(object) : -1;
    GameObject*& slot = end == 0 ? m_firstObject : m_secondObject;
    if (slot) {
        SignalSystem::ConnectionLines::removeLine(this, slot, kFirstEndProperty + end);
    }
    slot = object;
    if (object) {
        SignalSystem::ConnectionLines::createForProperty(this, object, kFirstEndProperty + end);
    }
    if (!reading) {
        registerAvatarLinks();
        // Linked where the two stand: the second object stays in place until the offsets are
        // taken again (after a load or a mode change), rather than jumping onto the first.
        captureOffsets();
    }
}

void LinkerObject::endObjectLeft(int32_t end) {
    if (end != 0 && end != 1) {
        return;
    }
    // Emptying the end sets its slot to -1, so the value is saved first and put back afterwards.
    // Without it retieAvatarEnds would pass over this end.
    const int32_t slot = m_avatarSlot[end];
    setLinkedObject(end, nullptr);
    m_avatarSlot[end] = slot;
}

void LinkerObject::retieAvatarEnds() {
    const World* world = this->world();
    for (int32_t end : {0, 1}) {
        const int32_t slot = m_avatarSlot[end];
        // An end that never held an avatar, or that already holds an object, is left alone, so
        // repeated calls do not disturb filled ends.
        if (!world || slot < 0 || linkedObject(end)) {
            continue;
        }
        const auto position = static_cast<size_t>(slot);
        if (position < world->m_players.size() && !world->m_players[position].avatars.empty()) {
            setLinkedObject(end, world->m_players[position].avatars.front());
        }
    }
}

void LinkerObject::captureOffsets() {
    if (!m_firstObject || !m_secondObject) {
        return;
    }
    // With an end missing the old offsets stay. A first object at (2, 1) and a second at (5, 1)
    // give an offset of (3, 0), measured along the world's axes.
    angleOffset = m_secondObject->angle() - m_firstObject->angle();
    const Position first = m_firstObject->position();
    const Position second = m_secondObject->position();
    offsetX = second.x - first.x;
    offsetY = second.y - first.y;
    offsetZ = second.z - first.z;
}

// The accessors decide whether bodies or display nodes are read and moved, so the arithmetic
// exists once. Both ends must be set, which the callers check.
template <typename Read, typename Place>
void LinkerObject::place(bool turn, bool setAngle, Read read, Place placeAt) {
    Position leader;
    float a = 0.0f;
    read(*m_firstObject, leader, a);
    // The first object's rotation since its placement.
    const float d = a - m_firstObject->placementAngle();
    float x = offsetX;
    float y = offsetY;
    if (turn) {
        const float c = std::cos(d);
        const float s = std::sin(d);
        // An offset of (3, 0) with the first object turned a quarter turn becomes (0, 3), so the
        // second object swings round the first.
        x = c * offsetX - s * offsetY;
        y = s * offsetX + c * offsetY;
    }
    // The z of the first object is taken over unchanged. The angle is handed on in either case,
    // and the accessor uses setAngle to decide whether to write it.
    placeAt(*m_secondObject, Position{leader.x + x, leader.y + y, leader.z}, setAngle, a + angleOffset);
}

void LinkerObject::applyLink() {
    if (!active || !m_firstObject || !m_secondObject) {
        return;
    }
    // keepWorldOffset switches off both the turning of the offset and the writing of the angle, so
    // the second object then follows position only.
    place(
        !keepWorldOffset, !keepWorldOffset,
        [](GameObject& o, Position& p, float& a) {
            p = o.position();
            a = o.angle();
        },
        [](GameObject& o, const Position& p, bool withAngle, float a) {
            o.setPosition(p);
            if (withAngle) {
                o.setAngle(a);
            }
        });
}

void LinkerObject::applyLinkToNodes() {
    if (!active || !m_firstObject || !m_secondObject) {
        return;
    }
    // Reads and writes node transforms alone, so the displayed link follows the nodes without
    // moving a body.
    place(
        !keepWorldOffset, !keepWorldOffset,
        [](GameObject& o, Position& p, float& a) {
            p = o.nodePosition();
            a = o.nodeAngle();
        },
        [](GameObject& o, const Position& p, bool withAngle, float a) {
            o.setNodePosition(p);
            if (withAngle) {
                o.setNodeAngle(a);
            }
        });
}

void LinkerObject::reset() {
    MarkerObject::reset();
    if (!m_firstObject || !m_secondObject) {
        return;
    }
    const World* world = this->world();
    // In an editor world that is not playing, a reset leaves the second object where it was put.
    if (world && world->m_editor && !WorldServices::editorPlays()) {
        return;
    }
    // Whatever the settings, the second object starts at its turned offset and angle.
    place(
        true, true,
        [](GameObject& o, Position& p, float& a) {
            p = o.position();
            a = o.angle();
        },
        [](GameObject& o, const Position& p, bool, float a) {
            o.setPosition(p);
            o.setAngle(a);
        });
}

int32_t LinkerObject::writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    buffer.appendByte(active ? 1 : 0);
    buffer.appendByte(keepWorldOffset ? 1 : 0);
    buffer.appendShort(referenceOf(world(), m_firstObject, saveMap));
    buffer.appendShort(referenceOf(world(), m_secondObject, saveMap));
    return 0;
}

// All fields are read and both references resolved before a member changes, so a damaged record
// returns 1 and leaves the linker as it was.
int32_t LinkerObject::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                 const ObjectSet&) {
    const bool isActive = buffer.readByte() != 0;
    // A version 1 record keeps the value the linker already has.
    bool keep = keepWorldOffset;
    if (version >= 2) {
        keep = buffer.readByte() != 0;
    }
    const int16_t first = buffer.readShort();
    const int16_t second = buffer.readShort();
    GameObject* ends[2] = {nullptr, nullptr};
    // The buffer is tested first, so references from a record that ended early are not looked up.
    if (buffer.failed() || !resolve(world(), first, objects, ends[0]) ||
        !resolve(world(), second, objects, ends[1])) {
        return 1;
    }
    active = isActive;
    keepWorldOffset = keep;
    setLinkedObject(0, ends[0]);
    setLinkedObject(1, ends[1]);
    // A body and node from an earlier build have to go before build makes new ones at the
    // placement.
    destroyBody();
    destroyNode();
    build(m_placementPosition, m_placementAngle);
    return 0;
}

// Installed as an after-load hook, when both ends can be measured at their final places; entries
// of other types are passed over.
void captureLinkerOffsets(const std::vector<GameObject*>& linkers) {
    for (GameObject* object : linkers) {
        if (auto* linker = dynamic_cast<LinkerObject*>(object)) {
            linker->captureOffsets();
        }
    }
}

} // namespace q
