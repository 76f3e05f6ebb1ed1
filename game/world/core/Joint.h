#pragma once

#include "game/objects/core/GameObject.h"

namespace q {

// The common part of the joint objects (type 16): the two level objects a joint connects. The
// joint classes build the Box2D joints; this part keeps the joint registry's attachments in step:
// setConnectedObject detaches the old object and attaches the new one.
class Joint : public GameObject {
public:
    ~Joint() override;

    int32_t typeId() const override { return ObjectType::Joint; }

    // side 0 is object A, side 1 object B; null lets go.
    void setConnectedObject(int32_t side, GameObject* object);
    GameObject* objectA() const { return m_objects[0]; }
    GameObject* objectB() const { return m_objects[1]; }
    // Called by the world's reset with its flag word.
    virtual void resetJoint(int32_t) {}

protected:
    GameObject* m_objects[2] = {nullptr, nullptr};
};

} // namespace q
