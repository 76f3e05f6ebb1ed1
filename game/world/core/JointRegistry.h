#pragma once

#include "game/objects/core/GameObject.h"

#include <map>
#include <set>
#include <vector>

namespace q {
class Joint;
}

class ByteBuffer;
class World;

// Which joints hang on which object. Joints are listed in the order the world added them; the
// attachments map an object to its joints for as long as at least one is attached. The map is
// only looked up, never walked, so its pointer order never reaches the physics.
class JointRegistry {
public:
    // The world whose joints these are (null for a registry on its own, whose joints are deleted
    // rather than taken out of a world).
    explicit JointRegistry(World* world = nullptr) : m_world(world) {}

    // Removes every joint from the world (without detaching), then empties the registry.
    void clear();
    // Empties the registry without touching the joints (the world deletes them with the rest).
    void forget() {
        m_joints.clear();
        m_attachments.clear();
    }
    // A joint leaves the list; any other object is let go by every joint attached to it.
    void removeObject(q::GameObject* object);
    void resetAll(int32_t flags);
    void add(q::Joint* joint) { m_joints.push_back(joint); }
    void attachJoint(q::Joint* joint, q::GameObject* object);
    void detachJoint(q::Joint* joint, q::GameObject* object);
    std::vector<q::Joint*> jointsOf(const q::GameObject* object) const;
    // Depth-first walk through the joints of the object, bringing each connected object to life.
    void visitConnected(q::GameObject* object, bool activate, std::set<const q::Joint*>& visited);

    // JNTM: the records of the saved joints in list order, without a count. Reading hands each
    // joint that the present read created its record, in the same order.
    int32_t writeChunk(ByteBuffer& buffer, const q::SaveMap& saved) const;
    int32_t readChunk(int32_t version, ByteBuffer& buffer, const q::ObjectTable& objects,
                      const q::ObjectSet& created);

    const std::vector<q::Joint*>& joints() const { return m_joints; }

private:
    World* m_world = nullptr;
    std::vector<q::Joint*> m_joints;
    std::map<const q::GameObject*, std::vector<q::Joint*>> m_attachments;
};
