#include "game/world/core/Joint.h"

#include "game/world/core/JointRegistry.h"
#include "game/world/core/World.h"

namespace q {

Joint::~Joint() {
    World* world = World::instance();
    for (GameObject*& object : m_objects) {
        if (object && world) {
            world->m_joints->detachJoint(this, object);
        }
        object = nullptr;
    }
}

void Joint::setConnectedObject(int32_t side, GameObject* object) {
    GameObject*& slot = m_objects[side == 0 ? 0 : 1];
    World* world = World::instance();
    if (slot && world) {
        world->m_joints->detachJoint(this, slot);
    }
    slot = object;
    if (object && world) {
        world->m_joints->attachJoint(this, object);
    }
}

} // namespace q
