#include "game/world/sim/LegacyMotorConversion.h"

#include "engine/core/runtime/TimeValue.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/EventSound.h"
#include "game/logic/ValueSourceInputs.h"
#include "game/logic/ValueSourceMeasure.h"
#include "game/objects/joints/JointKinds.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "services/bytes/RandomGenerator.h"

#include <cstdint>

namespace q {

namespace {

// The entry of "sounds.xml" the old motor obstacle looped.
constexpr int32_t kMotorSound = 78;
// Properties the group offers for its members: the obstacle's first, the pin's motor switch and
// speed.
constexpr uint16_t kObstacleProperty = 0;
constexpr uint16_t kMotorOnProperty = 55;
constexpr uint16_t kMotorSpeedProperty = 56;
// Value-source target properties: an operation's first operand, the sound's first parameter.
constexpr int32_t kFirstOperand = 145;
constexpr int32_t kFirstSoundParameter = 163;

// Places a new member of the conversion, lists it in the level, groups it and hides it.
template <typename T> T* addMember(World& world, ObjectGroup& group, T* object, const Position& at) {
    object->setPlacementAll(at, 0.0f, 1.0f, 1.0f);
    object->createBody(at, 0.0f);
    world.addObject(object, true, true);
    group.addObject(object);
    group.hidden().push_back(object);
    object->setVisible(false);
    return object;
}

} // namespace

void convertLegacyMotor(Obstacle& obstacle) {
    World* world = obstacle.world();
    if (!world || !world->m_groups) {
        return;
    }
    const Position at = obstacle.placementPosition();
    ObjectGroup& group = *world->m_groups->createGroup();
    group.addObject(&obstacle);

    auto* pin = new JointRevolute(world);
    pin->setPlacementAll(at, 0.0f, 1.0f, 1.0f);
    // Its editor handle too, so that the hidden pin's icon keeps a touch from picking it alone.
    pin->placeEditorHandle();
    pin->setMaxMotorTorque(10000.0f);
    pin->setMotorSpeed(obstacle.hasFlag(ObstacleFlag::Mirrored) ? -7.0f : 7.0f);
    pin->setAnchorDynamic(obstacle.hasFlag(ObstacleFlag::MotorAnchorDynamic));
    pin->setCollideConnected(false);
    pin->setMotorEnabled(true);
    pin->setLimitEnabled(false);
    pin->setConnectedObject(0, &obstacle);
    world->addObject(pin, true, true);
    group.addObject(pin);
    group.hidden().push_back(pin);
    pin->setVisible(false);

    auto* sound = new SignalSystem::EventSound();
    sound->selectSound(kMotorSound);
    addMember(*world, group, sound, at);
    sound->setFollowedObject(&obstacle);

    auto* info = new SignalSystem::ValueSourceObjectInfo();
    info->infoKind = 1;
    info->setInfoObject(&obstacle);
    info->alwaysActive = false;
    addMember(*world, group, info, Position{at.x, at.y + 1.0f, at.z});

    auto* scale = new SignalSystem::ValueSourceOperation();
    scale->operation = 3;
    scale->operandB = 7.0f;
    scale->alwaysActive = false;
    addMember(*world, group, scale, Position{at.x, at.y - 1.0f, at.z});

    // Each converted obstacle sounds a little apart from the others.
    RandomGenerator random(static_cast<uint32_t>(static_cast<int64_t>(engine::getMilliseconds())));
    float r = random.nextUnit();
    if (r >= 1.0f) {
        r = 0.0f;
    }
    auto* spread = new SignalSystem::ValueSourceOperation();
    spread->operation = 2;
    spread->operandB = 100.0f - 5.0f * r;
    spread->alwaysActive = false;
    addMember(*world, group, spread, Position{at.x + 1.0f, at.y, at.z});

    info->addTarget(spread, kFirstOperand, true, true);
    spread->addTarget(scale, kFirstOperand, true, true);
    scale->addTarget(sound, kFirstSoundParameter, true, true);

    group.bindings().push_back(ObjectGroup::Binding{&obstacle, {kObstacleProperty}});
    group.bindings().push_back(ObjectGroup::Binding{pin, {kMotorOnProperty, kMotorSpeedProperty}});

    obstacle.breakablePart.delay = 0.0f;
    obstacle.breakablePart.minimumSpin = 1.0f;
}

} // namespace q
