// The obstacle's record in the OBST chunk: written at version 34, read at versions 30 to 34.
#include "game/elements/obstacles/Obstacle.h"

#include "game/logic/LogicObject.h"
#include "game/objects/core/CheckedRead.h"
#include "game/world/core/World.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"

#include <cmath>
#include <initializer_list>

namespace q {

namespace {

// One byte per flag, 1 or 0. readFlag is its counterpart and takes any non-zero byte as set.
void appendFlag(ByteBuffer& buffer, bool on) {
    buffer.appendByte(on ? 1 : 0);
}

bool readFlag(ByteBuffer& buffer) {
    return buffer.readByte() != 0;
}

// The receivers among the objects of the level being read (events, filters, random value sources).
SignalSystem::ReceiverMap receiversOf(const ObjectTable& objects) {
    // Keyed by the object itself, so a connection can be resolved from an entry of the table.
    // Objects that are not logic objects, null entries and logic objects whose receiver() is null
    // get no entry.
    SignalSystem::ReceiverMap receivers;
    for (GameObject* object : objects) {
        if (auto* logic = dynamic_cast<SignalSystem::LogicObject*>(object)) {
            if (SignalSystem::SignalReceiver* receiver = logic->receiver()) {
                receivers[object] = receiver;
            }
        }
    }
    return receivers;
}

} // namespace

// The fields follow each other without tags or lengths, so their order and widths are the format:
// each append must match the read at the same place in readRecord. A field added or moved here
// needs a new record version and a branch for it there.
int32_t Obstacle::writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    const ObstacleEmitterState& e = emitterState;
    buffer.appendInt(definitionId());
    appendFlag(buffer, hasFlag(ObstacleFlag::Mirrored));
    writeBodyParams(buffer);
    appendFlag(buffer, hasFlag(ObstacleFlag::MotorAnchorDynamic));
    appendFlag(buffer, hasFlag(ObstacleFlag::Deadly));
    // Only the low eight bits are kept, so a value of 300 would come back as 44. materialType is
    // narrowed the same way.
    buffer.appendByte(static_cast<uint8_t>(e.autoAim));
    buffer.appendFloat(e.autoAimStartDistanceSquared);
    buffer.appendFloat(e.autoAimForwardingFactor);
    buffer.appendInt(e.burstAmmo);
    buffer.appendFloat(e.emissionDistanceSquared);
    buffer.appendInt(e.burstReloadTicks);
    // The record holds starting values, not the state of play: the full timer length here, and
    // likewise burstAmmo without ammoLeft and m_maxHealth without the current health.
    buffer.appendInt(explosivePart.timerLength);
    appendFlag(buffer, e.highSpeedAmmo);
    buffer.appendFloat(e.emitterForce);
    buffer.appendInt(e.emittedObjectId);
    buffer.appendInt(e.emissionInterval);
    appendFlag(buffer, hasFlag(ObstacleFlag::Emitter));
    appendFlag(buffer, e.emitterEnabled);
    buffer.appendFloat(e.emittedExplosionForce);
    appendFlag(buffer, hasFlag(ObstacleFlag::Explosive));
    buffer.appendFloat(explosivePart.sensitivity);
    buffer.appendFloat(explosivePart.radius);
    buffer.appendFloat(explosivePart.force);
    buffer.appendFloat(stickyPart.strength);
    appendFlag(buffer, hasFlag(ObstacleFlag::Sticky));
    buffer.appendFloat(motor.maxTorque);
    buffer.appendFloat(motor.speed);
    buffer.appendInt(pulsePhase);
    buffer.appendByte(static_cast<uint8_t>(materialType));
    appendFlag(buffer, hasFlag(ObstacleFlag::SoundEnabled));
    appendFlag(buffer, hasFlag(ObstacleFlag::Destroyable));
    buffer.appendFloat(m_maxHealth);
    appendFlag(buffer, hasFlag(ObstacleFlag::Reflective));
    buffer.appendFloat(e.energyDrain);
    buffer.appendFloat(e.energyRecharge);
    buffer.appendFloat(breakablePart.delay);
    buffer.appendFloat(breakablePart.minimumSpin);
    buffer.appendFloat(breakablePart.damage);
    // The reader decides by the Explosive flag written above whether this block follows, so both
    // sides must test the same flag. The block carries its own version, which lets the connection
    // format change without a new record version.
    if (hasFlag(ObstacleFlag::Explosive)) {
        buffer.appendInt(kConnectionVersion);
        writeConnections(buffer, saveMap);
    }
    return 0;
}

// Returns 0 on success, 1 for a refused version or damaged data, or the non-zero result of
// readConnections. Members are assigned as they are read, so after a failure the obstacle is
// partly filled; createBody is reached only once the whole record has been accepted.
int32_t Obstacle::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ObjectSet&) {
    if (version < 30 || version > 34) {
        return 1;
    }
    int32_t id = buffer.readInt();
    if (buffer.failed()) {
        return 1;
    }
    // The id as stored is kept because the old id 31 is replaced by 3144 below; the later tests
    // for 31 would not match the replaced id.
    const int32_t storedId = id;
    if (version <= 31 && id == 31) {
        id = ObstacleId::Saw;
    }
    definition = GameData::instance()->obstacleNode(id);
    setFlag(ObstacleFlag::Mirrored, readFlag(buffer));
    World* w = world();
    // Version 30 stores position, angle and a single scale, used for both axes, ahead of the
    // body's flags and parameters. From 31 on readBodyParams reads the whole block.
    if (version == 30) {
        const float x = CheckedRead::coordinate(buffer);
        const float y = CheckedRead::coordinate(buffer);
        const float angle = CheckedRead::value(buffer);
        const float s = CheckedRead::scale(buffer);
        // Written as a negated comparison so that a NaN scale is refused along with zero and
        // negative ones.
        if (buffer.failed() || !(s > 0.0f)) {
            return 1;
        }
        setPlacementAll(Position{x, y, 0.0f}, angle, s, s);
        m_currentScale = Scale{s, s};
        readBodyFlagsAndParams(buffer);
    } else {
        readBodyParams(buffer);
    }
    if (buffer.failed()) {
        return 1;
    }
    setUpSprite();
    if (m_sprite) {
        m_sprite->setScale(scale() * pulseScale);
    }
    ObstacleEmitterState& e = emitterState;
    setFlag(ObstacleFlag::MotorAnchorDynamic, readFlag(buffer));
    setFlag(ObstacleFlag::Deadly, readFlag(buffer));
    e.autoAim = buffer.readByte();
    e.autoAimStartDistanceSquared = CheckedRead::nonNegative(buffer);
    e.autoAimForwardingFactor = CheckedRead::value(buffer);
    e.burstAmmo = buffer.readInt();
    // Not in the record: a loaded emitter starts with a full burst.
    e.ammoLeft = e.burstAmmo;
    e.emissionDistanceSquared = CheckedRead::nonNegative(buffer);
    e.burstReloadTicks = CheckedRead::interval(buffer);
    explosivePart.timerLength = explosivePart.timer = CheckedRead::interval(buffer);
    e.highSpeedAmmo = readFlag(buffer);
    e.emitterForce = CheckedRead::value(buffer);
    e.emittedObjectId = buffer.readInt();
    e.emissionInterval = CheckedRead::interval(buffer);
    setFlag(ObstacleFlag::Emitter, readFlag(buffer));
    e.emitterEnabled = readFlag(buffer);
    e.emittedExplosionForce = CheckedRead::value(buffer);
    setFlag(ObstacleFlag::Explosive, readFlag(buffer));
    explosivePart.sensitivity = CheckedRead::value(buffer);
    explosivePart.radius = CheckedRead::nonNegative(buffer);
    explosivePart.force = CheckedRead::value(buffer);
    stickyPart.strength = CheckedRead::value(buffer);
    setFlag(ObstacleFlag::Sticky, readFlag(buffer));
    motor.maxTorque = CheckedRead::value(buffer);
    motor.speed = CheckedRead::value(buffer);
    // The stored motor values are still read above, to keep the buffer in step, and then replaced
    // for obstacle 31. The delay of obstacle 136 is set here because records this old have no
    // breakable fields.
    if (version <= 31) {
        if (storedId == 31) {
            motor.maxTorque = 10000.0f;
            motor.speed = 7.0f;
        } else if (storedId == 136) {
            breakablePart.delay = 30.0f;
        }
    }
    pulsePhase = CheckedRead::tickOffset(buffer);
    materialType = buffer.readByte();
    setFlag(ObstacleFlag::SoundEnabled, readFlag(buffer));
    setFlag(ObstacleFlag::Destroyable, readFlag(buffer));
    m_maxHealth = m_health = CheckedRead::value(buffer);
    setFlag(ObstacleFlag::Reflective, readFlag(buffer));
    e.energyDrain = CheckedRead::value(buffer);
    e.energyRecharge = CheckedRead::value(buffer);
    // In versions 30 and 31 the connections, if there are any, start right here; reading these
    // three floats would consume their bytes.
    if (version >= 32) {
        breakablePart.delay = CheckedRead::value(buffer);
        breakablePart.minimumSpin = CheckedRead::value(buffer);
        breakablePart.damage = CheckedRead::value(buffer);
    }
    // A damaged record (short, or values out of their range) never reaches the physics.
    if (buffer.failed()) {
        return 1;
    }
    if (hasFlag(ObstacleFlag::Explosive)) {
        // Versions 30 and 31 use the record's own number, 32 stands for connection version 37, and
        // 33 and 34 store it: a record written by writeRecord gives 42.
        int32_t connectionVersion = version;
        if (version >= 33) {
            connectionVersion = buffer.readInt();
        } else if (version == 32) {
            connectionVersion = 37;
        }
        if (buffer.failed()) {
            return 1;
        }
        if (const int32_t result =
                readConnections(connectionVersion, buffer, objects, receiversOf(objects))) {
            return result;
        }
    }
    // Counted only after the last check that can refuse the record, so a failed read does not
    // raise the total.
    if (storedId == ObstacleId::SeaMine && w) {
        ++w->m_missionTotals[0];
    }
    // The hook is tested before it is called, since calling an empty std::function throws. With no
    // merging hook installed, the level counts as not merging.
    const bool convert = version <= 31 && storedId == 31 && ObstacleHooks::convertLegacyMotor &&
                         !(ObstacleHooks::merging && ObstacleHooks::merging());
    createBody(m_placementPosition, m_placementAngle);
    // The order matters: at version 30 the placement is stored before the conversion and misses
    // any change it makes to the body, while at 31 it is stored afterwards and includes it.
    if (version == 30) {
        storePlacementFromBody();
        if (convert) {
            ObstacleHooks::convertLegacyMotor(*this);
        }
    } else {
        if (convert) {
            ObstacleHooks::convertLegacyMotor(*this);
        }
        storePlacementFromBody();
    }
    // These settings are not in the record but come from the definition at each load, so a changed
    // definition also affects levels already saved.
    e.spawnDistance = emitterDistance(xmlFloatAttribute(definition, "emitterObjectSpawnDistance", 0.0f));
    e.rayCastDistance = emitterDistance(xmlFloatAttribute(definition, "emitterRayCastDistance", 0.0f));
    loopSoundName = xmlTextAttributeOr(definition, "sound", "");
    if (firstChildElement(definition, "angularMotor")) {
        setFlag(ObstacleFlag::AngularMotor, true);
    }
    // No byte stores this; the version alone decides. It must be assigned because the member
    // defaults to true, which would be wrong for versions 30 to 33.
    e.scaleWithEmitter = version >= 34;
    explosivePart.attachWarningLight(this);
    return 0;
}

} // namespace q
