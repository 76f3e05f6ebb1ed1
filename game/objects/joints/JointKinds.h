#pragma once

#include "game/world/core/Joint.h"

namespace q {

// Installs the creators of the four joint kinds with the object factory.
void registerJointClasses();

// A pin: B turns about the joint's position on A, optionally within angle limits and driven by a
// motor (radians, newton metres, radians per second).
class JointRevolute : public Joint {
public:
    JointRevolute();
    int32_t kind() const override { return 0; }
    void loadDefaults() override;
    GameObject* clone() const override;
    void copySettingsFrom(const Joint& other) override;
    float referenceAngle() const override;
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    void setLimitEnabled(bool value);
    void setLowerAngle(float value);
    void setUpperAngle(float value);
    void setMaxMotorTorque(float value);
    void setMotorSpeed(float value);
    void setMotorEnabled(bool value);
    bool limitEnabled() const { return m_limitEnabled; }
    float lowerAngle() const { return m_lower; }
    float upperAngle() const { return m_upper; }
    float maxMotorTorque() const { return m_maxMotor; }
    float motorSpeed() const { return m_motorSpeed; }
    bool motorEnabled() const { return m_motorEnabled; }

protected:
    b2Joint* createOnePhysicsJoint(b2World* world, b2Body* a, b2Body* b, const b2Vec2& position,
                                   float angle) override;

private:
    bool m_limitEnabled = false;
    float m_lower = 0.0f;
    float m_upper = 0.0f;
    float m_maxMotor = 0.0f;
    float m_motorSpeed = 0.0f;
    bool m_motorEnabled = false;
};

// Holds B to A at their present relative placement; a frequency above 0 makes the hold springy.
class JointWeld : public Joint {
public:
    JointWeld();
    int32_t kind() const override { return 1; }
    void loadDefaults() override;
    GameObject* clone() const override;
    void copySettingsFrom(const Joint& other) override;
    float referenceAngle() const override;
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;
    float frequency() const { return m_frequency; }
    float dampingRatio() const { return m_dampingRatio; }
    void setSpring(float frequency, float dampingRatio) {
        m_frequency = frequency;
        m_dampingRatio = dampingRatio;
    }

protected:
    b2Joint* createOnePhysicsJoint(b2World* world, b2Body* a, b2Body* b, const b2Vec2& position,
                                   float angle) override;

private:
    float m_frequency = 0.0f;
    float m_dampingRatio = 0.0f;
};

// B slides along the axis (sin angle, -cos angle) through the joint's position, optionally within
// translation limits and driven by a motor (metres, newtons, metres per second). The joint's angle
// is its axis, so it alone of the kinds may be rotated.
class JointPrismatic : public Joint {
public:
    JointPrismatic();
    int32_t kind() const override { return 2; }
    bool canRotate() const override { return true; }
    void loadDefaults() override;
    GameObject* clone() const override;
    void copySettingsFrom(const Joint& other) override;
    float referenceAngle() const override;
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    void setLimitEnabled(bool value);
    void setLowerTranslation(float value);
    void setUpperTranslation(float value);
    void setMaxMotorForce(float value);
    void setMotorSpeed(float value);
    void setMotorEnabled(bool value);
    bool limitEnabled() const { return m_limitEnabled; }
    float lowerTranslation() const { return m_lower; }
    float upperTranslation() const { return m_upper; }
    float maxMotorForce() const { return m_maxMotor; }
    float motorSpeed() const { return m_motorSpeed; }
    bool motorEnabled() const { return m_motorEnabled; }

protected:
    b2Joint* createOnePhysicsJoint(b2World* world, b2Body* a, b2Body* b, const b2Vec2& position,
                                   float angle) override;

private:
    bool m_limitEnabled = false;
    float m_lower = 0.0f;
    float m_upper = 0.0f;
    float m_maxMotor = 0.0f;
    float m_motorSpeed = 0.0f;
    bool m_motorEnabled = false;
};

// Keeps the two bodies' origins at the distance they had when the joint was made: rigidly at
// frequency 0, as a spring above it.
class JointDistance : public Joint {
public:
    JointDistance();
    int32_t kind() const override { return 3; }
    void loadDefaults() override;
    GameObject* clone() const override;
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

protected:
    b2Joint* createOnePhysicsJoint(b2World* world, b2Body* a, b2Body* b, const b2Vec2& position,
                                   float angle) override;

private:
    float m_frequency = 0.0f;
    float m_dampingRatio = 0.0f;
};

} // namespace q
