#pragma once

#include "game/objects/core/GameObject.h"
#include "services/util/XmlAttributes.h"

#include <optional>
#include <set>
#include <vector>

namespace q {

// The common part of the joint objects (type 16): the one or two level objects a joint ties
// together and the Box2D joints it keeps between their bodies. With only one object connected, the
// joint holds it to an anchor body of its own (no fixtures) at the joint's position. Several
// identical Box2D joints between the same pair (the joint count) make the tie stiffer. The kinds
// (revolute, weld, prismatic, distance) fill in the Box2D definition.
//
// setConnectedObject keeps the joint registry's attachments in step and, outside a bulk load, the
// avatar links of the structure the joint belongs to. Box2D joints exist only while the joint is
// enabled, has a connected object with a body and the host has a physics world. Box2D destroys a
// joint together with either body; onJointDestroyed drops it from the list, and joints found gone
// from the physics world (or a physics world that was replaced) are dropped before any use.
class Joint : public GameObject {
public:
    ~Joint() override;

    int32_t typeId() const override { return ObjectType::Joint; }
    std::string name() const override;
    void reset() override;
    void onJointDestroyed(b2Joint* joint) override;
    void destroyBody() override;
    bool canRotate() const override { return false; }
    bool canScale() const override { return false; }
    bool canChangeLayer() const override { return false; }
    bool canMirror() const override { return false; }
    bool canGroup() const override { return true; }

    // Connects both sides as the other joint does and copies its kind's settings.
    virtual void copySettingsFrom(const Joint& other);
    virtual void createEditorSprite() {}
    virtual void updateEditorSprite() {}
    // Makes the anchor body when needed and tops the list up to the joint count.
    virtual void createPhysicsJoints(const b2Vec2& position, float angle);
    virtual void rebuildPhysicsJoints();
    // The reference angle of the first Box2D joint; 0 without one.
    virtual float referenceAngle() const;
    // A body of a connected object is replaced (the avatar's rebuild): before, the world anchor of the
    // first Box2D joint on that object's side ((0, 0) without one) and the joint's value (its
    // reference angle, a distance joint's length) are noted; after, reattach makes the Box2D joints
    // again at that anchor with that value, so that the tie holds as it did.
    b2Vec2 anchorOn(const GameObject* object) const;
    virtual float currentValue() const { return referenceAngle(); }
    void reattach(const b2Vec2& anchor, float value);

    // side 0 is object A, side 1 object B; null lets go.
    void setConnectedObject(int32_t side, GameObject* object);
    // Sets one side and keeps the joint registry's attachments in step, nothing more: no links, no
    // Box2D joints (the world's keeping of avatar links across a new set of avatars).
    void storeConnection(int32_t side, GameObject* object);
    GameObject* objectA() const { return m_objects[0]; }
    GameObject* objectB() const { return m_objects[1]; }
    // Called by the world's reset with its flag word: the Box2D joints are made anew.
    virtual void resetJoint(int32_t) { rebuildPhysicsJoints(); }

    void setEnabled(bool enabled, bool apply);
    // The enabler switches the joint; a restart's restore writes the flag alone (the reset makes
    // the Box2D joints anyway).
    std::optional<bool> logicSwitch() const override { return m_enabled; }
    void setLogicSwitch(bool on, bool restoring) override { setEnabled(on, !restoring); }
    void setJointCount(int32_t count);
    void setCollideConnected(bool collide);
    void setAnchorDynamic(bool dynamic) { m_anchorDynamic = dynamic; }
    bool enabled() const { return m_enabled; }
    int32_t jointCount() const { return m_jointCount; }
    bool collideConnected() const { return m_collideConnected; }
    bool anchorDynamic() const { return m_anchorDynamic; }
    const std::vector<b2Joint*>& physicsJoints() const;
    b2Body* anchorBody() const;

    // The first avatar found through the joints from A, then from B; null for none.
    GameObject* findAvatarRoot() const;
    // The joint, then every object and joint reachable from it, each once.
    void collectStructure(std::vector<GameObject*>& members) const;

protected:
    // A joint of the world (null: made on its own), which it knows before its first step.
    explicit Joint(World* world = nullptr) : GameObject(world) {}
    // The kind's definition and the editor icon name ("gfx") from the "joints" of tools.xml.
    void lookUpDefinition(const char* kindName);
    // A detached copy of the other joint's placement, joint count and flags: no connections, no
    // Box2D joints.
    void copyJointBase(const Joint& other);
    // The common defaults (properties 54, 61, 62 and 102).
    void loadCommonDefaults();
    // The id of an object in a record, and back; a player's avatar is named by its slot in the
    // world.
    static int16_t objectId(const World* world, const GameObject* object, const SaveMap& saveMap);
    static GameObject* resolveObjectId(const World* world, int16_t id, const ObjectTable& objects,
                                       bool olderVersion);
    void writeCommonRecord(ByteBuffer& buffer, const SaveMap& saveMap) const;
    // Reads the connections and the four bytes; versions 1 and 2 begin with the position. The
    // objects are connected by connectRead once the kind's settings are read too.
    void readCommonRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                          GameObject* (&connected)[2]);
    void connectRead(GameObject* const (&connected)[2]);

    // Fills the kind's Box2D definition for bodies a and b and makes one joint with it.
    virtual b2Joint* createOnePhysicsJoint(b2World* world, b2Body* a, b2Body* b, const b2Vec2& position,
                                           float angle) {
        (void)world, (void)a, (void)b, (void)position, (void)angle;
        return nullptr;
    }
    // Runs `apply` on every live Box2D joint of the object, waking both bodies.
    template <typename JointType, typename Apply> void applyToPhysicsJoints(Apply apply) {
        for (b2Joint* joint : physicsJoints()) {
            apply(static_cast<JointType*>(joint));
            joint->GetBodyA()->SetAwake(true);
            joint->GetBodyB()->SetAwake(true);
        }
    }

    void destroyPhysicsJoints();
    void destroyAnchorBody();
    // Answers whether Box2D joints may be made now.
    bool ensureJointBodies();

    // While reattach makes the Box2D joints: the value they take in place of the bodies' present one.
    std::optional<float> m_heldValue;
    GameObject* m_objects[2] = {nullptr, nullptr};
    const XmlNode* m_definition = nullptr;
    mutable std::vector<b2Joint*> m_physicsJoints;
    mutable b2Body* m_anchorBody = nullptr;
    int32_t m_jointCount = 1;
    bool m_collideConnected = false;
    bool m_enabled = true;
    bool m_anchorDynamic = false;

private:
    // Drops joints and the anchor body that the current physics world no longer holds.
    void dropStale() const;
    void relinkStructureOf(GameObject* object, bool link);
    void relinkStructure(bool link);
    static bool linkingActive(const World* world);
    std::string m_gfx;
};

} // namespace q
