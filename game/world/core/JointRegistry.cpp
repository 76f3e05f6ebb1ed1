/*
 * Keeps a list of joints in order of addition, which resets, saving and loading walk, and a map
 * from each object to its attached joints. Letting go of an object goes through the joint, which
 * reports back through detachJoint. Writing and reading must meet the joints in the same order, as
 * nothing here marks whose record is whose.
 */
#include "game/world/core/JointRegistry.h"

#include "game/objects/core/CheckedRead.h"
#include "game/world/core/Joint.h"
#include "game/world/core/World.h"

#include <algorithm>

void JointRegistry::clear() {
    std::vector<q::Joint*> joints;
    // Emptied first, so that a removal calling back into removeObject cannot disturb the loop.
    joints.swap(m_joints);
    m_attachments.clear();
    World* world = m_world;
    for (q::Joint* joint : joints) {
        // Detached from the world's lists as well, so that no list keeps a deleted joint.
        if (world) {
            world->removeObject(joint, true);
        } else {
            delete joint;
        }
    }
    m_attachments.clear();
}

void JointRegistry::removeObject(q::GameObject* object) {
    if (object->typeId() == q::ObjectType::Joint) {
        auto it = std::find(m_joints.begin(), m_joints.end(), object);
        if (it != m_joints.end()) {
            m_joints.erase(it);
        }
        return;
    }
    auto it = m_attachments.find(object);
    if (it == m_attachments.end()) {
        return;
    }
    // A copy, because letting go leads to detachJoint, which shrinks the stored list and erases
    // the entry with its last joint.
    const std::vector<q::Joint*> attached = it->second;
    for (q::Joint* joint : attached) {
        // A joint listed twice, with the object on both sides, loses side 0 on the first pass and
        // side 1 on the second.
        joint->setConnectedObject(joint->objectA() == object ? 0 : 1, nullptr);
    }
    // By key, as the iterator may be invalid by now; an absent key does nothing.
    m_attachments.erase(object);
}

void JointRegistry::resetAll(int32_t flags) {
    for (q::Joint* joint : m_joints) {
        joint->resetJoint(flags);
    }
}

void JointRegistry::attachJoint(q::Joint* joint, q::GameObject* object) {
    m_attachments[object].push_back(joint);
}

void JointRegistry::detachJoint(q::Joint* joint, q::GameObject* object) {
    auto it = m_attachments.find(object);
    if (it == m_attachments.end()) {
        return;
    }
    auto& list = it->second;
    auto found = std::find(list.begin(), list.end(), joint);
    if (found != list.end()) {
        list.erase(found);
    }
    if (list.empty()) {
        m_attachments.erase(it);
    }
}

std::vector<q::Joint*> JointRegistry::jointsOf(const q::GameObject* object) const {
    auto it = m_attachments.find(object);
    return it == m_attachments.end() ? std::vector<q::Joint*>{} : it->second;
}

void JointRegistry::visitConnected(q::GameObject* object, bool activate, std::set<const q::Joint*>& visited) {
    World* world = m_world;
    for (q::Joint* joint : jointsOf(object)) {
        // Ends the walk on rings: with A and B tied by two joints, a walk from A reaches B,
        // returns to A through the second joint, and stops there with both visited.
        if (!visited.insert(joint).second) {
            continue;
        }
        for (q::GameObject* other : {joint->objectA(), joint->objectB()}) {
            if (!other || other == object || isPlayerAvatar(other)) {
                continue;
            }
            if (world) {
                if (activate) {
                    world->activateObject(other, false, false);
                } else {
                    world->wakeObject(other, false);
                }
            }
            visitConnected(other, activate, visited);
        }
    }
}

int32_t JointRegistry::writeChunk(ByteBuffer& buffer, const q::SaveMap& saved) const {
    for (const q::Joint* joint : m_joints) {
        if (saved.count(joint) == 0) {
            continue;
        }
        if (int32_t result = joint->writeRecord(buffer, saved)) {
            return result;
        }
    }
    return 0;
}

int32_t JointRegistry::readChunk(int32_t version, ByteBuffer& buffer, const q::ObjectTable& objects,
                                 const q::ObjectSet& created) {
    for (q::Joint* joint : m_joints) {
        if (created.count(joint) == 0) {
            continue;
        }
        if (int32_t result = joint->readRecord(version, buffer, objects, created)) {
            return result;
        }
        // A record may return 0 although the buffer has failed; the chunk still ends with an
        // error.
        if (buffer.failed()) {
            return 1;
        }
    }
    return 0;
}
