/*
 * Ties two objects, or one object and an anchor body, together with Box2D joints, and keeps the
 * joint registry and the avatar links in step with the two ends. setConnectedObject does the whole
 * change: it unlinks the old structure, updates the registry, links the new structure and has
 * createPhysicsJoints add the Box2D joints still missing. storeConnection stops at the slot and
 * the registry. Box2D destroys joints along with their bodies, so dropStale sweeps the held
 * pointers before they are used. In files an end is an object index, or a negative number for a
 * player's avatar.
 */
#include "game/world/core/Joint.h"

#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/JointRegistry.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/World.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

#include <algorithm>
#include <cmath>

namespace q {

namespace {

b2World* physicsWorldNow() {
    ObjectHost* host = ObjectHost::current();
    return host ? host->physicsWorld() : nullptr;
}

// Compares addresses only and never reads through the given pointer, so it may be asked about a
// joint that is already gone.
bool worldHoldsJoint(b2World* world, const b2Joint* joint) {
    for (const b2Joint* j = world->GetJointList(); j; j = j->GetNext()) {
        if (j == joint) {
            return true;
        }
    }
    return false;
}

bool worldHoldsBody(b2World* world, const b2Body* body) {
    for (const b2Body* b = world->GetBodyList(); b; b = b->GetNext()) {
        if (b == body) {
            return true;
        }
    }
    return false;
}

// Depth-first walk over the joints; the visited set ends it on loops. An object is tested only
// after everything reachable from it, so when avatar A is joined to avatar B, a search that starts
// at A finds B.
bool searchAvatar(const World* world, GameObject* object, std::set<const GameObject*>& visited,
                  GameObject*& found) {
    if (!object || !visited.insert(object).second) {
        return false;
    }
    if (world) {
        for (Joint* joint : world->m_joints->jointsOf(object)) {
            if (searchAvatar(world, joint->objectA(), visited, found) ||
                searchAvatar(world, joint->objectB(), visited, found)) {
                return true;
            }
        }
    }
    if (isPlayerAvatar(object)) {
        found = object;
        return true;
    }
    return false;
}

// Adds the object, then each joint on it and what hangs on that joint's ends. Joints go through
// the same visited set as objects, so each is listed once even in a closed chain.
void collectFrom(const World* world, GameObject* object, std::set<const GameObject*>& visited,
                 std::vector<GameObject*>& members) {
    if (!object || !visited.insert(object).second) {
        return;
    }
    members.push_back(object);
    if (!world) {
        return;
    }
    for (Joint* joint : world->m_joints->jointsOf(object)) {
        if (!visited.insert(joint).second) {
            continue;
        }
        members.push_back(joint);
        collectFrom(world, joint->objectA(), visited, members);
        collectFrom(world, joint->objectB(), visited, members);
    }
}

} // namespace

Joint::~Joint() {
    World* world = this->world();
    // A world that lets every object go at once has emptied the registry first; the objects this
    // joint names may be gone already and are not looked at.
    bool attached = false;
    for (GameObject* object : m_objects) {
        if (object && world) {
            const std::vector<Joint*> joints = world->m_joints->jointsOf(object);
            attached = attached || std::find(joints.begin(), joints.end(), this) != joints.end();
        }
    }
    if (attached) {
        // Members of the structure stop following the avatar; the former neighbours' structures
        // are linked again without this joint.
        relinkStructure(false);
    }
    // The slots are cleared below, but the former neighbours are still needed once this joint has
    // left the registry.
    GameObject* former[2] = {m_objects[0], m_objects[1]};
    for (GameObject*& object : m_objects) {
        if (object && world) {
            world->m_joints->detachJoint(this, object);
        }
        object = nullptr;
    }
    if (attached) {
        for (GameObject* object : former) {
            relinkStructureOf(object, true);
        }
    }
    destroyPhysicsJoints();
    destroyAnchorBody();
}

// The gfx attribute that lookUpDefinition read from the joint's definition.
std::string Joint::name() const {
    return m_gfx;
}

void Joint::lookUpDefinition(const char* kindName) {
    const XmlNode* joints = firstChildElement(rootElement(&toolsDocument), "joints");
    m_definition = joints ? firstChildElement(joints, kindName) : nullptr;
    m_gfx = xmlTextAttributeOr(m_definition, "gfx", "");
}

// The connected objects and the Box2D joints are not assigned here; copySettingsFrom takes over
// the connections.
void Joint::copyJointBase(const Joint& other) {
    copyFrom(other);
    m_jointCount = other.m_jointCount;
    m_collideConnected = other.m_collideConnected;
    m_enabled = other.m_enabled;
    m_anchorDynamic = other.m_anchorDynamic;
}

void Joint::loadCommonDefaults() {
    m_enabled = propertyDefaultValue(54) != 0.0f;
    m_collideConnected = propertyDefaultValue(61) != 0.0f;
    m_anchorDynamic = propertyDefaultValue(62) != 0.0f;
    m_jointCount = static_cast<int32_t>(propertyDefaultValue(102));
}

void Joint::dropStale() const {
    b2World* world = physicsWorldNow();
    // The order of the tests matters: the user data may be read only once the world is known to
    // hold the joint. It is compared as well because Box2D can reuse a freed address for another
    // object's joint. A joint whose user data does not point to this object is therefore dropped
    // here.
    std::erase_if(m_physicsJoints, [&](b2Joint* joint) {
        return !world || !worldHoldsJoint(world, joint) ||
               joint->GetUserData().pointer != reinterpret_cast<uintptr_t>(this);
    });
    if (m_anchorBody && (!world || !worldHoldsBody(world, m_anchorBody) ||
                         m_anchorBody->GetUserData().pointer != reinterpret_cast<uintptr_t>(this))) {
        m_anchorBody = nullptr;
    }
}

const std::vector<b2Joint*>& Joint::physicsJoints() const {
    dropStale();
    return m_physicsJoints;
}

b2Body* Joint::anchorBody() const {
    dropStale();
    return m_anchorBody;
}

void Joint::destroyPhysicsJoints() {
    dropStale();
    b2World* world = physicsWorldNow();
    std::vector<b2Joint*> joints;
    // The member list is emptied before the first joint goes. Without a physics world dropStale
    // has already emptied it, so the loop never reaches the null world.
    joints.swap(m_physicsJoints);
    for (b2Joint* joint : joints) {
        world->DestroyJoint(joint);
    }
}

void Joint::destroyAnchorBody() {
    dropStale();
    // A body that survived dropStale proves that there is a physics world. Box2D destroys the
    // joints on the body with it.
    if (m_anchorBody) {
        physicsWorldNow()->DestroyBody(m_anchorBody);
        m_anchorBody = nullptr;
    }
}

// Only forgets the pointer and does not destroy the joint itself; a joint that is not held changes
// nothing.
void Joint::onJointDestroyed(b2Joint* joint) {
    std::erase(m_physicsJoints, joint);
}

void Joint::destroyBody() {
    GameObject::destroyBody();
    destroyAnchorBody();
}

// Joints still held count towards m_jointCount, so the rebuild makes only the missing ones.
void Joint::reset() {
    GameObject::reset();
    rebuildPhysicsJoints();
}

// Settles what the joint hangs on: with no end connected nothing is kept, with both ends the
// anchor body goes, with one end an anchor body stands in for the other. True does not promise two
// bodies, since an object may have none and the anchor needs a physics world; createPhysicsJoints
// checks again.
bool Joint::ensureJointBodies() {
    if (!m_enabled) {
        return false;
    }
    dropStale();
    b2World* world = physicsWorldNow();
    const bool hasA = m_objects[0] != nullptr;
    const bool hasB = m_objects[1] != nullptr;
    if (!hasA && !hasB) {
        destroyPhysicsJoints();
        destroyAnchorBody();
        return false;
    }
    if (hasA && hasB) {
        // An anchor body here is left from a time with one end connected, so the joints made on it
        // go too.
        if (m_anchorBody) {
            destroyAnchorBody();
            destroyPhysicsJoints();
        }
        return true;
    }
    if (!m_anchorBody && world) {
        b2BodyDef def;
        def.type = m_anchorDynamic ? b2_dynamicBody : b2_staticBody;
        def.position = m_body ? m_body->GetPosition() : b2Vec2(m_placementPosition.x, m_placementPosition.y);
        def.angle = m_body ? m_body->GetAngle() : m_placementAngle;
        // A dynamic body that may not sleep keeps the bodies joined to it awake as well.
        def.allowSleep = false;
        // dropStale knows the body as this joint's own by this pointer.
        def.userData.pointer = reinterpret_cast<uintptr_t>(this);
        m_anchorBody = world->CreateBody(&def);
        // Joints made before the anchor body existed are not attached to it and have to be made
        // again.
        destroyPhysicsJoints();
    }
    return true;
}

// Fills up to m_jointCount and leaves held joints alone: with a count of 3 and 1 held, 2 are made.
// A disabled joint gets none.
void Joint::createPhysicsJoints(const b2Vec2& position, float angle) {
    if (!ensureJointBodies()) {
        return;
    }
    b2World* world = physicsWorldNow();
    if (!world || static_cast<int32_t>(m_physicsJoints.size()) >= m_jointCount) {
        return;
    }
    b2Body* a = m_objects[0] ? m_objects[0]->body() : m_anchorBody;
    b2Body* b = m_objects[1] ? m_objects[1]->body() : m_anchorBody;
    // Box2D does not allow a joint from a body to itself, as when both ends name the same object.
    if (!a || !b || a == b) {
        return;
    }
    while (static_cast<int32_t>(m_physicsJoints.size()) < m_jointCount) {
        b2Joint* joint = createOnePhysicsJoint(world, a, b, position, angle);
        // Without this return the list would not grow and the loop would never end.
        if (!joint) {
            return;
        }
        m_physicsJoints.push_back(joint);
    }
}

void Joint::rebuildPhysicsJoints() {
    const Position p = position();
    createPhysicsJoints(b2Vec2(p.x, p.y), angle());
}

float Joint::referenceAngle() const {
    return 0.0f;
}

b2Vec2 Joint::anchorOn(const GameObject* object) const {
    const std::vector<b2Joint*>& joints = physicsJoints();
    if (joints.empty() || !object) {
        return b2Vec2(0.0f, 0.0f);
    }
    // The B anchor is given only to an object that is the second end and not also the first; any
    // other object gets the A anchor.
    return object == m_objects[1] && object != m_objects[0] ? joints.front()->GetAnchorB()
                                                            : joints.front()->GetAnchorA();
}

void Joint::reattach(const b2Vec2& anchor, float value) {
    if (!physicsWorldNow() || !std::isfinite(anchor.x) || !std::isfinite(anchor.y) || !std::isfinite(value)) {
        return;
    }
    // The joints on the old body went with it; any still held are made again with the rest.
    destroyPhysicsJoints();
    // Held only while the joints are made, so that their creation can read it; later rebuilds find
    // it empty.
    m_heldValue = value;
    createPhysicsJoints(anchor, angle());
    m_heldValue.reset();
}

// Takes over the connections only. Each call does the full change, so a joint with both ends empty
// may get an anchor body after the first call and lose it again at the second.
void Joint::copySettingsFrom(const Joint& other) {
    setConnectedObject(0, other.m_objects[0]);
    setConnectedObject(1, other.m_objects[1]);
}

bool Joint::linkingActive(const World* world) {
    // While a level or an object-group file is read, connections are only stored: the links come
    // from the file's own records.
    return world && !(world->m_level && world->m_level->loading) && !LevelFile::sMergingObjects;
}

// Makes every member of the structure except the avatar, joints included, follow the avatar, or
// stop following it. The members are found through the present connections, so unlinking has to
// happen before a connection is changed.
void Joint::relinkStructure(bool link) {
    World* world = this->world();
    if (!world) {
        return;
    }
    GameObject* avatar = findAvatarRoot();
    if (!avatar) {
        return;
    }
    std::vector<GameObject*> members;
    collectStructure(members);
    for (GameObject* member : members) {
        if (member == avatar) {
            continue;
        }
        if (link) {
            world->m_links->link(member, avatar);
        } else {
            world->m_links->unlink(member, avatar);
        }
    }
}

// Each joint on the object relinks its whole structure, so with several joints the same pair
// reaches the registry more than once.
void Joint::relinkStructureOf(GameObject* object, bool link) {
    const World* world = this->world();
    if (!object || !world) {
        return;
    }
    for (Joint* joint : world->m_joints->jointsOf(object)) {
        joint->relinkStructure(link);
    }
}

// Side 0 is the first end, any other value the second. While linking is off only the slot and the
// registry change, as in storeConnection.
void Joint::setConnectedObject(int32_t side, GameObject* object) {
    GameObject*& slot = m_objects[side == 0 ? 0 : 1];
    World* world = this->world();
    const bool linking = linkingActive(world);
    GameObject* previous = slot;
    if (previous) {
        // Has to run while the old object is still in the slot, or its side of the structure would
        // not be reached.
        if (linking) {
            relinkStructure(false);
        }
        if (world) {
            world->m_joints->detachJoint(this, previous);
        }
        slot = nullptr;
    }
    slot = object;
    if (object && world) {
        world->m_joints->attachJoint(this, object);
    }
    if (!linking) {
        return;
    }
    relinkStructure(true);
    // The unlinking above also hit members that stay with the old object. If this joint leaves
    // avatar P while another joint ties P to Z, that other joint and Z are linked to P again here.
    relinkStructureOf(previous, true);
    rebuildPhysicsJoints();
}

// Changes no avatar links and makes no Box2D joints. World::restoreAvatarLinks uses it for the
// joint ends and restores the links from records of their own.
void Joint::storeConnection(int32_t side, GameObject* object) {
    GameObject*& slot = m_objects[side == 0 ? 0 : 1];
    World* world = this->world();
    if (slot && world) {
        world->m_joints->detachJoint(this, slot);
    }
    slot = object;
    if (object && world) {
        world->m_joints->attachJoint(this, object);
    }
}

// Without apply only the flag changes, and Box2D joints already made stay. With it, disabling
// destroys the joints but keeps the anchor body.
void Joint::setEnabled(bool enabled, bool apply) {
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    if (!apply) {
        return;
    }
    if (enabled) {
        rebuildPhysicsJoints();
    } else {
        destroyPhysicsJoints();
    }
}

void Joint::setJointCount(int32_t count) {
    m_jointCount = count;
    dropStale();
    b2World* world = physicsWorldNow();
    // Surplus joints go from the back: 4 held and a count of 2 destroys the last two. A negative
    // count is treated as 0 here, which keeps pop_back off an empty list.
    while (static_cast<int32_t>(m_physicsJoints.size()) > std::max(count, 0)) {
        world->DestroyJoint(m_physicsJoints.back());
        m_physicsJoints.pop_back();
    }
    if (static_cast<int32_t>(m_physicsJoints.size()) < count) {
        rebuildPhysicsJoints();
    }
}

void Joint::setCollideConnected(bool collide) {
    if (collide == m_collideConnected) {
        return;
    }
    m_collideConnected = collide;
    // Box2D takes this setting only when a joint is created, so the joints have to be made anew.
    destroyPhysicsJoints();
    rebuildPhysicsJoints();
}

// The first end is searched before the second, each with a fresh visited set; null when neither
// side leads to an avatar.
GameObject* Joint::findAvatarRoot() const {
    for (GameObject* start : m_objects) {
        std::set<const GameObject*> visited;
        GameObject* found = nullptr;
        if (searchAvatar(world(), start, visited, found)) {
            return found;
        }
    }
    return nullptr;
}

void Joint::collectStructure(std::vector<GameObject*>& members) const {
    std::set<const GameObject*> visited;
    // Marking this joint first keeps the walks from crossing it to the other end. Both walks share
    // the set, so an object reachable from both ends is listed once.
    visited.insert(this);
    members.push_back(const_cast<Joint*>(this));
    for (GameObject* object : m_objects) {
        collectFrom(world(), object, visited, members);
    }
}

// The saved index when the object is in the save map; otherwise an avatar gives -2 minus its
// player slot (slot 0 is -2, slot 3 is -5) and everything else -1.
int16_t Joint::objectId(const World* world, const GameObject* object, const SaveMap& saveMap) {
    auto it = saveMap.find(object);
    if (it != saveMap.end()) {
        return static_cast<int16_t>(it->second);
    }
    if (!object || object->typeId() != ObjectType::Avatar || !world) {
        return -1;
    }
    const int32_t slot = world->playerSlotOf(object);
    return static_cast<int16_t>(slot >= 0 ? -2 - slot : -1);
}

GameObject* Joint::resolveObjectId(const World* world, int16_t id, const ObjectTable& objects,
                                   bool olderVersion) {
    if (id >= 0) {
        // An index beyond the objects read names no object.
        return static_cast<size_t>(id) < objects.size() ? objects[static_cast<size_t>(id)] : nullptr;
    }
    // Undoes the coding of objectId: -3 is player 1 and -5 player 3. Older files know only -2, the
    // first player. A player who is not there or has no avatar gives null.
    const int32_t lowest = olderVersion ? -2 : -5;
    if (id > -2 || id < lowest || !world) {
        return nullptr;
    }
    const auto player = static_cast<size_t>(-id - 2);
    if (player < world->m_activePlayers.size() && !world->m_activePlayers[player]->avatars.empty()) {
        return world->m_activePlayers[player]->avatars.front();
    }
    return nullptr;
}

// The order and widths must match readCommonRecord: two shorts, then four single bytes.
void Joint::writeCommonRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    buffer.appendShort(objectId(world(), m_objects[0], saveMap));
    buffer.appendShort(objectId(world(), m_objects[1], saveMap));
    // One byte holds 0 to 255; a larger count loses its high bits, so 300 is written as 44.
    buffer.appendByte(static_cast<uint8_t>(m_jointCount));
    buffer.appendByte(m_collideConnected ? 1 : 0);
    buffer.appendByte(m_enabled ? 1 : 0);
    buffer.appendByte(m_anchorDynamic ? 1 : 0);
}

// The resolved ends are only handed back through connected, and connectRead makes the connections.
void Joint::readCommonRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             GameObject* (&connected)[2]) {
    const bool older = version < 3;
    // Before version 3 the record begins with the position; skipping it would shift every later
    // field.
    if (older) {
        const float x = CheckedRead::coordinate(buffer);
        const float y = CheckedRead::coordinate(buffer);
        m_placementPosition = Position{x, y, 0.0f};
        m_placementAngle = 0.0f;
    }
    const int16_t idA = buffer.readShort();
    const int16_t idB = buffer.readShort();
    connected[0] = resolveObjectId(world(), idA, objects, older);
    connected[1] = resolveObjectId(world(), idB, objects, older);
    m_jointCount = buffer.readByte();
    m_collideConnected = buffer.readByte() != 0;
    m_enabled = buffer.readByte() != 0;
    m_anchorDynamic = buffer.readByte() != 0;
}

} // namespace q

namespace q {

// While a level or object group is being read, this only stores and registers the ends; otherwise
// it also links the structure and makes the Box2D joints.
void Joint::connectRead(GameObject* const (&connected)[2]) {
    setConnectedObject(0, connected[0]);
    setConnectedObject(1, connected[1]);
}

} // namespace q
