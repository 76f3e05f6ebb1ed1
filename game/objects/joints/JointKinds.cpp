/*
 * Implements the four joint kinds of a level (pin, weld, slider and distance) on top of Box2D
 * joints, with the static body and icon that stand for a joint in the editor. The factory creates
 * a joint and loads its defaults; a record or a copy then replaces settings, and the editor handle
 * is placed last. Box2D joints are built one body pair at a time from the stored members, and one
 * placed joint may own several. The setters of limits, motor and single spring values store the
 * member and also update the live joints, while reading a record only stores.
 */
#include "game/objects/joints/JointKinds.h"

#include "game/objects/core/CheckedRead.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace q {

namespace {

// The anchors of a pin or weld at the joint position and the reference angle of the two bodies.
template <typename Def> void pinAt(Def& def, b2Body* a, b2Body* b, const b2Vec2& position) {
    // Both anchors are the same world point in each body's own frame. The reference angle makes
    // the present pose the zero of the joint: bodies at 0.5 and 0.75 give 0.25, and the joint
    // angle starts at 0.
    def.localAnchorA = a->GetLocalPoint(position);
    def.localAnchorB = b->GetLocalPoint(position);
    def.referenceAngle = b->GetAngle() - a->GetAngle();
}

void finishDefinition(b2JointDef& def, b2Body* a, b2Body* b, bool collide, const Joint* owner) {
    def.bodyA = a;
    def.bodyB = b;
    def.collideConnected = collide;
    // The pointer is stored as a Joint, so it must be cast back to Joint and not to a derived
    // class.
    def.userData.pointer = reinterpret_cast<uintptr_t>(owner);
}

float firstReferenceAngle(const std::vector<b2Joint*>& joints) {
    if (joints.empty()) {
        return 0.0f;
    }
    // The first joint speaks for all of them. Types without a reference angle, such as the
    // distance joint, give 0, as an empty list does.
    b2Joint* joint = joints.front();
    switch (joint->GetType()) {
    case e_revoluteJoint:
        return static_cast<b2RevoluteJoint*>(joint)->GetReferenceAngle();
    case e_weldJoint:
        return static_cast<b2WeldJoint*>(joint)->GetReferenceAngle();
    case e_prismaticJoint:
        return static_cast<b2PrismaticJoint*>(joint)->GetReferenceAngle();
    default:
        return 0.0f;
    }
}

// The stiffness and damping of a spring of the frequency and damping ratio between the two bodies'
// present masses: turning for a weld, along the line for a distance joint. Making a joint and
// changing the spring of a live one both go through here. A frequency of 0 is rigid: none of either.
void springBetween(bool turning, float frequency, float dampingRatio, const b2Body* a, const b2Body* b,
                   float& stiffness, float& damping) {
    stiffness = 0.0f;
    damping = 0.0f;
    // Written as a negated comparison so that a NaN counts as rigid too, along with zero and
    // negative values. The outputs are already 0 by then, so the caller can use them either way.
    if (!(frequency > 0.0f)) {
        return;
    }
    if (turning) {
        // Box2D scales with the reduced inertia here and with the reduced mass below. For a
        // reduced mass of 2 at 1 Hz and ratio 0.5, the stiffness is 2 * 6.28 * 6.28, about 79, and
        // the damping about 12.6. The result fits only this pair of bodies.
        b2AngularStiffness(stiffness, damping, frequency, dampingRatio, a, b);
    } else {
        b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
    }
}

} // namespace

// The editor's handle of every kind

void PlacedJoint::createBody(const Position& position, float angle) {
    World* world = this->world();
    if (!world || !world->levelBeingEdited() || !world->m_physicsWorld) {
        return;
    }
    // The own body only: the anchor body holds the Box2D joints of a joint with one object.
    GameObject::destroyBody();
    m_body = world->createStaticBody(this, position, angle);
    world->tagBody(this);
    if (WorldServices::attachShape) {
        WorldServices::attachShape(m_body, xmlTextAttributeOr(m_definition, "collision", ""));
    }
    storePlacementFromBody();
    computeBoundingRadius();
}

void PlacedJoint::createEditorSprite() {
    World* world = this->world();
    if (!world || !world->m_editor || !m_body) {
        return;
    }
    const std::string shape = xmlTextAttributeOr(m_definition, "collision", "");
    // Without the hook the icon is anchored at its centre.
    engine::Sprite* sprite = makeBodyIcon(
        name(), WorldServices::shapeAnchor ? WorldServices::shapeAnchor(shape) : engine::Point(0.5f, 0.5f));
    if (sprite && world->m_renderLayer) {
        // -999: the sprite's order within its band is its draw order.
        world->m_renderLayer->addSprite(sprite, layer(), zOrder(), -999, false);
    }
}

void PlacedJoint::resetJoint(int32_t flags) {
    // The picking body comes back before the base class handles the Box2D joints. A body that
    // still exists is kept.
    if (!m_body) {
        createBody(m_placementPosition, m_placementAngle);
    }
    Joint::resetJoint(flags);
}

void PlacedJoint::placeEditorHandle() {
    // The order matters: createEditorSprite does nothing while there is no body.
    createBody(m_placementPosition, m_placementAngle);
    createEditorSprite();
}

// The common limit and motor record of the revolute and prismatic kinds (18 bytes).
template <typename B>
int32_t LimitedMotorJoint<B>::writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    writeCommonRecord(buffer, saveMap);
    // One byte, four floats and one byte, in the order in which readLimitsAndMotorRecord takes
    // them. The record carries no field names, so both sides must change together.
    buffer.appendByte(m_limitEnabled ? 1 : 0);
    buffer.appendFloat(m_lower);
    buffer.appendFloat(m_upper);
    buffer.appendFloat(m_maxMotor);
    buffer.appendFloat(m_motorSpeed);
    buffer.appendByte(m_motorEnabled ? 1 : 0);
    return 0;
}

template <typename B> void LimitedMotorJoint<B>::readLimitsAndMotorRecord(ByteBuffer& buffer) {
    // These are plain assignments: the limits are not clamped against each other and live joints
    // are not told. The callers check the buffer for failure once, after all the fields.
    m_limitEnabled = buffer.readByte() != 0;
    m_lower = CheckedRead::value(buffer);
    m_upper = CheckedRead::value(buffer);
    m_maxMotor = CheckedRead::value(buffer);
    m_motorSpeed = CheckedRead::value(buffer);
    m_motorEnabled = buffer.readByte() != 0;
}

template <typename B> float LimitedMotorJoint<B>::referenceAngle() const {
    return firstReferenceAngle(physicsJoints());
}

template <typename B> void LimitedMotorJoint<B>::loadLimitsAndMotorDefaults(int32_t first) {
    // Defaults are floats, so a switch is on for any value but 0. The six follow one another: with
    // first = 55, the motor switch is 55, the speed 56, the maximum 57, the limit switch 58 and
    // the limits 59 and 60.
    m_motorEnabled = propertyDefaultValue(first) != 0.0f;
    m_motorSpeed = propertyDefaultValue(first + 1);
    m_maxMotor = propertyDefaultValue(first + 2);
    m_limitEnabled = propertyDefaultValue(first + 3) != 0.0f;
    m_lower = propertyDefaultValue(first + 4);
    m_upper = propertyDefaultValue(first + 5);
}

// The member templates are defined in this source file, so each joint type used with them needs an
// instantiation here, or the program fails to link.
template class LimitedMotorJoint<b2RevoluteJoint>;
template class LimitedMotorJoint<b2PrismaticJoint>;

void registerJointClasses() {
    registerObjectCreator(ObjectType::Joint, [](World* world, int32_t kind) -> GameObject* {
        GameObject* joint = nullptr;
        // The numbers must agree with what kind() returns in each class.
        switch (kind) {
        case 0:
            joint = new JointRevolute(world);
            break;
        case 1:
            joint = new JointWeld(world);
            break;
        case 2:
            joint = new JointPrismatic(world);
            break;
        case 3:
            joint = new JointDistance(world);
            break;
        default:
            return nullptr;
        }
        // The constructors load no defaults, so it is done here, once the object is complete and
        // the virtual call reaches its own kind. clone() skips this step and takes the source's
        // settings.
        joint->loadDefaults();
        return joint;
    });
}

// Revolute

JointRevolute::JointRevolute(World* world) : LimitedMotorJoint(world) {
    lookUpDefinition("revolute");
}

void JointRevolute::loadDefaults() {
    loadCommonDefaults();
    loadLimitsAndMotorDefaults(55);
}

GameObject* JointRevolute::clone() const {
    auto* copy = new JointRevolute(world());
    copy->copyJointBase(*this);
    copy->copySettingsFrom(*this);
    // The handle comes last because it is built from the copy's placement.
    copy->placeEditorHandle();
    return copy;
}

void JointRevolute::copySettingsFrom(const Joint& other) {
    Joint::copySettingsFrom(other);
    // The cast is unchecked, so the other joint must be a pin. The setter is passed along because
    // Box2D names the motor maximum differently for pins and sliders.
    copyLimitsAndMotorFrom(static_cast<const JointRevolute&>(other), &b2RevoluteJoint::SetMaxMotorTorque);
}

b2Joint* JointRevolute::createOnePhysicsJoint(b2World* world, b2Body* a, b2Body* b, const b2Vec2& position,
                                              float) {
    b2RevoluteJointDef def;
    finishDefinition(def, a, b, m_collideConnected, this);
    pinAt(def, a, b, position);
    // Must follow pinAt, which writes the angle between the present poses. A held value replaces
    // it: with bodies at 0.5 and 0.75 and a held 0.1, the joint angle starts at 0.15 instead of 0,
    // and the limits count from there.
    def.referenceAngle = m_heldValue.value_or(def.referenceAngle);
    def.enableLimit = m_limitEnabled;
    def.lowerAngle = m_lower;
    def.upperAngle = m_upper;
    def.enableMotor = m_motorEnabled;
    def.motorSpeed = m_motorSpeed;
    def.maxMotorTorque = m_maxMotor;
    return world->CreateJoint(&def);
}

int32_t JointRevolute::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                  const ObjectSet&) {
    // A record below version 1 takes nothing from the buffer and leaves the settings as they are.
    if (version >= 1) {
        GameObject* connected[2] = {nullptr, nullptr};
        readCommonRecord(version, buffer, objects, connected);
        readLimitsAndMotorRecord(buffer);
        // On failure the joint is neither connected nor given a handle, though some members may
        // already hold values from the record.
        if (buffer.failed()) {
            return 1;
        }
        connectRead(connected);
    }
    placeEditorHandle();
    return 0;
}

// Weld and distance springs

void SpringJoint::loadDefaults() {
    loadCommonDefaults();
    m_frequency = propertyDefaultValue(63);
    m_dampingRatio = propertyDefaultValue(64);
}

void SpringJoint::copySettingsFrom(const Joint& other) {
    const auto& from = static_cast<const SpringJoint&>(other);
    // setSpring only stores the two values. Live Box2D joints are not touched by it, unlike with
    // setFrequency and setDampingRatio.
    setSpring(from.m_frequency, from.m_dampingRatio);
    Joint::copySettingsFrom(other);
}

void SpringJoint::setFrequency(float frequency) {
    // An equal value returns early, so setting the same frequency again does not refit the spring
    // to bodies whose mass has changed.
    if (frequency == m_frequency) {
        return;
    }
    // Stored first, because applySpringToPhysicsJoints reads the member.
    m_frequency = frequency;
    applySpringToPhysicsJoints();
}

void SpringJoint::setDampingRatio(float dampingRatio) {
    if (dampingRatio == m_dampingRatio) {
        return;
    }
    m_dampingRatio = dampingRatio;
    applySpringToPhysicsJoints();
}

int32_t SpringJoint::writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    writeCommonRecord(buffer, saveMap);
    // The damping ratio goes before the frequency, and readRecord takes them in that order. Both
    // are floats, so a swap on one side would exchange them without any read error.
    buffer.appendFloat(m_dampingRatio);
    buffer.appendFloat(m_frequency);
    return 0;
}

int32_t SpringJoint::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                const ObjectSet&) {
    if (version >= 1) {
        GameObject* connected[2] = {nullptr, nullptr};
        readCommonRecord(version, buffer, objects, connected);
        m_dampingRatio = CheckedRead::nonNegative(buffer);
        m_frequency = CheckedRead::nonNegative(buffer);
        if (buffer.failed()) {
            return 1;
        }
        connectRead(connected);
    }
    placeEditorHandle();
    return 0;
}

// Weld

JointWeld::JointWeld(World* world) : SpringJoint(world) {
    lookUpDefinition("weld");
}

GameObject* JointWeld::clone() const {
    auto* copy = new JointWeld(world());
    copy->copyJointBase(*this);
    copy->copySettingsFrom(*this);
    copy->placeEditorHandle();
    return copy;
}

float JointWeld::referenceAngle() const {
    return firstReferenceAngle(physicsJoints());
}

b2Joint* JointWeld::createOnePhysicsJoint(b2World* world, b2Body* a, b2Body* b, const b2Vec2& position,
                                          float) {
    b2WeldJointDef def;
    finishDefinition(def, a, b, m_collideConnected, this);
    pinAt(def, a, b, position);
    // As for the pin, a held angle replaces the one that pinAt has just measured.
    def.referenceAngle = m_heldValue.value_or(def.referenceAngle);
    // Stiffness 0 is a rigid weld; a frequency turns into the stiffness and damping of the two
    // bodies' present masses.
    springBetween(true, m_frequency, m_dampingRatio, a, b, def.stiffness, def.damping);
    return world->CreateJoint(&def);
}

void JointWeld::applySpringToPhysicsJoints() {
    for (b2Joint* joint : physicsJoints()) {
        // The cast relies on createOnePhysicsJoint of this class making nothing but weld joints.
        // The spring is worked out anew for each joint, since each may hold bodies of other
        // masses.
        auto* weld = static_cast<b2WeldJoint*>(joint);
        float stiffness = 0.0f;
        float damping = 0.0f;
        springBetween(true, m_frequency, m_dampingRatio, joint->GetBodyA(), joint->GetBodyB(), stiffness,
                      damping);
        weld->SetStiffness(stiffness);
        weld->SetDamping(damping);
    }
}

// Prismatic

JointPrismatic::JointPrismatic(World* world) : LimitedMotorJoint(world) {
    lookUpDefinition("prismatic");
}

void JointPrismatic::loadDefaults() {
    loadCommonDefaults();
    loadLimitsAndMotorDefaults(67);
}

GameObject* JointPrismatic::clone() const {
    auto* copy = new JointPrismatic(world());
    copy->copyJointBase(*this);
    copy->copySettingsFrom(*this);
    copy->placeEditorHandle();
    return copy;
}

void JointPrismatic::copySettingsFrom(const Joint& other) {
    Joint::copySettingsFrom(other);
    copyLimitsAndMotorFrom(static_cast<const JointPrismatic&>(other), &b2PrismaticJoint::SetMaxMotorForce);
}

b2Joint* JointPrismatic::createOnePhysicsJoint(b2World* world, b2Body* a, b2Body* b, const b2Vec2& position,
                                               float angle) {
    b2PrismaticJointDef def;
    // Angle 0 gives the axis (0, -1) and a quarter turn gives (1, 0). Initialize also sets the
    // anchors and measures the reference angle, so the held value can replace that only
    // afterwards.
    def.Initialize(a, b, position, b2Vec2(std::sin(angle), -std::cos(angle)));
    def.referenceAngle = m_heldValue.value_or(def.referenceAngle);
    finishDefinition(def, a, b, m_collideConnected, this);
    def.enableLimit = m_limitEnabled;
    def.lowerTranslation = m_lower;
    def.upperTranslation = m_upper;
    def.enableMotor = m_motorEnabled;
    def.maxMotorForce = m_maxMotor;
    def.motorSpeed = m_motorSpeed;
    return world->CreateJoint(&def);
}

int32_t JointPrismatic::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                   const ObjectSet&) {
    if (version < 1) {
        placeEditorHandle();
        return 0;
    }
    GameObject* connected[2] = {nullptr, nullptr};
    readCommonRecord(version, buffer, objects, connected);
    // Version 1 has no axis and no limit or motor settings: the defaults stay.
    if (version >= 2) {
        // Version 2 alone has the angle at this point. From version 3 on the limits follow the
        // common part directly, and reading an angle there would shift every later field by one
        // float.
        if (version == 2) {
            m_placementAngle = CheckedRead::value(buffer);
        }
        readLimitsAndMotorRecord(buffer);
    }
    if (buffer.failed()) {
        return 1;
    }
    connectRead(connected);
    // Placed after the read so that the picking body takes the angle of a version 2 record.
    placeEditorHandle();
    return 0;
}

// Distance

JointDistance::JointDistance(World* world) : SpringJoint(world) {
    lookUpDefinition("distance");
}

GameObject* JointDistance::clone() const {
    auto* copy = new JointDistance(world());
    copy->copyJointBase(*this);
    copy->copySettingsFrom(*this);
    copy->placeEditorHandle();
    return copy;
}

float JointDistance::currentValue() const {
    const std::vector<b2Joint*>& joints = physicsJoints();
    if (joints.empty() || joints.front()->GetType() != e_distanceJoint) {
        return 0.0f;
    }
    // This is the rest length set in the joint, not the distance between the bodies at the moment,
    // which differs while a spring is stretched.
    return static_cast<const b2DistanceJoint*>(joints.front())->GetLength();
}

b2Joint* JointDistance::createOnePhysicsJoint(b2World* world, b2Body* a, b2Body* b, const b2Vec2&, float) {
    b2DistanceJointDef def;
    finishDefinition(def, a, b, m_collideConnected, this);
    // The anchors are the body origins, which is why the length below is measured between the
    // GetPosition points and the joint's own position and angle go unused.
    def.localAnchorA.SetZero();
    def.localAnchorB.SetZero();
    // A held length wins over the measured one. Origins at (0, 0) and (3, 4) give 5; two bodies on
    // the same point give b2_linearSlop, so the length never reaches 0.
    def.length =
        std::max(m_heldValue.value_or(b2Distance(a->GetPosition(), b->GetPosition())), b2_linearSlop);
    if (m_frequency > 0.0f) {
        // A spring about the length: free to stretch and compress, pulled back by its stiffness.
        springBetween(false, m_frequency, m_dampingRatio, a, b, def.stiffness, def.damping);
        def.minLength = 0.0f;
        def.maxLength = FLT_MAX;
    } else {
        // Box2D holds the length rigidly only when the two bounds meet.
        def.stiffness = 0.0f;
        def.damping = 0.0f;
        def.minLength = def.length;
        def.maxLength = def.length;
    }
    return world->CreateJoint(&def);
}

void JointDistance::applySpringToPhysicsJoints() {
    for (b2Joint* joint : physicsJoints()) {
        auto* distance = static_cast<b2DistanceJoint*>(joint);
        // The same choice as in createOnePhysicsJoint, so a joint changed while live behaves like
        // one made with the new settings. The bounds must change with the stiffness, for equal
        // bounds would keep a spring rigid.
        if (m_frequency > 0.0f) {
            float stiffness = 0.0f;
            float damping = 0.0f;
            springBetween(false, m_frequency, m_dampingRatio, joint->GetBodyA(), joint->GetBodyB(), stiffness,
                          damping);
            distance->SetStiffness(stiffness);
            distance->SetDamping(damping);
            distance->SetMinLength(0.0f);
            distance->SetMaxLength(FLT_MAX);
        } else {
            // Rigid again: the two bounds close on the length the joint holds.
            distance->SetStiffness(0.0f);
            distance->SetDamping(0.0f);
            // GetLength is the rest length: a spring of length 5 stretched to 6 gets both bounds
            // at 5 and is pulled back to it.
            distance->SetMinLength(distance->GetLength());
            distance->SetMaxLength(distance->GetLength());
        }
    }
}

} // namespace q
