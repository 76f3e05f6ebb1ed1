// The properties of the machines of a level: joints (connections, switches, count, motors, limits
// and springs), obstacles (explosion, health, laser blocking, cutting, shooting and aiming, the
// turret's charge), the lasers obstacles own, the object emitter's area, backgrounds and avatars.
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/LasersContext.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/objects/core/GameObject.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/objects/joints/JointKinds.h"
#include "game/player/Avatar.h"
#include "game/world/core/Joint.h"
#include "game/world/core/World.h"
#include "game/world/sim/PropertyBindings.h"

#include <cmath>

namespace q {

namespace {

// ---- Joints ----

bool isMachineJoint(const GameObject& object) {
    // Both tests must hold, and the type id is compared first, so the cast runs only for objects
    // that call themselves joints. The joint rows then use asJoint, which checks nothing, so this
    // test is what makes their casts valid.
    return object.typeId() == ObjectType::Joint && dynamic_cast<const Joint*>(&object);
}

// Narrows a row to one joint class: rows 55 to 60 take JointRevolute objects, rows 67 to 72
// JointPrismatic ones. Kind must fit the class that the row's read and write cast to.
template <typename Kind> bool isJointKind(const GameObject& object) {
    return object.typeId() == ObjectType::Joint && dynamic_cast<const Kind*>(&object);
}

// An unchecked cast: the object must already have passed isMachineJoint or isJointKind. Any other
// object gives undefined behaviour, not a null to test for.
const Joint& asJoint(const GameObject& object) {
    return static_cast<const Joint&>(object);
}

Joint& asJoint(GameObject& object) {
    return static_cast<Joint&>(object);
}

// Side 0 is objectA and any other value objectB; the link rows use 0 and 1. connectObject passes
// the same number to setConnectedObject, so the two must go on counting sides alike.
template <int Side> GameObject* connectedObject(const GameObject& owner) {
    return Side == 0 ? asJoint(owner).objectA() : asJoint(owner).objectB();
}

// The Box2D joints to the object let go of are made again to the new one at once, not left
// holding the old object until the joints are next made.
template <int Side> void connectObject(GameObject& owner, GameObject* object) {
    Joint& joint = asJoint(owner);
    // Compared before setConnectedObject runs, because it needs the object held until now. Setting
    // the same object again gives false and so leaves the Box2D joints alone.
    const bool changed = connectedObject<Side>(owner) != object;
    joint.setConnectedObject(Side, object);
    // A joint that is off, or has no Box2D joints yet, only gets the new reference, as there is
    // nothing to make again.
    if (changed && joint.enabled() && !joint.physicsJoints().empty()) {
        // Off must come before on. The joint was enabled on entry, so the pair leaves the switch
        // as it was found.
        joint.setEnabled(false, true);
        joint.setEnabled(true, true);
    }
}

void setAnchorDynamic(GameObject& object, float on) {
    Joint& joint = asJoint(object);
    // Flags travel as floats, and every value but zero counts as on: 1 and 0.5 both give true.
    const bool dynamic = on != 0.0f;
    if (joint.anchorDynamic() == dynamic) {
        return;
    }
    joint.setAnchorDynamic(dynamic);
    // Box2D takes no new type while the world steps; the flag is kept all the same.
    if (b2Body* anchor = joint.anchorBody(); anchor && !anchor->GetWorld()->IsLocked()) {
        // The type is switched on the body that exists, so neither the joint nor its Box2D joints
        // are made again here.
        anchor->SetType(dynamic ? b2_dynamicBody : b2_staticBody);
    }
}

// Unchecked like asJoint, but for the class that holds the wanted setting. Rows 63 to 66 test for
// JointWeld or JointDistance and then cast to SpringJoint, so both classes must keep deriving from
// it.
template <typename Kind> const Kind& asKind(const GameObject& object) {
    return static_cast<const Kind&>(object);
}

template <typename Kind> Kind& asKind(GameObject& object) {
    return static_cast<Kind&>(object);
}

// The spring is shown as u = sqrt(frequency / 30), 1 for a rigid joint, and stored as 30 u²,
// where exactly 30 means rigid.
float shownSpring(const GameObject& object) {
    const float frequency = asKind<SpringJoint>(object).frequency();
    // A stored 0 stands for a rigid joint. Without this test the root below would show it as 0
    // instead of 1.
    if (frequency == 0.0f) {
        return 1.0f;
    }
    // A frequency of 7.5 gives 7.5 / 30 = 0.25 and is shown as 0.5; 120 gives 4 and is shown as 2,
    // so u exceeds 1 for frequencies above 30.
    return static_cast<float>(std::sqrt(static_cast<double>(frequency / 30.0f)));
}

void setSpring(GameObject& object, float u) {
    float frequency = 30.0f * (u * u);
    // The exact comparison works because u = 1 or -1 gives 30 without rounding. A value just
    // beside it, such as 0.99 with about 29.4, stays a spring, while 30 itself becomes the 0 that
    // shownSpring reads as rigid.
    if (frequency == 30.0f) {
        frequency = 0.0f;
    }
    asKind<SpringJoint>(object).setFrequency(frequency);
}

// ---- Obstacles ----

const Obstacle* machineObstacle(const GameObject& object) {
    // Gives null for an object of another type as well as for one whose class is not Obstacle, so
    // isMachineObstacle and isObstacleOf need a single test.
    return object.typeId() == ObjectType::Obstacle ? dynamic_cast<const Obstacle*>(&object) : nullptr;
}

bool isMachineObstacle(const GameObject& object) {
    return machineObstacle(object) != nullptr;
}

// Second defaults to First, so a row for one definition names it once and the second comparison
// merely repeats the first. Rows 211 and 218 name two definitions and take either. An object that
// is no obstacle fails before a definition id is read.
template <int32_t First, int32_t Second = First> bool isObstacleOf(const GameObject& object) {
    const Obstacle* obstacle = machineObstacle(object);
    return obstacle && (obstacle->definitionId() == First || obstacle->definitionId() == Second);
}

const Obstacle& asObstacle(const GameObject& object) {
    return static_cast<const Obstacle&>(object);
}

Obstacle& asObstacle(GameObject& object) {
    return static_cast<Obstacle&>(object);
}

// Turns one bit of the obstacle's flags into the 1 or 0 a flag row shows. Row 172 pairs this
// reader with setSoundEnabled instead of setObstacleBit.
template <uint32_t Bit> float obstacleBit(const GameObject& object) {
    return asObstacle(object).hasFlag(Bit) ? 1.0f : 0.0f;
}

template <uint32_t Bit> void setObstacleBit(GameObject& object, float on) {
    asObstacle(object).setFlag(Bit, on != 0.0f);
}

// Every laser of the level traces its beam again, once after the whole selection was written;
// in play the lasers trace every tick anyway.
void retraceLasersWhileEditing(const PropertyMembers& members, float) {
    // The first member's world stands for the whole selection. An empty list or a null first entry
    // gives a null world, and the order of the tests keeps front() from being called on an empty
    // list.
    World* world = members.empty() || !members.front() ? nullptr : members.front()->world();
    // Asked before the world is tested for null, so lasers::editing must accept a null world. The
    // test after it guards the dereference.
    if (!lasers::editing(world)) {
        return;
    }
    if (world) {
        updateAllLaserBeams(*world);
    }
}

// A member shown and taken as a distance, kept as its square.
template <float ObstacleEmitterState::*Member> float shownDistance(const GameObject& object) {
    // A stored 25 is shown as 5. The root is not negative, so the sign of an entered distance does
    // not come back.
    return static_cast<float>(std::sqrt(static_cast<double>(asObstacle(object).emitterState.*Member)));
}

// Writes the square that shownDistance takes the root of: 5 and -5 both store 25. At the rows'
// limits of ±1e6 the square is 1e12, which is well within the range of a float.
template <float ObstacleEmitterState::*Member> void setDistance(GameObject& object, float metres) {
    asObstacle(object).emitterState.*Member = metres * metres;
}

// T is spelled out because the member pointer's type depends on it, and it must match the field's
// declared type for the row to compile. A float holds whole numbers exactly up to 16777216, so
// larger int32_t values may be shown rounded.
template <typename T, T ObstacleEmitterState::*Member> float emitterValue(const GameObject& object) {
    return static_cast<float>(asObstacle(object).emitterState.*Member);
}

// For int32_t fields the cast cuts the fraction, 2.9 becoming 2, which is why those rows are whole
// numbers. Float fields take the value as given. Nothing is clamped here; the limits stand in the
// rows.
template <typename T, T ObstacleEmitterState::*Member> void setEmitterValue(GameObject& object, float value) {
    asObstacle(object).emitterState.*Member = static_cast<T>(value);
}

// A charge time: shown as the ticks a full charge of 100 takes, 0 for the member -1; a whole
// number n is stored as 100 / n, 0 as -1.
template <float ObstacleEmitterState::*Member> float shownChargeTime(const GameObject& object) {
    const float member = asObstacle(object).emitterState.*Member;
    // -1 is tested before the division, which would otherwise show it as -100.
    if (member == -1.0f) {
        return 0.0f;
    }
    // A member of 4 shows 100 / 4 = 25; a member of 3 gives 33.3 and shows 33, since the row deals
    // in whole numbers.
    return std::trunc(100.0f / member);
}

template <float ObstacleEmitterState::*Member> void setChargeTime(GameObject& object, float ticks) {
    // Zero is caught first, so there is no division by zero, and it stores the -1 that
    // shownChargeTime shows as 0. Otherwise 50 ticks store 100 / 50 = 2, and fewer ticks store a
    // larger value.
    asObstacle(object).emitterState.*Member = ticks == 0.0f ? -1.0f : 100.0f / ticks;
}

template <float ComponentBreakable::*Member> float cutValue(const GameObject& object) {
    return asObstacle(object).breakablePart.*Member;
}

// Stores the value as given; a lower limit, where there is one, comes from the row. The reader and
// writer of a row must name the same member, since nothing ties the two together.
template <float ComponentBreakable::*Member> void setCutValue(GameObject& object, float value) {
    asObstacle(object).breakablePart.*Member = value;
}

// The laser an obstacle owns; none for an obstacle whose laser was lost with damaged level data,
// which then reads 0 and takes no write.
Laser* ownedLaser(const GameObject& object) {
    // An object outside a world has no laser to look up. The search runs anew on each call and no
    // pointer is kept, so callers must expect null each time.
    World* world = object.world();
    return world ? findLaserAttachedTo(*world, &object) : nullptr;
}

float ownedLaserOn(const GameObject& object) {
    const Laser* laser = ownedLaser(object);
    return laser && laser->enabled ? 1.0f : 0.0f;
}

float ownedLaserReflections(const GameObject& object) {
    const Laser* laser = ownedLaser(object);
    return laser ? static_cast<float>(laser->maxReflections) : 0.0f;
}

// A missing laser reads 0, which lies below the 0.001 that row 218 gives as its lowest value and
// so stands outside the row's own range.
float ownedLaserPieceLength(const GameObject& object) {
    const Laser* laser = ownedLaser(object);
    return laser ? laser->range : 0.0f;
}

// ---- Object emitters, backgrounds, avatars ----

bool isAreaEmitter(const GameObject& object) {
    return object.typeId() == ObjectType::ObjectEmitter && dynamic_cast<const ObjectEmitter*>(&object);
}

// The type id is enough here: row 292 calls only methods of GameObject and casts to no background
// class.
bool isMachineBackground(const GameObject& object) {
    return object.typeId() == ObjectType::Background;
}

bool isPlacedAvatar(const GameObject& object) {
    return object.typeId() == ObjectType::Avatar && dynamic_cast<const Avatar*>(&object);
}

void setFixedEyeMood(GameObject& object, float mood) {
    auto& avatar = static_cast<Avatar&>(object);
    avatar.fixedEyeMood = static_cast<int32_t>(mood);
    // Takes the stored whole number rather than the float, so 3.7 becomes 3 in the field and in
    // the mood alike.
    avatar.setEyeMood(avatar.fixedEyeMood, true);
    // In play, or without a body to copy from, the display is not synced here.
    if (lasers::editing(avatar.world()) && avatar.body()) {
        avatar.syncDisplayFromBody(1.0f, 0.0f);
    }
}

// Refuses every object, so rows 346 to 348 match nothing. They still name a function for each
// step, which spares code that walks the rows a null test.
bool ownsNothing(const GameObject&) {
    return false;
}

float readsNothing(const GameObject&) {
    return 0.0f;
}

void writesNothing(GameObject&, float) {}

GameObject* holdsNothing(const GameObject&) {
    return nullptr;
}

void keepsNothing(GameObject&, GameObject*) {}

// Despite its name it also bounds motor speeds, angles and the emitter force. It must stay small
// enough for its square to fit a float, as setDistance squares what it is given.
constexpr float kMetres = 1.0e6f;

// Each row ties a property id to a test, a reader and a writer, and every value passes through as
// a float, flags as 1 or 0. The owns test must be at least as strict as the casts in the same
// row's read and write, because those are unchecked. Rows are grouped by object, not sorted by id
// (64 comes after 65), so a search must not assume order. C++ requires the named fields in the
// order the row type declares them.
const ValuePropertyRow kMachineValueRows[] = {
    // Every joint.
    {.id = 54,
     .owns = isMachineJoint,
     .read = [](const GameObject& o) { return asJoint(o).enabled() ? 1.0f : 0.0f; },
     .write = [](GameObject& o, float on) { asJoint(o).setEnabled(on != 0.0f, true); },
     .kind = PropertyValueKind::Flag},
    {.id = 61,
     .owns = isMachineJoint,
     .read = [](const GameObject& o) { return asJoint(o).collideConnected() ? 1.0f : 0.0f; },
     .write = [](GameObject& o, float on) { asJoint(o).setCollideConnected(on != 0.0f); },
     .kind = PropertyValueKind::Flag},
    {.id = 62,
     .owns = isMachineJoint,
     .read = [](const GameObject& o) { return asJoint(o).anchorDynamic() ? 1.0f : 0.0f; },
     .write = setAnchorDynamic,
     .kind = PropertyValueKind::Flag},
    // The level file keeps the count in a byte.
    {.id = 102,
     .owns = isMachineJoint,
     .read = [](const GameObject& o) { return static_cast<float>(asJoint(o).jointCount()); },
     .write = [](GameObject& o, float n) { asJoint(o).setJointCount(static_cast<int32_t>(n)); },
     .kind = PropertyValueKind::WholeNumber,
     .lowest = 0.0f,
     .highest = 255.0f},
    // The pin's motor and limits (radians).
    {.id = 55,
     .owns = isJointKind<JointRevolute>,
     .read = [](const GameObject& o) { return asKind<JointRevolute>(o).motorEnabled() ? 1.0f : 0.0f; },
     .write = [](GameObject& o, float on) { asKind<JointRevolute>(o).setMotorEnabled(on != 0.0f); },
     .kind = PropertyValueKind::Flag},
    {.id = 56,
     .owns = isJointKind<JointRevolute>,
     .read = [](const GameObject& o) { return asKind<JointRevolute>(o).motorSpeed(); },
     .write = [](GameObject& o, float v) { asKind<JointRevolute>(o).setMotorSpeed(v); },
     .lowest = -kMetres,
     .highest = kMetres},
    {.id = 57,
     .owns = isJointKind<JointRevolute>,
     .read = [](const GameObject& o) { return asKind<JointRevolute>(o).maxMotorTorque(); },
     .write = [](GameObject& o, float v) { asKind<JointRevolute>(o).setMaxMotorTorque(v); },
     .lowest = 0.0f},
    {.id = 58,
     .owns = isJointKind<JointRevolute>,
     .read = [](const GameObject& o) { return asKind<JointRevolute>(o).limitEnabled() ? 1.0f : 0.0f; },
     .write = [](GameObject& o, float on) { asKind<JointRevolute>(o).setLimitEnabled(on != 0.0f); },
     .kind = PropertyValueKind::Flag},
    {.id = 59,
     .owns = isJointKind<JointRevolute>,
     .read = [](const GameObject& o) { return asKind<JointRevolute>(o).lowerAngle(); },
     .write = [](GameObject& o, float v) { asKind<JointRevolute>(o).setLowerAngle(v); },
     .lowest = -kMetres,
     .highest = kMetres},
    {.id = 60,
     .owns = isJointKind<JointRevolute>,
     .read = [](const GameObject& o) { return asKind<JointRevolute>(o).upperAngle(); },
     .write = [](GameObject& o, float v) { asKind<JointRevolute>(o).setUpperAngle(v); },
     .lowest = -kMetres,
     .highest = kMetres},
    // The slider's motor and limits (metres).
    {.id = 67,
     .owns = isJointKind<JointPrismatic>,
     .read = [](const GameObject& o) { return asKind<JointPrismatic>(o).motorEnabled() ? 1.0f : 0.0f; },
     .write = [](GameObject& o, float on) { asKind<JointPrismatic>(o).setMotorEnabled(on != 0.0f); },
     .kind = PropertyValueKind::Flag},
    {.id = 68,
     .owns = isJointKind<JointPrismatic>,
     .read = [](const GameObject& o) { return asKind<JointPrismatic>(o).motorSpeed(); },
     .write = [](GameObject& o, float v) { asKind<JointPrismatic>(o).setMotorSpeed(v); },
     .lowest = -kMetres,
     .highest = kMetres},
    {.id = 69,
     .owns = isJointKind<JointPrismatic>,
     .read = [](const GameObject& o) { return asKind<JointPrismatic>(o).maxMotorForce(); },
     .write = [](GameObject& o, float v) { asKind<JointPrismatic>(o).setMaxMotorForce(v); },
     .lowest = 0.0f},
    {.id = 70,
     .owns = isJointKind<JointPrismatic>,
     .read = [](const GameObject& o) { return asKind<JointPrismatic>(o).limitEnabled() ? 1.0f : 0.0f; },
     .write = [](GameObject& o, float on) { asKind<JointPrismatic>(o).setLimitEnabled(on != 0.0f); },
     .kind = PropertyValueKind::Flag},
    {.id = 71,
     .owns = isJointKind<JointPrismatic>,
     .read = [](const GameObject& o) { return asKind<JointPrismatic>(o).lowerTranslation(); },
     .write = [](GameObject& o, float v) { asKind<JointPrismatic>(o).setLowerTranslation(v); },
     .lowest = -kMetres,
     .highest = kMetres},
    {.id = 72,
     .owns = isJointKind<JointPrismatic>,
     .read = [](const GameObject& o) { return asKind<JointPrismatic>(o).upperTranslation(); },
     .write = [](GameObject& o, float v) { asKind<JointPrismatic>(o).setUpperTranslation(v); },
     .lowest = -kMetres,
     .highest = kMetres},
    // The springs of welds (63, 64) and distance joints (65, 66). u is kept within ±10 (3000 Hz):
    // a larger frequency overflows the stiffness Box2D is given.
    {.id = 63,
     .owns = isJointKind<JointWeld>,
     .read = shownSpring,
     .write = setSpring,
     .lowest = -10.0f,
     .highest = 10.0f},
    {.id = 65,
     .owns = isJointKind<JointDistance>,
     .read = shownSpring,
     .write = setSpring,
     .lowest = -10.0f,
     .highest = 10.0f},
    {.id = 64,
     .owns = isJointKind<JointWeld>,
     .read = [](const GameObject& o) { return asKind<SpringJoint>(o).dampingRatio(); },
     .write = [](GameObject& o, float v) { asKind<SpringJoint>(o).setDampingRatio(v); },
     .lowest = 0.0f,
     .highest = 1000.0f},
    {.id = 66,
     .owns = isJointKind<JointDistance>,
     .read = [](const GameObject& o) { return asKind<SpringJoint>(o).dampingRatio(); },
     .write = [](GameObject& o, float v) { asKind<SpringJoint>(o).setDampingRatio(v); },
     .lowest = 0.0f,
     .highest = 1000.0f},
    // An extra number no object has.
    {.id = 348, .owns = ownsNothing, .read = readsNothing, .write = writesNothing},

    // Obstacles: the sea mine's explosion, health, laser blocking.
    {.id = 103,
     .owns = isObstacleOf<ObstacleId::SeaMine>,
     .read = [](const GameObject& o) { return asObstacle(o).explosivePart.force; },
     .write = [](GameObject& o, float v) { asObstacle(o).explosivePart.force = v; },
     .lowest = 0.0f},
    {.id = 104,
     .owns = isObstacleOf<ObstacleId::SeaMine>,
     .read = [](const GameObject& o) { return asObstacle(o).explosivePart.sensitivity; },
     .write = [](GameObject& o, float v) { asObstacle(o).explosivePart.sensitivity = v; },
     .lowest = 0.0f},
    {.id = 215,
     .owns = isMachineObstacle,
     .read = obstacleBit<ObstacleFlag::Destroyable>,
     .write = setObstacleBit<ObstacleFlag::Destroyable>,
     .kind = PropertyValueKind::Flag},
    {.id = 216,
     .owns = isMachineObstacle,
     .read = [](const GameObject& o) { return asObstacle(o).maxHealth(); },
     .write = [](GameObject& o, float v) { asObstacle(o).setMaxHealth(v); }},
    {.id = 217,
     .owns = isMachineObstacle,
     .read = obstacleBit<ObstacleFlag::Reflective>,
     .write = setObstacleBit<ObstacleFlag::Reflective>,
     .kind = PropertyValueKind::Flag,
     .afterApply = retraceLasersWhileEditing},

    // Emitter obstacles and turrets.
    {.id = 112,
     .owns = isMachineObstacle,
     .read = emitterValue<int32_t, &ObstacleEmitterState::autoAim>,
     .write = setEmitterValue<int32_t, &ObstacleEmitterState::autoAim>,
     .kind = PropertyValueKind::WholeNumber,
     .lowest = 0.0f,
     .highest = 2.0f},
    {.id = 113,
     .owns = isMachineObstacle,
     .read = emitterValue<int32_t, &ObstacleEmitterState::emissionInterval>,
     .write = setEmitterValue<int32_t, &ObstacleEmitterState::emissionInterval>,
     .kind = PropertyValueKind::WholeNumber,
     .lowest = 0.0f},
    {.id = 114,
     .owns = isMachineObstacle,
     .read = emitterValue<int32_t, &ObstacleEmitterState::burstReloadTicks>,
     .write = setEmitterValue<int32_t, &ObstacleEmitterState::burstReloadTicks>,
     .kind = PropertyValueKind::WholeNumber,
     .lowest = 0.0f},
    {.id = 116,
     .owns = isMachineObstacle,
     .read = emitterValue<int32_t, &ObstacleEmitterState::burstAmmo>,
     .write = setEmitterValue<int32_t, &ObstacleEmitterState::burstAmmo>,
     .kind = PropertyValueKind::WholeNumber,
     .lowest = 0.0f},
    {.id = 115,
     .owns = isMachineObstacle,
     .read = shownDistance<&ObstacleEmitterState::emissionDistanceSquared>,
     .write = setDistance<&ObstacleEmitterState::emissionDistanceSquared>,
     .lowest = -kMetres,
     .highest = kMetres},
    {.id = 120,
     .owns = isMachineObstacle,
     .read = shownDistance<&ObstacleEmitterState::autoAimStartDistanceSquared>,
     .write = setDistance<&ObstacleEmitterState::autoAimStartDistanceSquared>,
     .lowest = -kMetres,
     .highest = kMetres},
    {.id = 117,
     .owns = isMachineObstacle,
     .read = emitterValue<float, &ObstacleEmitterState::emitterForce>,
     .write = setEmitterValue<float, &ObstacleEmitterState::emitterForce>,
     .lowest = -kMetres,
     .highest = kMetres},
    {.id = 118,
     .owns = isMachineObstacle,
     .read = [](const GameObject& o) { return asObstacle(o).motor.speed; },
     .write = [](GameObject& o, float v) { asObstacle(o).motor.speed = v; },
     .lowest = -kMetres,
     .highest = kMetres},
    {.id = 119,
     .owns = isMachineObstacle,
     .read = [](const GameObject& o) { return asObstacle(o).motor.maxTorque; },
     .write = [](GameObject& o, float v) { asObstacle(o).motor.maxTorque = v; },
     .lowest = 0.0f},
    {.id = 152,
     .owns = isMachineObstacle,
     .read = [](const GameObject& o) { return asObstacle(o).emitterState.emitterEnabled ? 1.0f : 0.0f; },
     .write = [](GameObject& o, float on) { asObstacle(o).emitterState.emitterEnabled = on != 0.0f; },
     .kind = PropertyValueKind::Flag},
    {.id = 153,
     .owns = isMachineObstacle,
     .read = emitterValue<float, &ObstacleEmitterState::emittedExplosionForce>,
     .write = setEmitterValue<float, &ObstacleEmitterState::emittedExplosionForce>,
     .lowest = 0.0f},
    {.id = 160,
     .owns = isMachineObstacle,
     .read = emitterValue<float, &ObstacleEmitterState::autoAimForwardingFactor>,
     .write = setEmitterValue<float, &ObstacleEmitterState::autoAimForwardingFactor>,
     .lowest = -kMetres,
     .highest = kMetres},
    {.id = 172,
     .owns = isMachineObstacle,
     .read = obstacleBit<ObstacleFlag::SoundEnabled>,
     .write = [](GameObject& o, float on) { asObstacle(o).setSoundEnabled(on != 0.0f); },
     .kind = PropertyValueKind::Flag},
    // The turret's charge times.
    {.id = 212,
     .owns = isObstacleOf<ObstacleId::LaserTurret>,
     .read = shownChargeTime<&ObstacleEmitterState::energyRecharge>,
     .write = setChargeTime<&ObstacleEmitterState::energyRecharge>,
     .kind = PropertyValueKind::WholeNumber},
    {.id = 214,
     .owns = isObstacleOf<ObstacleId::LaserTurret>,
     .read = shownChargeTime<&ObstacleEmitterState::energyDrain>,
     .write = setChargeTime<&ObstacleEmitterState::energyDrain>,
     .kind = PropertyValueKind::WholeNumber},
    // The owned laser: the laser's own setters redraw the beam while editing.
    {.id = 210,
     .owns = isObstacleOf<ObstacleId::LaserHolder>,
     .read = ownedLaserOn,
     .write =
         [](GameObject& o, float on) {
             // An obstacle without its laser ignores the write. This row takes the holder alone,
             // while rows 211 and 218 also take the turret.
             if (Laser* laser = ownedLaser(o)) {
                 laser->setEnabled(on != 0.0f);
             }
         },
     .kind = PropertyValueKind::Flag},
    {.id = 211,
     .owns = isObstacleOf<ObstacleId::LaserTurret, ObstacleId::LaserHolder>,
     .read = ownedLaserReflections,
     .write =
         [](GameObject& o, float n) {
             if (Laser* laser = ownedLaser(o)) {
                 // The value arrives as a float and is cut to a whole number first: 3.9 gives 3.
                 laser->setMaxReflections(static_cast<int32_t>(n));
             }
         },
     .kind = PropertyValueKind::WholeNumber,
     .lowest = 0.0f,
     .highest = 1000.0f},
    {.id = 218,
     .owns = isObstacleOf<ObstacleId::LaserTurret, ObstacleId::LaserHolder>,
     .read = ownedLaserPieceLength,
     .write =
         [](GameObject& o, float metres) {
             if (Laser* laser = ownedLaser(o)) {
                 laser->setRange(metres);
             }
         },
     .lowest = 0.001f,
     .highest = 10000.0f},

    // Cutters: the cutter bit, the spare byte (not saved) and the cut settings (the minimum speed
    // not saved).
    {.id = 237,
     .owns = isMachineObstacle,
     .read = obstacleBit<ObstacleFlag::Deadly>,
     .write = setObstacleBit<ObstacleFlag::Deadly>,
     .kind = PropertyValueKind::Flag},
    {.id = 238,
     .owns = isMachineObstacle,
     .read = [](const GameObject& o) { return static_cast<float>(asObstacle(o).breakablePart.spareByte); },
     .write =
         [](GameObject& o, float n) {
             // Converted in two steps, since turning a negative float straight into uint8_t is
             // undefined behaviour. The mask keeps the low eight bits, so 300 stores 44 and -1
             // stores 255.
             asObstacle(o).breakablePart.spareByte = static_cast<uint8_t>(static_cast<int32_t>(n) & 0xff);
         },
     .kind = PropertyValueKind::WholeNumber},
    {.id = 269,
     .owns = isMachineObstacle,
     .read = cutValue<&ComponentBreakable::delay>,
     .write = setCutValue<&ComponentBreakable::delay>,
     .lowest = 0.0f},
    {.id = 270,
     .owns = isMachineObstacle,
     .read = cutValue<&ComponentBreakable::minimumSpin>,
     .write = setCutValue<&ComponentBreakable::minimumSpin>,
     .lowest = 0.0f},
    {.id = 352,
     .owns = isMachineObstacle,
     .read = cutValue<&ComponentBreakable::damage>,
     .write = setCutValue<&ComponentBreakable::damage>},
    {.id = 384,
     .owns = isMachineObstacle,
     .read = cutValue<&ComponentBreakable::minimumSpeed>,
     .write = setCutValue<&ComponentBreakable::minimumSpeed>,
     .lowest = 0.0f},

    // The object emitter's area, backgrounds and avatars.
    {.id = 199,
     .owns = isAreaEmitter,
     .read = [](const GameObject& o) { return static_cast<const ObjectEmitter&>(o).areaWidth; },
     .write =
         [](GameObject& o, float width) {
             auto& emitter = static_cast<ObjectEmitter&>(o);
             // The width must be stored before refreshAreaNode is called, so that the refresh can
             // work from the new value.
             emitter.areaWidth = width;
             emitter.refreshAreaNode();
         },
     .lowest = 0.0f,
     .highest = 10000.0f},
    {.id = 292,
     .owns = isMachineBackground,
     .read = [](const GameObject& o) { return o.isShownInPlay() ? 1.0f : 0.0f; },
     .write = [](GameObject& o, float on) { o.setShownInPlay(on != 0.0f); },
     .kind = PropertyValueKind::Flag},
    // The level file keeps the mood in a signed byte.
    {.id = 262,
     .owns = isPlacedAvatar,
     .read =
         [](const GameObject& o) { return static_cast<float>(static_cast<const Avatar&>(o).fixedEyeMood); },
     .write = setFixedEyeMood,
     .kind = PropertyValueKind::WholeNumber,
     .lowest = -128.0f,
     .highest = 127.0f},
    {.id = 263,
     .owns = isPlacedAvatar,
     .read = [](const GameObject& o) { return static_cast<const Avatar&>(o).alwaysFlap ? 1.0f : 0.0f; },
     .write = [](GameObject& o, float on) { static_cast<Avatar&>(o).alwaysFlap = on != 0.0f; },
     .kind = PropertyValueKind::Flag},
};

// For links, held returns the linked object and hold replaces it. Both functions of a joint row
// must carry the same side number, or the row would show one end of the joint and change the
// other.
const LinkPropertyRow kMachineLinkRows[] = {
    {.id = 52,
     .owns = isMachineJoint,
     .shape = LinkShape::SingleReference,
     .held = connectedObject<0>,
     .hold = connectObject<0>},
    {.id = 53,
     .owns = isMachineJoint,
     .shape = LinkShape::SingleReference,
     .held = connectedObject<1>,
     .hold = connectObject<1>},
    // Extra links no object has.
    {.id = 346,
     .owns = ownsNothing,
     .shape = LinkShape::SingleReference,
     .held = holdsNothing,
     .hold = keepsNothing},
    {.id = 347,
     .owns = ownsNothing,
     .shape = LinkShape::SingleReference,
     .held = holdsNothing,
     .hold = keepsNothing},
};

} // namespace

// Both tables are constants at namespace scope and live until the program ends, so the family can
// refer to them without owning a copy. The whole arrays are passed, so a new row needs no change
// here.
PropertyRowFamily machinePropertyRows() {
    return {kMachineValueRows, kMachineLinkRows};
}

} // namespace q
