#pragma once

#include "game/world/core/Joint.h"

#include <algorithm>

namespace q {

// Installs the creators of the four joint kinds with the object factory.
void registerJointClasses();

// What the four kinds show while a level is edited: a static picking body of the definition's
// "collision" shape at the joint, which the editor's touch and area picking find as they find any
// other object, and the icon of the definition's "gfx" frame on it. Neither exists in play nor while
// the editor plays the level, so the physics of play never meets them.
class PlacedJoint : public Joint {
public:
    explicit PlacedJoint(World* world) : Joint(world) {}
    // While editing: the picking body at the point (the anchor body stays), its tag the world's
    // next one; the placement and bounding radius are taken back from it. Otherwise nothing.
    void createBody(const Position& position, float angle) override;
    // Once the picking body exists: the icon at the body, anchored as the "collision" shape says, in
    // the render layer at the joint's draw order. Nothing when the frame is not loaded.
    void createEditorSprite() override;
    // The world's reset took the picking body with the old physics world: it is made again (while
    // editing), then the Box2D joints.
    void resetJoint(int32_t flags) override;
    // The body and the icon at the placement: the end of a read, of a copy or of a joint made in code.
    void placeEditorHandle();
};

// The limits and the motor that the pin and the slider share, kept here and applied at once to every
// live Box2D joint of type B. The kinds name them in their own units (angles or translations,
// torque or force).
template <typename B> class LimitedMotorJoint : public PlacedJoint {
public:
    explicit LimitedMotorJoint(World* world) : PlacedJoint(world) {}
    void setLimitEnabled(bool value) {
        if (value == m_limitEnabled)
            return;
        m_limitEnabled = value;
        applyToPhysicsJoints<B>([&](B* j) { j->EnableLimit(value); });
    }
    void setMotorSpeed(float value) {
        if (value == m_motorSpeed)
            return;
        m_motorSpeed = value;
        applyToPhysicsJoints<B>([&](B* j) { j->SetMotorSpeed(value); });
    }
    void setMotorEnabled(bool value) {
        if (value == m_motorEnabled)
            return;
        m_motorEnabled = value;
        applyToPhysicsJoints<B>([&](B* j) { j->EnableMotor(value); });
    }
    bool limitEnabled() const { return m_limitEnabled; }
    float motorSpeed() const { return m_motorSpeed; }
    bool motorEnabled() const { return m_motorEnabled; }
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    float referenceAngle() const override;

protected:
    // The lower limit never passes the upper one, nor the upper the lower.
    void setLowerLimit(float value) {
        value = std::min(value, m_upper);
        if (value == m_lower)
            return;
        m_lower = value;
        applyToPhysicsJoints<B>([&](B* j) { j->SetLimits(m_lower, m_upper); });
    }
    void setUpperLimit(float value) {
        value = std::max(value, m_lower);
        if (value == m_upper)
            return;
        m_upper = value;
        applyToPhysicsJoints<B>([&](B* j) { j->SetLimits(m_lower, m_upper); });
    }
    template <typename SetMax> void setMaxMotor(float value, SetMax setMax) {
        if (value == m_maxMotor)
            return;
        m_maxMotor = value;
        applyToPhysicsJoints<B>([&](B* j) { (j->*setMax)(value); });
    }
    // The limits and motor of a record.
    void readLimitsAndMotorRecord(ByteBuffer& buffer);
    // The six defaults from the editable properties `first` on: motor on, speed, maximum, limit on,
    // lower, upper.
    void loadLimitsAndMotorDefaults(int32_t first);
    // Another joint's limits and motor, through the setters so that live joints follow.
    template <typename SetMax> void copyLimitsAndMotorFrom(const LimitedMotorJoint& from, SetMax setMax) {
        setLimitEnabled(from.m_limitEnabled);
        setLowerLimit(from.m_lower);
        setUpperLimit(from.m_upper);
        setMaxMotor(from.m_maxMotor, setMax);
        setMotorSpeed(from.m_motorSpeed);
        setMotorEnabled(from.m_motorEnabled);
    }

    bool m_limitEnabled = false;
    float m_lower = 0.0f;
    float m_upper = 0.0f;
    float m_maxMotor = 0.0f;
    float m_motorSpeed = 0.0f;
    bool m_motorEnabled = false;
};

// A pin: B turns about the joint's position on A, optionally within angle limits and driven by a
// motor (radians, newton metres, radians per second).
class JointRevolute : public LimitedMotorJoint<b2RevoluteJoint> {
public:
    // A pin of the world (null: made on its own).
    explicit JointRevolute(World* world);
    int32_t kind() const override { return 0; }
    void loadDefaults() override;
    GameObject* clone() const override;
    void copySettingsFrom(const Joint& other) override;
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    void setLowerAngle(float value) { setLowerLimit(value); }
    void setUpperAngle(float value) { setUpperLimit(value); }
    void setMaxMotorTorque(float value) { setMaxMotor(value, &b2RevoluteJoint::SetMaxMotorTorque); }
    float lowerAngle() const { return m_lower; }
    float upperAngle() const { return m_upper; }
    float maxMotorTorque() const { return m_maxMotor; }

protected:
    b2Joint* createOnePhysicsJoint(b2World* world, b2Body* a, b2Body* b, const b2Vec2& position,
                                   float angle) override;
};

// The spring settings that the weld and the distance joint share: a frequency above 0 makes the
// joint springy, with the damping ratio. They take effect when the Box2D joints are next made.
class SpringJoint : public PlacedJoint {
public:
    explicit SpringJoint(World* world) : PlacedJoint(world) {}
    void loadDefaults() override;
    void copySettingsFrom(const Joint& other) override;
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;
    float frequency() const { return m_frequency; }
    float dampingRatio() const { return m_dampingRatio; }
    void setSpring(float frequency, float dampingRatio) {
        m_frequency = frequency;
        m_dampingRatio = dampingRatio;
    }
    // Each changes the member only when it differs, and then the live Box2D joints at once: their
    // stiffness and damping for the two bodies' present masses, as the making of a joint gives them.
    void setFrequency(float frequency);
    void setDampingRatio(float dampingRatio);

protected:
    virtual void applySpringToPhysicsJoints() {}
    float m_frequency = 0.0f;
    float m_dampingRatio = 0.0f;
};

// Holds B to A at their present relative placement; a frequency above 0 makes the hold springy.
class JointWeld : public SpringJoint {
public:
    explicit JointWeld(World* world);
    int32_t kind() const override { return 1; }
    GameObject* clone() const override;
    float referenceAngle() const override;

protected:
    b2Joint* createOnePhysicsJoint(b2World* world, b2Body* a, b2Body* b, const b2Vec2& position,
                                   float angle) override;
    void applySpringToPhysicsJoints() override;
};

// B slides along the axis (sin angle, -cos angle) through the joint's position, optionally within
// translation limits and driven by a motor (metres, newtons, metres per second). The joint's angle
// is its axis, so it alone of the kinds may be rotated.
class JointPrismatic : public LimitedMotorJoint<b2PrismaticJoint> {
public:
    explicit JointPrismatic(World* world);
    int32_t kind() const override { return 2; }
    bool canRotate() const override { return true; }
    void loadDefaults() override;
    GameObject* clone() const override;
    void copySettingsFrom(const Joint& other) override;
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    void setLowerTranslation(float value) { setLowerLimit(value); }
    void setUpperTranslation(float value) { setUpperLimit(value); }
    void setMaxMotorForce(float value) { setMaxMotor(value, &b2PrismaticJoint::SetMaxMotorForce); }
    float lowerTranslation() const { return m_lower; }
    float upperTranslation() const { return m_upper; }
    float maxMotorForce() const { return m_maxMotor; }

protected:
    b2Joint* createOnePhysicsJoint(b2World* world, b2Body* a, b2Body* b, const b2Vec2& position,
                                   float angle) override;
};

// Keeps the two bodies' origins at the distance they had when the joint was made: rigidly at
// frequency 0, as a spring above it.
class JointDistance : public SpringJoint {
public:
    explicit JointDistance(World* world);
    int32_t kind() const override { return 3; }
    GameObject* clone() const override;
    // The length the joint holds.
    float currentValue() const override;

protected:
    b2Joint* createOnePhysicsJoint(b2World* world, b2Body* a, b2Body* b, const b2Vec2& position,
                                   float angle) override;
    void applySpringToPhysicsJoints() override;
};

} // namespace q
