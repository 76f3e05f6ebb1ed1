#pragma once

#include "game/logic/Trigger.h"
#include "services/util/XmlAttributes.h"

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>

namespace engine {
class Sprite;
}

namespace q::SignalSystem {

// A push button (trigger kind 1): a base body and a cap 1.6 m above it on a prismatic joint
// (0.6 m of travel), held by a weld until something presses the cap from above. The press
// unlocks the cap and starts the joint's motor, which drives it down; when it has travelled the
// whole 0.6 m the button fires output 0 once, plays its sound, lights up and stays down until the
// next restart, which re-arms it whatever resetAtCheckpoint says. Its update runs while time is
// stopped too. The base uses the object's body and tag; the cap has its own.
class TriggerButton : public Trigger {
public:
    static constexpr float CapHeight = 1.6f;
    static constexpr float Travel = 0.6f;
    // The shaft sits one float step below 0.7 m under the cap.
    static constexpr float ShaftOffset = -0.70000005f;
    static constexpr int32_t PressSound = 46;
    static constexpr int32_t FireSound = 48;

    TriggerButton();
    ~TriggerButton() override;

    std::string name() const override { return "Button trigger"; }
    int32_t outputPropertyId(int32_t) const override { return 41; }
    bool canRotate() const override { return true; }
    bool canScale() const override { return true; }
    bool editorCapabilityA() const override { return true; }

    void loadDefaults() override;
    GameObject* clone() const override;
    void createBody(const Position& position, float angle) override;
    // Both joints, the cap body, then the base body.
    void destroyBody() override;
    void destroyNode() override;
    void setPosition(const Position& position) override;
    void setAngle(float angle) override;
    void setVisible(bool visible) override;
    // Frozen makes both bodies static; unfrozen, the cap is dynamic by the flag word and the base
    // by baseDynamic.
    void setFrozen(bool frozen) override;
    int32_t tag(b2Body* body) const override;
    void setTag(b2Body* body, int32_t tag) override;
    void handleContact(GameObject* other, void* record) override;
    void onJointDestroyed(b2Joint* joint) override;
    void resetAtRestart(bool checkpointRestart) override;
    void toggleMirror() override;
    void applyCollisionFilter(const b2Filter& filter) override;
    void update() override;

    // The state the display interpolates from: the base transform, the cap position and the glow.
    void capturePlacement();
    // Places the sprites at `fraction` between the captured state and the bodies' present one.
    void placeSprites(float fraction);

    // Trigger base, the five body parameters, byte baseDynamic. Versions 18 to 25 put float x,
    // y and angle after the base and keep the flag bytes beside the body parameters; older records
    // are not readable. Every button read counts in the world's buttons.
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers) override;

    // The translation of the travel joint: 0 up, -0.6 fully down.
    float travel() const;
    b2Body* capBody() const { return m_capBody; }
    b2PrismaticJoint* travelJoint() const { return m_travelJoint; }
    b2WeldJoint* lockJoint() const { return m_lockJoint; }
    const std::set<b2Fixture*>& capFixtures() const { return m_capFixtures; }

    const XmlNode* definition = nullptr;
    bool pressed = false;
    bool mirrored = false;
    bool baseDynamic = false;
    b2Vec2 m_pendingForce{0.0f, 0.0f};
    float m_pendingTorque = 0.0f;
    // Forces that other objects deposit this tick (magnets, fans, force objects, emitter pushes).
    b2Vec2 pendingForce() const override { return m_pendingForce; }
    float pendingTorque() const override { return m_pendingTorque; }
    void setPendingForce(const b2Vec2& force, float torque) override {
        m_pendingForce = force;
        m_pendingTorque = torque;
    }
    b2Vec2 capPreviousPosition{0.0f, 0.0f};
    int32_t capTag = 0;
    int32_t pressTick = -1;
    uint8_t glowLevel = 0;
    uint8_t previousGlowLevel = 0;

private:
    // Makes the weld that holds the cap where it stands against the base.
    void createLockJoint();
    void destroyJoints();
    void press();
    void playSound(int32_t eventId) const;
    void buildSprites();
    // Puts the cap at its place above the base, turned with it.
    void placeCapOnBase();

    b2Body* m_capBody = nullptr;
    b2PrismaticJoint* m_travelJoint = nullptr;
    b2WeldJoint* m_lockJoint = nullptr;
    std::set<b2Fixture*> m_capFixtures;
    // shaft, cap, base light 1, base light 2, light, glow; the base sprite is the object's own.
    std::array<engine::Sprite*, 6> m_sprites{};
};

} // namespace q::SignalSystem
