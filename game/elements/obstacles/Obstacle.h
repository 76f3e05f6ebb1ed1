#pragma once

#include "game/logic/SignalDispatcher.h"
#include "game/objects/components/ObjectComponents.h"
#include "game/objects/core/GameObject.h"
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "platform/AudioEvents.h"
#include "services/util/XmlAttributes.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace q {

class Obstacle;

// Definition ids with a behaviour of their own.
namespace ObstacleId {
inline constexpr int32_t SeaMine = 99;
// The laser turret: its emitter drives the laser attached to it instead of launching.
inline constexpr int32_t LaserTurret = 539;
// The laser obstacle that carries a laser without aiming.
inline constexpr int32_t LaserHolder = 540;
// The saw: what it breaks plays the special break sound.
inline constexpr int32_t Saw = 3144;
} // namespace ObstacleId

// Sound indices of the game's sound-event group the obstacles play.
namespace ObstacleSound {
inline constexpr int32_t Pulse = 14;
inline constexpr int32_t SawBreak = 30;
inline constexpr int32_t ReloadWarning = 50;
inline constexpr int32_t Launch = 51;
inline constexpr int32_t Break = 64;
} // namespace ObstacleSound

// What the obstacles ask of the families above them and of the sound. Each has a harmless default
// when not installed: no laser is attached to any obstacle, sounds play nothing (and report no
// event), an old motor obstacle is read as it is.
struct ObstacleHooks {
    // The laser attached to the obstacle (the lasers' family), or null.
    static inline std::function<GameObject*(const Obstacle&)> findAttachedLaser;
    static inline std::function<bool(GameObject* laser)> laserEnabled;
    static inline std::function<void(GameObject* laser, bool on)> setLaserEnabled;
    // The attached laser follows the obstacle that moved and traces its beam again without hits.
    static inline std::function<void(GameObject* laser)> laserFollow;
    static inline std::function<void(GameObject* laser)> laserStorePlacement;
    // Rebuilds the turning of an old obstacle 31 from logic objects (the events' family); called
    // while reading records of versions 30 and 31, not while a group or template is merged.
    static inline std::function<void(Obstacle&)> convertLegacyMotor;
    // Plays the sound of the game's group at the object, pitched in semitones; a parameter index
    // of 0 or more sets that parameter too. True when an event was started.
    static inline std::function<bool(GameObject* object, int32_t index, float semitones, int32_t parameter,
                                     float value)>
        playSound;
    // The looping sound of an obstacle, by event name; a null handle when none could be made.
    static inline std::function<platform::EventHandle(Obstacle& obstacle, const std::string& name)>
        createLoopSound;
    // Whether a looping sound can be made at all (the sound is set up), asked at each reset: until
    // the next one, an obstacle of a world without sound does not try again on every tick. Not
    // installed: it can.
    static inline std::function<bool()> loopSoundsPossible;
    static inline std::function<void(platform::EventHandle event)> startLoopSound;
    static inline std::function<void(platform::EventHandle event, bool immediate)> stopLoopSound;
    // Sets the event's "speed" parameter.
    static inline std::function<void(platform::EventHandle event, float speed)> setLoopSpeed;
    static inline std::function<void(platform::EventHandle event, const b2Vec2& position,
                                     const b2Vec2& velocity)>
        placeLoopSound;
    // Whether the world is an editor world outside test play (loop sounds stay off there).
    static inline std::function<bool(const World* world)> editing;
    // The launched obstacle's world takes it as a runtime object.
    static inline std::function<void(Obstacle* launched)> addRuntimeObstacle;
    // Whether a group or template is being merged into the level (the legacy conversion waits).
    static inline std::function<bool()> merging;

    static void clear();
};

// An obstacle's motor: an anchor body at the obstacle's origin and a revolute joint with a motor
// between them, both owned.
struct ObstacleMotor {
    b2Body* anchor = nullptr;
    b2Joint* joint = nullptr;
    float speed = 0.0f;
    float maxTorque = 0.0f;
};

// What an emitter obstacle launches and when, how it aims, and the energy of a laser turret.
struct ObstacleEmitterState {
    int32_t autoAim = 0;
    float autoAimStartDistanceSquared = 0.0f;
    float autoAimForwardingFactor = 0.0f;
    int32_t emittedObjectId = 0;
    int32_t emissionInterval = 0;
    int32_t lastEmissionTick = 0;
    int32_t reloadStartTick = -1;
    int32_t burstReloadTicks = 0;
    float emissionDistanceSquared = 0.0f;
    int32_t burstAmmo = 0;
    int32_t ammoLeft = 0;
    bool highSpeedAmmo = false;
    float spawnDistance = 0.0f;
    float rayCastDistance = 0.0f;
    bool emitterEnabled = true;
    float emittedExplosionForce = 0.0f;
    float emitterForce = 0.0f;
    std::vector<Obstacle*> launched;
    bool scaleWithEmitter = true;
    bool laserFiring = false;
    float energy = 100.0f;
    float energyDrain = 0.0f;
    float energyRecharge = 0.0f;

    // The emitter keys of the definition, in their order of reading.
    void loadDefinition(const XmlNode* definition, int32_t gameClock);
    // Idle with a full burst and full energy.
    void restart(int32_t gameClock);
    void copySettingsFrom(const ObstacleEmitterState& other);
    // The launched obstacles forget their emitter and collide with everything again; the list
    // is emptied.
    void releaseLaunched();
};

// "energy per tick" of a laser turret from the default of an editable property: 100 / default, or
// −1 when the default is 0.
float turretEnergyRate(float propertyDefault);
// The editable properties whose defaults give the turret's drain and recharge.
inline constexpr int32_t kTurretDrainProperty = 214;
inline constexpr int32_t kTurretRechargeProperty = 212;

// The data-defined physics object of a level (type 2): a body from the shape cache named by its
// definition in "obstacles.xml", and the behaviours the definition gives it: explosive, emitter,
// sticky, a turning motor, deadly to destroyable obstacles, a looping sound and a pulse.
class Obstacle final : public GameObject, public SignalSystem::SignalDispatcher, public ComponentOwner {
public:
    // Output 0 sends when the obstacle explodes.
    static constexpr int32_t kRecordVersion = 34;
    static constexpr int32_t kConnectionVersion = 42;

    // For the level reader of the world (null: made on its own).
    explicit Obstacle(World* world);
    // An obstacle of the definition placed in the world.
    Obstacle(World* world, int32_t definitionId, const Position& position);
    // A copy for the source's world.
    Obstacle(const Obstacle& other);
    ~Obstacle() override;
    Obstacle& operator=(const Obstacle&) = delete;

    // The placement set-up from the definition.
    void initFromDefinition(const Position& position);

    // GameObject
    GameObject* clone() const override;
    void createBody(const Position& position, float angle) override;
    void destroyBody() override;
    void setPosition(const Position& position) override;
    void setAngle(float angle) override;
    void setScale(float scale) override;
    void setActive(bool active) override;
    // The warning light shows and hides with the obstacle.
    void setVisible(bool visible) override;
    std::string name() const override;
    void releaseSoundEvent(void* event) override;
    void setFrozen(bool frozen) override;
    int32_t typeId() const override { return ObjectType::Obstacle; }
    void handleContact(GameObject* other, void* record) override;
    void onJointDestroyed(b2Joint* joint) override;
    void reset() override;
    void storePlacementFromBody() override;
    void toggleMirror() override;
    bool canMirror() const override { return false; }
    float minScale() const override;
    void disconnectAll() override { SignalDispatcher::disconnectAll(); }
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;
    // The enabler's switch: the attached laser when there is one, else the emitter.
    std::optional<bool> logicSwitch() const override;
    void setLogicSwitch(bool on, bool restoring) override;

    // SignalDispatcher
    int32_t outputPropertyId(int32_t) const override { return 186; }

    // ComponentOwner
    int32_t definitionId() const override;
    bool exploded() const override { return broken; }
    void setExploded(bool value) override { broken = value; }
    float health() const override { return m_health; }
    void setHealth(float value) override { m_health = value; }
    void breakApart(int32_t bySpecial) override;
    ComponentExplosive* explosive() override {
        return hasFlag(ObstacleFlag::Explosive) ? &explosivePart : nullptr;
    }
    ComponentBreakable* breakable() override { return &breakablePart; }
    ComponentSticky* sticky() override { return hasFlag(ObstacleFlag::Sticky) ? &stickyPart : nullptr; }

    // The per-tick step.
    void tick();
    void interpolateDisplay(float t, float u);
    void setSoundEnabled(bool on);
    // Density, friction and restitution from the shape's fixture, and the collision bits.
    void applyShapeDefinition(const b2FixtureDef& fixture);
    void removeChild(Obstacle* child);
    // An emitted copy keeps taking its template's physical settings: body values, scale, and the
    // flag bits of its collision, bullet and gravity; each only where the two differ.
    void followSettingsOf(const Obstacle& source);
    // The nearest avatar of the world's players within 100 m, with its squared distance (10000
    // when none).
    GameObject* nearestAvatar(float& distanceSquared) const;
    // The emitter's step (aiming, then launching or driving the laser).
    void tickEmitter();
    // Where a launch would start and its direction; false when the line of fire is blocked or the
    // launch point lies inside a fixture.
    bool lineOfFire(b2Vec2& launchPoint, b2Vec2& direction) const;
    int32_t gameClock() const;

    bool hasFlag(uint32_t flag) const { return (obstacleFlags & flag) != 0; }
    void setFlag(uint32_t flag, bool on) {
        obstacleFlags = on ? (obstacleFlags | flag) : (obstacleFlags & ~flag);
    }
    float maxHealth() const { return m_maxHealth; }
    // The health every restart of play begins with; the current health is left as it is.
    void setMaxHealth(float value) { m_maxHealth = value; }
    bool hasLoopSound() const { return static_cast<bool>(m_loopSound); }
    std::string collisionName() const;

    bool broken = false;
    b2Vec2 m_pendingForce{0.0f, 0.0f};
    float m_pendingTorque = 0.0f;
    // Forces that other objects deposit this tick (magnets, fans, force objects, emitter pushes).
    b2Vec2 pendingForce() const override { return m_pendingForce; }
    float pendingTorque() const override { return m_pendingTorque; }
    void setPendingForce(const b2Vec2& force, float torque) override {
        m_pendingForce = force;
        m_pendingTorque = torque;
    }
    int32_t spawnTick = 0;
    int32_t materialType = 0;
    int32_t pulsePhase = 0;
    float pulseScale = 1.0f;
    float previousPulseScale = 1.0f;
    int32_t creationTick = 0;
    Obstacle* parentEmitter = nullptr;
    std::string loopSoundName;
    bool pulseSoundPlayed = false;
    const XmlNode* definition = nullptr;
    ComponentExplosive explosivePart;
    ObstacleEmitterState emitterState;
    ComponentSticky stickyPart;
    ObstacleMotor motor;
    ComponentBreakable breakablePart;
    uint32_t obstacleFlags = ObstacleFlag::Initial;

private:
    void createMotorJoint();
    void destroyMotorJoint();
    void createLoopSound();
    void updateLoopSound();
    void stopLoopSound();
    void setUpSprite();
    void launch(GameObject* target, bool inSight, float distanceSquared);
    void driveTurret(GameObject* target, bool inSight, float distanceSquared);
    bool passesLaunchGate(GameObject*& target, bool inSight, float& distanceSquared) const;
    void readDefinitionSettings();
    bool playSound(int32_t index, float semitones, int32_t parameter = -1, float value = 0.0f);

    float m_health = 100.0f;
    float m_maxHealth = 100.0f;
    platform::EventHandle m_loopSound;
    // Whether the tick tries again to make the loop sound it has none of (ObstacleHooks::loopSoundsPossible).
    bool m_loopSoundsPossible = true;
    // The definition's id as last read, and the node it was read from: the step asks every tick,
    // and a definition node does not change while it is in use.
    mutable const XmlNode* m_idDefinition = nullptr;
    mutable int32_t m_definitionId = 0;
    mutable bool m_definitionIdRead = false;
};

// Installs the obstacle in the object factory and the services the obstacles and their
// components use.
void registerObstacleClasses();

} // namespace q
