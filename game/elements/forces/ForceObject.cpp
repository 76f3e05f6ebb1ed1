/*
 * Pushes or turns one target object each tick while riding along with it. setTargetObject()
 * chooses the target, reset() measures the offset and angle to it, and step() follows the target
 * and then deposits a force in linear mode or a torque in angular mode. For an avatar the player's
 * index is kept beside the pointer, so that reaimAtPlayer() can find that player's avatar again
 * after the pointer was dropped. Saved records likewise can name a player in place of an object.
 */
#include "game/elements/forces/ForceObject.h"

#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"
#include "services/bytes/ByteBuffer.h"

#include <cmath>

namespace q {

namespace {

// Whether ties to avatars go through the link registry now: not while a level, group or template
// is being read.
bool linksFollowTargets(const World& world) {
    return !(world.m_level && world.m_level->loading) && !LevelFile::sMergingObjects;
}

} // namespace

ForceObject::ForceObject(World* world) : RidingElement(world) {
    setZOrderImpl(301);
    forceStrength = propertyDefaultValue(394);
    torque = propertyDefaultValue(395);
    // Switches come from the property table as numbers, and a value other than zero means on.
    enabled = propertyDefaultValue(393) != 0.0f;
    applyAtPosition = propertyDefaultValue(397) != 0.0f;
    fixedDirection = propertyDefaultValue(398) != 0.0f;
}

ForceObject::ForceObject(World* world, const Position& position, float angle, int32_t mode)
    : ForceObject(world) {
    // A mode other than Angular becomes Linear. It has to be set before createIcon(), because
    // definition() picks the element, and with it the icon and marker shape, by mode.
    m_mode = mode == Angular ? Angular : Linear;
    createBody(position, angle);
    createIcon(xmlTextAttributeOr(definition(), "gfx", ""));
}

GameObject* ForceObject::clone() const {
    auto* copy = new ForceObject(world());
    copy->copyFrom(*this);
    copy->m_mode = m_mode;
    copy->forceStrength = forceStrength;
    copy->torque = torque;
    copy->enabled = enabled;
    copy->applyAtPosition = applyAtPosition;
    copy->fixedDirection = fixedDirection;
    copy->createBody(m_placementPosition, m_placementAngle);
    copy->createIcon(xmlTextAttributeOr(definition(), "gfx", ""));
    // Goes through the setter so that the copy gets its own player index and its own entry in the
    // link registry, which a copied pointer would lack.
    copy->setTargetObject(m_target);
    return copy;
}

XmlNode* ForceObject::definition() const {
    return forcesToolDefinition(m_mode == Angular ? "force_angular" : "force_linear");
}

std::string ForceObject::markerShape() const {
    return xmlTextAttributeOr(definition(), "collision", "");
}

void ForceObject::setTargetObject(GameObject* object) {
    World* world = this->world();
    const bool linking = world && linksFollowTargets(*world);
    // The old tie has to be undone while m_target still points to the old avatar. While a level is
    // loading or objects are being merged, neither the unlinking here nor the linking below takes
    // place.
    if (linking && m_target && world->playerSlotOf(m_target) >= 0 && world->m_links) {
        world->m_links->unlink(this, m_target);
    }
    m_target = object;
    // Becomes -1 for a null target or one that is no avatar, which makes reaimAtPlayer() leave
    // such targets alone.
    m_targetPlayer =
        (world && object && object->typeId() == ObjectType::Avatar) ? world->playerIndexOf(object) : -1;
    if (linking && m_target && m_targetPlayer >= 0 && world->m_links) {
        world->m_links->link(this, m_target);
    }
}

void ForceObject::forgetTarget() {
    // m_targetPlayer stays, so a later reaimAtPlayer() can still find the player. The link
    // registry is not touched.
    m_target = nullptr;
}

// Looks the player up by its index, not by its slot in the list, and takes the first avatar. If
// the player is not active or has no avatar, the target becomes null, but the index remains for
// another try.
void ForceObject::reaimAtPlayer() {
    const World* world = this->world();
    if (!world || m_targetPlayer < 0) {
        return;
    }
    GameObject* avatar = nullptr;
    for (const Player* player : world->m_activePlayers) {
        if (player->index == m_targetPlayer && !player->avatars.empty()) {
            avatar = player->avatars.front();
            break;
        }
    }
    m_target = avatar;
}

void ForceObject::setPosition(const Position& position) {
    GameObject::setPosition(position);
    // step() measures the lever arm from the placement, so it has to follow each move.
    m_placementPosition = position;
    moveLayerProxy(*this);
}

void ForceObject::setAngle(float angle) {
    GameObject::setAngle(angle);
    m_placementAngle = angle;
}

void ForceObject::setVisible(bool visible) {
    GameObject::setVisible(visible);
    if (!body()) {
        return;
    }
    const bool otherLayer = WorldServices::editedLayer && WorldServices::editedLayer() != layer();
    // Enabled for picking in the editor, on the edited layer if one is known; in play the body
    // stays out of the simulation.
    body()->SetEnabled(visible && isEditing(world()) && !otherLayer);
}

void ForceObject::reset() {
    returnHome();
    GameObject::reset();
    if (m_target) {
        const Position at = m_target->position();
        // The angle is taken relative to the target: a home angle of 1.5 and a target at 0.5 keep
        // 1.0, so when the target turns to 0.75 the rider stands at 1.75.
        m_linkAngle = m_homeAngle - m_target->angle();
        m_linkOffset = Position{m_placementPosition.x - at.x, m_placementPosition.y - at.y,
                                m_placementPosition.z - at.z};
    }
}

void ForceObject::step() {
    if (!m_target) {
        return;
    }
    Position at = ridingPosition(*m_target, m_linkOffset.x, m_linkOffset.y, m_ridingTurn);
    setPosition(at);
    setAngle(m_target->angle() + m_linkAngle);
    // Tested after the ride, so that a disabled force keeps up with its target and acts from the
    // right place once enabled.
    if (!enabled) {
        return;
    }
    b2Vec2 force(0.0f, 0.0f);
    float turn = 0.0f;
    if (m_mode == Linear) {
        // The direction's cosine and sine are kept while its angle stays the same to the bit (a
        // rider on a resting target, a fixed direction).
        const float facing = (fixedDirection ? m_homeAngle : m_placementAngle) + 1.5707964f;
        m_direction.turnTo(facing);
        force = b2Vec2(static_cast<float>(forceStrength * m_direction.cos()),
                       static_cast<float>(forceStrength * m_direction.sin()));
        if (applyAtPosition) {
            const Position target = m_target->position();
            const float rx = m_placementPosition.x - target.x;
            const float ry = m_placementPosition.y - target.y;
            // The cross product of lever arm and force gives the torque of a push that acts off
            // the target's position. An arm of (2, 0) and a force of (0, 10) give 2 * 10 - 0 * 0 =
            // 20, counterclockwise. Without applyAtPosition the linear push adds no turn.
            turn += rx * force.y - ry * force.x;
        }
    } else {
        turn = torque;
    }
    // A damaged value pushes nothing rather than handing Box2D a non-number.
    if (!isFiniteFloat(force.x) || !isFiniteFloat(force.y) || !isFiniteFloat(turn)) {
        return;
    }
    depositForce(*m_target, force, turn);
}

int32_t ForceObject::writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    buffer.appendByte(static_cast<uint8_t>(m_mode));
    buffer.appendFloat(forceStrength);
    buffer.appendFloat(torque);
    buffer.appendByte(enabled ? 1 : 0);
    buffer.appendByte(applyAtPosition ? 1 : 0);
    buffer.appendByte(fixedDirection ? 1 : 0);
    int16_t reference = indexOfObject(m_target, saveMap);
    // An avatar without an index in the save map is written by its player's slot, as -2 - slot:
    // slot 0 becomes -2 and slot 3 becomes -5. This leaves -1 free to mean no target.
    if (reference < 0 && m_target && m_target->typeId() == ObjectType::Avatar) {
        const World* world = this->world();
        const int32_t player = world ? world->playerSlotOf(m_target) : -1;
        if (player >= 0) {
            reference = static_cast<int16_t>(-2 - player);
        }
    }
    buffer.appendShort(reference);
    return 0;
}

int32_t ForceObject::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                const ObjectSet&) {
    if (version < 0 || version > 1) {
        return 1;
    }
    // Versions 0 and 1 share one layout, read in the order writeRecord() uses. The mode is needed
    // before the icon is made below.
    m_mode = buffer.readByte() != 0 ? Angular : Linear;
    forceStrength = CheckedRead::value(buffer);
    torque = CheckedRead::value(buffer);
    enabled = buffer.readByte() != 0;
    applyAtPosition = buffer.readByte() != 0;
    fixedDirection = buffer.readByte() != 0;
    const int16_t reference = buffer.readShort();
    GameObject* target = nullptr;
    if (buffer.failed()) {
        return 1;
    }
    // A non-negative reference must resolve, or the record is refused.
    if (reference >= 0) {
        if (!objectOfIndex(reference, objects, target)) {
            return 1;
        }
    } else if (reference >= -5 && reference <= -2) {
        // The first avatar of that player, when that many players take part.
        const auto player = static_cast<size_t>(-reference - 2);
        const World* world = this->world();
        if (world && player < world->m_activePlayers.size() &&
            !world->m_activePlayers[player]->avatars.empty()) {
            target = world->m_activePlayers[player]->avatars.front();
        }
    }
    if (target) {
        setTargetObject(target);
    }
    createBody(m_placementPosition, m_placementAngle);
    createIcon(xmlTextAttributeOr(definition(), "gfx", ""));
    // Comes last because it takes the placement from the body made just before.
    storePlacementFromBody();
    return 0;
}

} // namespace q
