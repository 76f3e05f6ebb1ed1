/*
 * Builds a level obstacle from its XML definition as a sprite, a Box2D body and, for some, a motor
 * joint, and then runs it step by step. Settings and flags are read first, because sprite,
 * fixtures, collision filter and joint are all made from them. Each tick applies the gathered
 * forces, lets the emitter, explosive and breakable parts act, and works out the pulse; contacts
 * feed the sticky, explosive and breakable parts. An emitter and the obstacles it launched point
 * at each other, so whichever loses its body first must cut both ends. Sounds and attached lasers
 * are reached through optional hooks.
 */
#include "game/elements/obstacles/Obstacle.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/ContactListener.h"
#include "game/world/physics/PhysicsQueries.h"
#include "game/world/physics/ShapeCache.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

#include <algorithm>
#include <cmath>

namespace q {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

const XmlNode* obstacleDefinition(int32_t id) {
    return GameData::instance()->obstacleNode(id);
}

int32_t worldTick(const World* w) {
    return w ? w->m_tick : 0;
}

} // namespace

// Obstacle tests a hook before it calls it, so after this obstacles keep running without lasers or
// loop sounds, and one-shot sounds go to the ComponentServices function when that is set.
void ObstacleHooks::clear() {
    findAttachedLaser = nullptr;
    laserEnabled = nullptr;
    setLaserEnabled = nullptr;
    laserFollow = nullptr;
    laserStorePlacement = nullptr;
    convertLegacyMotor = nullptr;
    playSound = nullptr;
    createLoopSound = nullptr;
    loopSoundsPossible = nullptr;
    startLoopSound = nullptr;
    stopLoopSound = nullptr;
    setLoopSpeed = nullptr;
    placeLoopSound = nullptr;
    editing = nullptr;
    addRuntimeObstacle = nullptr;
    merging = nullptr;
}

// Turns the number of ticks a full charge lasts into energy per tick: 200 gives 100 / 200 = 0.5.
// Zero cannot be divided by and yields -1.
float turretEnergyRate(float propertyDefault) {
    return propertyDefault == 0.0f ? -1.0f : 100.0f / propertyDefault;
}

// The emitter

void ObstacleEmitterState::loadDefinition(const XmlNode* definition, int32_t gameClock) {
    scaleWithEmitter = true;
    emissionInterval = xmlIntAttribute(definition, "emissionRate", 0);
    emittedObjectId = xmlIntAttribute(definition, "emittedObjectId", 0);
    // The force comes from the emitted obstacle's own definition and is looked up once here, so
    // that launch can hand it to each child. Ids below 1 skip the lookup.
    emittedExplosionForce =
        emittedObjectId < 1 ? 0.0f
                            : xmlFloatAttribute(obstacleDefinition(emittedObjectId), "explosionForce", 0.0f);
    emitterForce = xmlFloatAttribute(definition, "emitterForce", 0.0f);
    highSpeedAmmo = xmlIntAttribute(definition, "emitterAmmoHighSpeed", 0) != 0;
    reloadStartTick = -1;
    // Seconds become ticks at 60 a second, with the fraction cut off: 1.5 s is 90 ticks.
    burstReloadTicks =
        static_cast<int32_t>(xmlFloatAttribute(definition, "emissionBurstReloadTime", 0.0f) * 60.0f);
    float distance = xmlFloatAttribute(definition, "emissionDistance", 0.0f);
    // A missing or zero distance stands for practically no limit. The avatar search still ends at
    // 100 m, so that is the real reach of such an emitter.
    if (distance == 0.0f) {
        distance = 10000.0f;
    }
    emissionDistanceSquared = distance * distance;
    burstAmmo = xmlIntAttribute(definition, "emissionBurstAmmo", 0);
    // Zero ammunition means an endless burst: the largest int32 takes the place of the count, so
    // launch practically never reaches the reload.
    if (burstAmmo == 0) {
        burstAmmo = 2147483647;
    }
    ammoLeft = burstAmmo;
    lastEmissionTick = gameClock;
    energy = 100.0f;
    energyDrain = turretEnergyRate(propertyDefaultValue(kTurretDrainProperty));
    energyRecharge = turretEnergyRate(propertyDefaultValue(kTurretRechargeProperty));
    spawnDistance = emitterDistance(xmlFloatAttribute(definition, "emitterObjectSpawnDistance", 0.0f));
    rayCastDistance = emitterDistance(xmlFloatAttribute(definition, "emitterRayCastDistance", 0.0f));
    // Without this element the aiming fields keep the values they had. An autoAim of 0 makes the
    // emitter fire straight ahead whether or not an avatar is near.
    if (const XmlNode* aim = firstChildElement(definition, "angularMotor")) {
        autoAim = xmlIntAttribute(aim, "autoAim", 0);
        float start = xmlFloatAttribute(aim, "autoAimStartDistance", 0.0f);
        if (start == 0.0f) {
            start = 10000.0f;
        }
        autoAimStartDistanceSquared = start * start;
        autoAimForwardingFactor = xmlFloatAttribute(aim, "autoAimForwardingFactor", 0.0f);
    }
}

// Puts back only the running state; the settings and the list of launched obstacles stay. As the
// interval counts from gameClock, the first shot after a restart waits one whole emissionInterval.
void ObstacleEmitterState::restart(int32_t gameClock) {
    lastEmissionTick = gameClock;
    reloadStartTick = -1;
    ammoLeft = burstAmmo;
    energy = 100.0f;
    laserFiring = false;
}

// Assigns the whole struct and then puts back what belongs to this emitter alone. The launched
// list must not be taken over: those children point to the other emitter as their parent, and they
// would be listed twice.
void ObstacleEmitterState::copySettingsFrom(const ObstacleEmitterState& other) {
    const std::vector<Obstacle*> ownLaunched = std::move(launched);
    const int32_t last = lastEmissionTick;
    const int32_t reload = reloadStartTick;
    const int32_t ammo = ammoLeft;
    const bool scale = scaleWithEmitter;
    *this = other;
    launched = ownLaunched;
    lastEmissionTick = last;
    reloadStartTick = reload;
    ammoLeft = ammo;
    scaleWithEmitter = scale;
}

// Cuts the children loose while they stay in the world. Their parentEmitter is cleared so that
// they do not call back into an emitter that is going away, and the full mask gives back, among
// others, the 0x1000 bit that launch took out.
void ObstacleEmitterState::releaseLaunched() {
    for (Obstacle* child : launched) {
        child->parentEmitter = nullptr;
        if (b2Body* body = child->body()) {
            for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
                b2Filter filter = fixture->GetFilterData();
                filter.maskBits = 0xFFFF;
                fixture->SetFilterData(filter);
            }
        }
    }
    // Released children no longer tell this emitter when they go: none may stay listed.
    launched.clear();
}

// Construction

Obstacle::Obstacle(World* world) : GameObject(world), SignalDispatcher(this) {
    creationTick = worldTick(world);
    // The clock is read once and shared, so the explosive timer and the emitter's interval count
    // from the same tick. creationTick is a different measure: it holds the world's own tick.
    spawnTick = gameClock();
    explosivePart.timerStart = spawnTick;
    explosivePart.brightness = explosivePart.previousBrightness = 0.0f;
    emitterState.lastEmissionTick = spawnTick;
}

Obstacle::Obstacle(World* world, int32_t id, const Position& position) : Obstacle(world) {
    // The definition has to be set before initFromDefinition, which takes settings, shape name and
    // sprite from it.
    definition = obstacleDefinition(id);
    initFromDefinition(position);
}

// Takes over settings but not running ties: welds, launched children and the motor joint are not
// shared. The copy gets its own body at m_placementPosition and m_placementAngle, and its timers,
// ammunition and energy start afresh.
Obstacle::Obstacle(const Obstacle& other)
    : GameObject(other.world()), SignalDispatcher(this), ComponentOwner() {
    copyFrom(other);
    enabled = other.enabled;
    alwaysActive = other.alwaysActive;
    creationTick = worldTick(world());
    materialType = other.materialType;
    pulseScale = other.pulseScale;
    m_health = other.m_health;
    m_maxHealth = other.m_maxHealth;
    loopSoundName = other.loopSoundName;
    definition = other.definition;
    explosivePart.copySettingsFrom(other.explosivePart);
    emitterState.copySettingsFrom(other.emitterState);
    stickyPart.copySettingsFrom(other.stickyPart);
    motor.speed = other.motor.speed;
    motor.maxTorque = other.motor.maxTorque;
    breakablePart.copySettingsFrom(other.breakablePart);
    breakablePart.enabled = other.breakablePart.enabled;
    obstacleFlags = other.obstacleFlags;
    spawnTick = gameClock();
    explosivePart.reset(this);
    emitterState.lastEmissionTick = spawnTick;
    emitterState.ammoLeft = emitterState.burstAmmo;
    if (World* w = world()) {
        // A random offset of 0 to 36 ticks keeps obstacles that were made together from pulsing in
        // step.
        pulsePhase = static_cast<int32_t>(w->m_random.nextRaw() % 37u);
    }
    emitterState.energy = 100.0f;
    setUpSprite();
    if (m_sprite) {
        m_sprite->setScale(scale() * pulseScale);
    }
    // Flags, body parameters and motor settings must be in place by now, since createBody derives
    // the body type, fixtures, filter and joint from them. The placement is stored afterwards
    // because it is read back from the finished body.
    createBody(m_placementPosition, m_placementAngle);
    explosivePart.attachWarningLight(this);
    storePlacementFromBody();
    previousPulseScale = pulseScale;
    m_previousScale = m_currentScale;
}

// Ties to other objects are undone while the body still exists: the parent forgets this obstacle,
// joints and welds go, and the children are released. The later destroyBody repeats some of these
// steps and finds nothing left to do, as each one clears its pointer or list.
Obstacle::~Obstacle() {
    if (parentEmitter) {
        parentEmitter->removeChild(this);
        parentEmitter = nullptr;
    }
    destroyMotorJoint();
    stickyPart.releaseAll(true);
    emitterState.releaseLaunched();
    stopLoopSound();
    SignalDispatcher::disconnectAll();
    destroyBody();
    destroyNode();
}

// Connections are added in a second step, once the new obstacle is fully built, so code that
// copies an obstacle through the constructor alone must call copyConnections itself.
GameObject* Obstacle::clone() const {
    auto* copy = new Obstacle(*this);
    copy->copyConnections(*this);
    return copy;
}

// Without a game-time service the clock stands at 0, and an emitter with a positive interval then
// never gets past the interval test in launch.
int32_t Obstacle::gameClock() const {
    return ComponentServices::gameTime ? ComponentServices::gameTime(world()) : 0;
}

// The id is asked for in every tick, so the parsed number is kept together with the definition it
// came from. Pointing the obstacle at another definition makes the next call read it again.
int32_t Obstacle::definitionId() const {
    if (!m_definitionIdRead || m_idDefinition != definition) {
        m_definitionId = xmlIntAttribute(definition, "id", 0);
        m_idDefinition = definition;
        m_definitionIdRead = true;
    }
    return m_definitionId;
}

std::string Obstacle::name() const {
    return xmlTextAttributeOr(definition, "gfx", "");
}

float Obstacle::minScale() const {
    return xmlFloatAttribute(definition, "minScale", 0.25f);
}

std::string Obstacle::collisionName() const {
    return definition ? obstacleCollisionName(definition) : std::string();
}

void Obstacle::readDefinitionSettings() {
    World* w = world();
    RandomGenerator fallback;
    // An obstacle without a world draws from a local generator, so loading a definition works
    // there too and leaves the random sequence of any world alone.
    RandomGenerator& random = w ? w->m_random : fallback;
    explosivePart.loadParams(world(), definition);
    // Absent keys are 0 here, not the component's construction values.
    explosivePart.force = xmlFloatAttribute(definition, "explosionForce", 0.0f);
    explosivePart.radius = xmlFloatAttribute(definition, "explosionRadius", 0.0f);
    ObstacleSettings settings;
    settings.flags = obstacleFlags;
    uint32_t objectFlags = flags();
    // Both flag words go in with their present bits and come back changed, which is why they are
    // filled before the call and stored after it. The explosion force is an input as well and must
    // have been read by then.
    loadObstacleDefinition(definition, explosivePart.force, random, settings, objectFlags);
    setFlags(objectFlags);
    obstacleFlags = settings.flags;
    stickyPart.strength = settings.stickyForce;
    emitterState.loadDefinition(definition, gameClock());
    m_pendingForce.SetZero();
    m_pendingTorque = 0.0f;
    materialType = settings.materialType;
    // Full and current health start equal; reset later restores the current value from the
    // maximum.
    m_maxHealth = m_health = settings.health;
    loopSoundName = settings.sound;
    breakablePart.minimumSpin = settings.minRotation;
    breakablePart.delay = settings.deadDelay;
    breakablePart.damage = settings.damage;
    motor.maxTorque = settings.motor.maxTorque;
    motor.speed = settings.motor.speed;
}

void Obstacle::initFromDefinition(const Position& position) {
    if (World* w = world()) {
        pulsePhase = static_cast<int32_t>(w->m_random.nextRaw() % 37u);
    }
    spawnTick = gameClock();
    // Settings come first because they fill the flags: the mirror flag picks the shape variant,
    // and applyShapeDefinition asks whether the obstacle is dynamic. createBody in turn needs the
    // density, friction and restitution taken from that shape.
    readDefinitionSettings();
    if (const b2FixtureDef* fixture =
            ShapeCache::instance().firstFixtureDef(collisionName(), hasFlag(ObstacleFlag::Mirrored))) {
        applyShapeDefinition(*fixture);
    }
    setUpSprite();
    createBody(position, 0.0f);
    explosivePart.attachWarningLight(this);
    storePlacementFromBody();
}

void Obstacle::applyShapeDefinition(const b2FixtureDef& fixture) {
    m_bodyParams[0] = fixture.density;
    m_bodyParams[1] = fixture.friction;
    m_bodyParams[2] = fixture.restitution;
    uint32_t f = flags() & ~ObjectFlag::Sensor;
    const uint32_t collide = ObjectFlag::CollideWith0 | ObjectFlag::CollideWith1 | ObjectFlag::CollideWith2 |
                             ObjectFlag::CollideWith3;
    // Only a dynamic obstacle takes its collision groups from the shape. A static one collides
    // with all four groups and drops Category8, whatever the shape says.
    if (isDynamic()) {
        f &= ~(ObjectFlag::Category8 | collide);
        if (fixture.filter.categoryBits & 0x8) {
            f |= ObjectFlag::Category8;
        }
        const uint32_t bits[4] = {ObjectFlag::CollideWith0, ObjectFlag::CollideWith1,
                                  ObjectFlag::CollideWith2, ObjectFlag::CollideWith3};
        for (int i = 0; i < 4; ++i) {
            // The four flags match mask bits 1 to 4, and bit 0 is not carried over. A mask of
            // 0x0006 holds 2 and 4, so it sets CollideWith0 and CollideWith1 and leaves the other
            // two clear.
            if (fixture.filter.maskBits & (2u << i)) {
                f |= bits[i];
            }
        }
    } else {
        f = (f & ~ObjectFlag::Category8) | collide;
    }
    setFlags(f);
}

void Obstacle::setUpSprite() {
    // A sprite that already exists is kept, so calling this again is harmless. When no sprite can
    // be created the obstacle goes on without one, which is why other methods test m_sprite before
    // using it.
    if (m_sprite || !definition) {
        return;
    }
    // The sprite folder of the definitions' list, else of the file.
    const XmlNode* list = definition->parent();
    const char* folderText = xmlTextAttribute(list, "folder");
    const std::string folder =
        folderText ? folderText : xmlTextAttributeOr(rootElement(&obstaclesDocument), "folder", "");
    engine::Sprite* sprite =
        engine::Sprite::createWithFrameName(folder + "/" + xmlTextAttributeOr(definition, "gfx", ""));
    if (!sprite) {
        return;
    }
    applyObstacleMirror(sprite, definition, obstacleFlags);
    setSprite(sprite);
    World* w = world();
    if (w && w->m_renderLayer) {
        w->m_renderLayer->addSprite(sprite, layer(), zOrder(), w->renderTagOf(this), false);
    }
}

// The body

void Obstacle::createBody(const Position& position, float angle) {
    World* w = world();
    b2World* physics = w ? w->m_physicsWorld : nullptr;
    // Without a physics world there is no body to hold the transform, so position and angle go
    // into the placement alone.
    if (!physics) {
        setPlacementAll(position, angle, m_placementScale.x, m_placementScale.y);
        return;
    }
    b2BodyDef def;
    // A frozen obstacle gets a static body even when it is dynamic by its flags; setFrozen(false)
    // later switches the type without building the body again.
    def.type = isDynamic() && !m_frozen ? b2_dynamicBody : b2_staticBody;
    def.position = b2Vec2(position.x, position.y);
    def.angle = angle;
    def.bullet = (flags() & ObjectFlag::Bullet) != 0;
    def.allowSleep = false;
    // Dampings are stored per tick, while Box2D wants them per second: 0.01 becomes 0.6.
    // followSettingsOf has to use the same factor.
    def.linearDamping = m_bodyParams[3] * 60.0f;
    def.angularDamping = m_bodyParams[4] * 60.0f;
    // The cast to GameObject comes before the conversion to a number. With several base classes
    // the base's address can differ from the obstacle's, and whoever reads the user data back as a
    // GameObject needs the base's address.
    def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<GameObject*>(this));
    m_bodyParked = false;
    m_body = physics->CreateBody(&def);
    w->tagBody(this);
    // The previous transform starts equal to the new one; otherwise interpolateDisplay would draw
    // the obstacle sliding in from its old place.
    m_previousPosition = Position{position.x, position.y, 0.0f};
    m_previousAngle = angle;
    const ShapeCache& shapes = ShapeCache::instance();
    const std::string shape = collisionName();
    const bool mirrored = hasFlag(ObstacleFlag::Mirrored);
    const bool playing = !w->m_editor || WorldServices::editorPlays();
    // The single circle replaces the real outline only in play. An editor that is not playing
    // keeps the outline, even with RoundCollision set.
    if ((flags() & ObjectFlag::RoundCollision) && playing) {
        b2Vec2 centre;
        float radius = 0.0f;
        shapes.boundingCircle(shape, mirrored, scale(), centre, radius);
        b2CircleShape circle;
        circle.m_p = centre;
        circle.m_radius = radius;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = m_bodyParams[0];
        fixture.friction = m_bodyParams[1];
        fixture.restitution = m_bodyParams[2];
        fixture.filter.categoryBits = 1;
        fixture.filter.maskBits = 0xFFFF;
        m_body->CreateFixture(&fixture);
    } else {
        shapes.attachFixtures(m_body, shape, mirrored, scale());
        if (const b2FixtureDef* first = shapes.firstFixtureDef(shape, mirrored)) {
            // A value is written to the fixtures only where the obstacle's own setting differs
            // from the first fixture's. With equal settings, a shape whose fixtures differ among
            // themselves keeps those differences.
            const bool density = m_bodyParams[0] != first->density;
            for (b2Fixture* fixture = m_body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
                if (density) {
                    fixture->SetDensity(m_bodyParams[0]);
                }
                if (m_bodyParams[1] != first->friction) {
                    fixture->SetFriction(m_bodyParams[1]);
                }
                if (m_bodyParams[2] != first->restitution) {
                    fixture->SetRestitution(m_bodyParams[2]);
                }
            }
            // Box2D does not update a body's mass when a fixture's density is set, so the mass
            // data are recomputed once after the loop.
            if (density) {
                m_body->ResetMassData();
            }
        }
    }
    applyCollisionFilter(makeCollisionFilter());
    if (hasFlag(ObstacleFlag::AngularMotor)) {
        createMotorJoint();
    }
    computeBoundingRadius();
}

// Spins the body against an anchor, a second body without fixtures at the same place. A static
// anchor pins the obstacle where it turns; a dynamic one does not hold it to the world. Body,
// anchor and joint share one lifetime, which destroyMotorJoint ends.
void Obstacle::createMotorJoint() {
    World* w = world();
    b2World* physics = w ? w->m_physicsWorld : nullptr;
    if (!physics || !m_body || motor.joint) {
        return;
    }
    b2BodyDef anchorDef;
    anchorDef.type = hasFlag(ObstacleFlag::MotorAnchorDynamic) && !m_frozen ? b2_dynamicBody : b2_staticBody;
    anchorDef.position = m_body->GetPosition();
    anchorDef.angle = m_body->GetAngle();
    anchorDef.allowSleep = false;
    motor.anchor = physics->CreateBody(&anchorDef);
    b2RevoluteJointDef def;
    def.bodyA = m_body;
    def.bodyB = motor.anchor;
    def.localAnchorA.SetZero();
    def.localAnchorB.SetZero();
    def.collideConnected = false;
    def.enableLimit = false;
    def.enableMotor = true;
    def.maxMotorTorque = motor.maxTorque;
    // Box2D measures motor speed as body B relative to body A, and A is the obstacle. Against a
    // static anchor a positive speed therefore turns the obstacle clockwise, and mirroring flips
    // the sense.
    def.motorSpeed = hasFlag(ObstacleFlag::Mirrored) ? -motor.speed : motor.speed;
    // The world's destruction listener tells the obstacle (as it tells every object named by a
    // joint) when Box2D takes the joint down with a body.
    def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<GameObject*>(this));
    motor.joint = physics->CreateJoint(&def);
}

// The joint goes before the anchor, because destroying a body makes Box2D free the joints attached
// to it and motor.joint would be left dangling. With no physics world the pointers are only
// cleared.
void Obstacle::destroyMotorJoint() {
    World* w = world();
    b2World* physics = w ? w->m_physicsWorld : nullptr;
    if (motor.joint) {
        if (physics) {
            physics->DestroyJoint(motor.joint);
        }
        motor.joint = nullptr;
    }
    if (motor.anchor) {
        if (physics) {
            physics->DestroyBody(motor.anchor);
        }
        motor.anchor = nullptr;
    }
}

void Obstacle::destroyBody() {
    stickyPart.releaseAll(false);
    destroyMotorJoint();
    // Losing the body also ends the tie to the launcher, so the parent no longer lists this
    // obstacle, and contact checks against parentEmitter no longer exempt it.
    if (parentEmitter) {
        parentEmitter->removeChild(this);
        parentEmitter = nullptr;
    }
    emitterState.releaseLaunched();
    GameObject::destroyBody();
}

// Box2D has already taken the joint down here, so the pointer is only forgotten; a later
// destroyMotorJoint would otherwise destroy it twice. The anchor stays until that method removes
// it.
void Obstacle::onJointDestroyed(b2Joint* joint) {
    if (joint == motor.joint) {
        motor.joint = nullptr;
    }
    stickyPart.onJointDestroyed(joint);
}

// Changes the parent's list only. The caller clears the child's parentEmitter itself, and a child
// that is not listed is ignored.
void Obstacle::removeChild(Obstacle* child) {
    auto& list = emitterState.launched;
    auto it = std::find(list.begin(), list.end(), child);
    if (it != list.end()) {
        list.erase(it);
    }
}

void Obstacle::setFrozen(bool frozen) {
    m_frozen = frozen;
    if (frozen) {
        if (m_body) {
            m_body->SetType(b2_staticBody);
        }
        // The anchor is frozen along with the body, or a dynamic anchor could go on moving while
        // the obstacle stands still.
        if (motor.anchor) {
            motor.anchor->SetType(b2_staticBody);
        }
    } else if (isDynamic()) {
        if (m_body) {
            m_body->SetType(b2_dynamicBody);
        }
        if (motor.anchor && hasFlag(ObstacleFlag::MotorAnchorDynamic)) {
            motor.anchor->SetType(b2_dynamicBody);
        }
    }
}

// The hook gets only the laser, not the new position, so the base class moves the obstacle before
// the laser is told to follow. setAngle keeps the same order.
void Obstacle::setPosition(const Position& position) {
    GameObject::setPosition(position);
    if (GameObject* laser =
            ObstacleHooks::findAttachedLaser ? ObstacleHooks::findAttachedLaser(*this) : nullptr) {
        if (ObstacleHooks::laserFollow) {
            ObstacleHooks::laserFollow(laser);
        }
    }
}

void Obstacle::setAngle(float angle) {
    GameObject::setAngle(angle);
    if (GameObject* laser =
            ObstacleHooks::findAttachedLaser ? ObstacleHooks::findAttachedLaser(*this) : nullptr) {
        if (ObstacleHooks::laserFollow) {
            ObstacleHooks::laserFollow(laser);
        }
    }
}

void Obstacle::setScale(float s) {
    // An unchanged scale costs nothing, and a broken obstacle keeps its size.
    if (s == scale() || broken) {
        return;
    }
    m_currentScale = Scale{s, s};
    if (m_sprite) {
        m_sprite->setScale(s * pulseScale);
    }
    // Fixtures cannot be resized in place, so an enabled body is built again. The pulse enlarges
    // the sprite alone and never gets here.
    if (m_body && m_body->IsEnabled()) {
        rebuildBody();
    }
}

// An attached laser takes the place of the emitter's own switch. The answer is empty when there is
// a laser but no hook to ask for its state.
std::optional<bool> Obstacle::logicSwitch() const {
    if (GameObject* laser =
            ObstacleHooks::findAttachedLaser ? ObstacleHooks::findAttachedLaser(*this) : nullptr) {
        return ObstacleHooks::laserEnabled ? std::optional<bool>(ObstacleHooks::laserEnabled(laser))
                                           : std::nullopt;
    }
    return emitterState.emitterEnabled;
}

void Obstacle::setLogicSwitch(bool on, bool) {
    if (GameObject* laser =
            ObstacleHooks::findAttachedLaser ? ObstacleHooks::findAttachedLaser(*this) : nullptr) {
        if (ObstacleHooks::setLaserEnabled) {
            ObstacleHooks::setLaserEnabled(laser, on);
        }
        return;
    }
    emitterState.emitterEnabled = on;
}

void Obstacle::followSettingsOf(const Obstacle& source) {
    if (&source == this) {
        return;
    }
    // Restitution, friction and the dampings reach a body that takes part; the density any body.
    bool massChanged = false;
    for (int index = 0; index < 5; ++index) {
        const float value = source.bodyParam(index);
        // Equal values are skipped, so the body is touched only for what really differs. The
        // indices are density, friction, restitution, linear damping and angular damping, as
        // createBody uses them.
        if (bodyParam(index) == value) {
            continue;
        }
        setBodyParam(index, value);
        if (!m_body) {
            continue;
        }
        if (index == 0) {
            for (b2Fixture* fixture = m_body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
                fixture->SetDensity(value);
            }
            massChanged = true;
        } else if (m_body->IsEnabled()) {
            for (b2Fixture* fixture = m_body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
                if (index == 1) {
                    fixture->SetFriction(value);
                } else if (index == 2) {
                    fixture->SetRestitution(value);
                }
            }
            if (index == 3) {
                m_body->SetLinearDamping(value * 60.0f);
            } else if (index == 4) {
                m_body->SetAngularDamping(value * 60.0f);
            }
        }
    }
    if (massChanged) {
        m_body->ResetMassData();
    }
    if (source.scale() != scale()) {
        setScale(source.scale());
    }
    const uint32_t collision = ObjectFlag::Category8 | ObjectFlag::Sensor | ObjectFlag::CollideWith0 |
                               ObjectFlag::CollideWith1 | ObjectFlag::CollideWith2 | ObjectFlag::CollideWith3;
    const uint32_t followed = collision | ObjectFlag::Bullet | ObjectFlag::Gravity;
    // The exclusive or leaves just the followed bits in which the two differ. With flags 0101 here
    // and 0110 at the source, and all four followed, changed is 0011 and the result becomes 0110.
    const uint32_t changed = (flags() ^ source.flags()) & followed;
    if (changed == 0) {
        return;
    }
    setFlags((flags() & ~changed) | (source.flags() & changed));
    if (changed & collision) {
        applyCollisionFilter(makeCollisionFilter());
    }
    // Bullet must be passed on to the existing body. Gravity needs no such call, since tick reads
    // that flag at each step.
    if ((changed & ObjectFlag::Bullet) && m_body) {
        m_body->SetBullet((flags() & ObjectFlag::Bullet) != 0);
    }
}

void Obstacle::storePlacementFromBody() {
    GameObject::storePlacementFromBody();
    if (GameObject* laser =
            ObstacleHooks::findAttachedLaser ? ObstacleHooks::findAttachedLaser(*this) : nullptr) {
        if (ObstacleHooks::laserStorePlacement) {
            ObstacleHooks::laserStorePlacement(laser);
        }
    }
}

void Obstacle::toggleMirror() {
    toggleObstacleMirror(m_sprite, definition, obstacleFlags);
    if (explosivePart.warningLight.sprite && m_sprite) {
        explosivePart.warningLight.sprite->setFlipX(m_sprite->isFlipX());
    }
    // The fixtures depend on the mirror flag, so the body is rebuilt after the flag has been
    // toggled.
    if (m_body) {
        rebuildBody();
    }
}

// Sound

bool Obstacle::playSound(int32_t index, float semitones, int32_t parameter, float value) {
    // The hook's answer is passed on, and tick uses it to decide whether the pulse sound has been
    // played. The simpler service takes neither parameter nor value, and that path returns false.
    if (ObstacleHooks::playSound) {
        return ObstacleHooks::playSound(this, index, semitones, parameter, value);
    }
    if (ComponentServices::playSound) {
        ComponentServices::playSound(this, index, semitones);
    }
    return false;
}

// Makes and places the sound without starting it; setSoundEnabled, setActive and tick start it
// themselves. With the flag off, no name or no hook, m_loopSound is left as it was.
void Obstacle::createLoopSound() {
    if (!hasFlag(ObstacleFlag::SoundEnabled) || loopSoundName.empty() || !ObstacleHooks::createLoopSound) {
        return;
    }
    m_loopSound = ObstacleHooks::createLoopSound(*this, loopSoundName);
    if (m_loopSound) {
        updateLoopSound();
    }
}

void Obstacle::updateLoopSound() {
    if (!m_loopSound || !m_body) {
        return;
    }
    if (motor.joint && ObstacleHooks::setLoopSpeed) {
        // The loop follows the motor's speed without its sign and capped at 1: -2.5 gives 1 and
        // 0.4 stays 0.4. A body that is not dynamic counts as standing still.
        const float speed =
            m_body->GetType() == b2_dynamicBody
                ? std::min(std::abs(static_cast<b2RevoluteJoint*>(motor.joint)->GetMotorSpeed()), 1.0f)
                : 0.0f;
        ObstacleHooks::setLoopSpeed(m_loopSound, speed);
    }
    if (ObstacleHooks::placeLoopSound) {
        ObstacleHooks::placeLoopSound(m_loopSound, m_body->GetPosition(), m_body->GetLinearVelocity());
    }
}

void Obstacle::stopLoopSound() {
    if (m_loopSound && ObstacleHooks::stopLoopSound) {
        ObstacleHooks::stopLoopSound(m_loopSound, true);
    }
    // The handle is dropped even when there is no stop hook, because an empty m_loopSound is what
    // allows a new sound to be created.
    m_loopSound = platform::EventHandle{};
}

void Obstacle::releaseSoundEvent(void* event) {
    // Only the handle this obstacle holds now is forgotten; word of an earlier event must not drop
    // a newer one.
    if (event && *static_cast<platform::EventHandle*>(event) == m_loopSound) {
        m_loopSound = platform::EventHandle{};
    }
}

void Obstacle::setSoundEnabled(bool on) {
    if (!on) {
        setFlag(ObstacleFlag::SoundEnabled, false);
        stopLoopSound();
        return;
    }
    // The flag has to be set before createLoopSound, which refuses to work without it.
    setFlag(ObstacleFlag::SoundEnabled, true);
    if (m_loopSound || (motor.joint && !(m_body && m_body->GetType() == b2_dynamicBody))) {
        return;
    }
    if (m_body && m_body->IsEnabled()) {
        createLoopSound();
        if (m_loopSound && ObstacleHooks::startLoopSound) {
            ObstacleHooks::startLoopSound(m_loopSound);
        }
    }
}

// In the editor only the base class reacts. In play, going inactive stops the sound but keeps its
// handle, so the next activation can start the same one again.
void Obstacle::setActive(bool active) {
    GameObject::setActive(active);
    if (ObstacleHooks::editing && ObstacleHooks::editing(world())) {
        return;
    }
    if (active && !m_loopSound && !loopSoundName.empty()) {
        createLoopSound();
    }
    if (m_loopSound) {
        const bool dynamic = m_body && m_body->GetType() == b2_dynamicBody;
        if (active && (!motor.joint || dynamic)) {
            if (ObstacleHooks::startLoopSound) {
                ObstacleHooks::startLoopSound(m_loopSound);
            }
        } else if (ObstacleHooks::stopLoopSound) {
            ObstacleHooks::stopLoopSound(m_loopSound, false);
        }
        updateLoopSound();
    }
}

// The step

void Obstacle::tick() {
    // Scale and pulse are saved before anything below changes them, since interpolateDisplay
    // blends from these values to the new ones.
    m_previousScale = m_currentScale;
    previousPulseScale = pulseScale;
    World* w = world();
    if (m_body && isDynamic()) {
        b2Vec2 force = m_pendingForce;
        if ((flags() & ObjectFlag::Gravity) && w) {
            // Gravity is added as a force in proportion to mass and only for obstacles with the
            // flag, so light and heavy ones fall alike and others can float.
            force += m_body->GetMass() * w->m_gravity;
        }
        m_body->ApplyForce(force, m_body->GetPosition(), true);
        m_body->ApplyTorque(m_pendingTorque, true);
    }
    // Cleared for static obstacles as well, so that forces gathered while static do not break
    // loose in one push when the obstacle becomes dynamic.
    m_pendingForce.SetZero();
    m_pendingTorque = 0.0f;
    if (hasFlag(ObstacleFlag::Sticky) && !hasFlag(ObstacleFlag::Deadly)) {
        stickyPart.tick(this);
    }
    tickEmitter();
    if (hasFlag(ObstacleFlag::Explosive)) {
        explosivePart.tick(this);
    }
    breakablePart.tick(this);
    if (broken) {
        m_health -= 100000000.0f;
        if (m_health <= 0.0f) {
            breakApart(0);
        }
    }
    if (m_loopSound) {
        // A sound that was missing or has been released is made again here, unless the obstacle
        // has a motor joint and no dynamic body.
        updateLoopSound();
    } else if (m_loopSoundsPossible && !loopSoundName.empty() && hasFlag(ObstacleFlag::SoundEnabled) &&
               (!motor.joint || (m_body && m_body->GetType() == b2_dynamicBody))) {
        createLoopSound();
        if (m_loopSound && ObstacleHooks::startLoopSound) {
            ObstacleHooks::startLoopSound(m_loopSound);
        }
    }
    float rate = 0.0f;
    if (explosivePart.sensitivity > 0.0f) {
        // In radians per tick: 0.1 gives a pulse about every 63 ticks, and the 0.05 below one
        // about every 126. Obstacles of neither sort leave the method before the pulse.
        rate = 0.1f;
    } else if (hasFlag(ObstacleFlag::Sticky) && hasFlag(ObstacleFlag::Deadly)) {
        rate = 0.05f;
    } else {
        return;
    }
    const int64_t k = (w ? int64_t{w->m_tick} - w->m_restartTick : 0) + pulsePhase;
    const float s = std::sin(static_cast<float>(k) * rate - kPi);
    if (s > 0.5f) {
        // The sine lies above 0.5 for a third of each period, and the scale grows by a tenth of
        // the excess: at the peak 1 + 0.5 * 0.1 = 1.05. The sound flag is cleared below that
        // threshold, which allows one sound for each pulse.
        pulseScale = 1.0f + (s - 0.5f) * 0.1f;
        if (!pulseSoundPlayed && explosivePart.sensitivity > 0.0f && playSound(ObstacleSound::Pulse, -5.0f)) {
            pulseSoundPlayed = true;
        }
    } else {
        pulseScale = 1.0f;
        pulseSoundPlayed = false;
    }
}

void Obstacle::interpolateDisplay(float t, float u) {
    if (!m_body || !m_sprite) {
        return;
    }
    // The weights t for the present and u for the previous step should add up to 1. With t = 0.25
    // and u = 0.75, a move from x = 2 to 6 is drawn at 3. Box2D does not wrap its angles, so
    // blending them directly makes no jump after a full turn.
    const b2Vec2 p = m_body->GetPosition();
    syncNodeTransform(Position{m_previousPosition.x * u + p.x * t, m_previousPosition.y * u + p.y * t, 0.0f},
                      m_body->GetAngle() * t + m_previousAngle * u);
    m_sprite->setScale(scale() * t * pulseScale + m_previousScale.x * u * previousPulseScale);
    explosivePart.updateWarningLight(this, t);
}

void Obstacle::setVisible(bool visible) {
    GameObject::setVisible(visible);
    if (explosivePart.warningLight.sprite) {
        explosivePart.warningLight.sprite->setVisible(visible);
    }
}

// Contacts

void Obstacle::handleContact(GameObject* other, void* data) {
    auto* record = static_cast<ContactRecord*>(data);
    if (!other || !record) {
        return;
    }
    const int32_t otherType = other->typeId();
    // While time is stopped, and for objects of the base type, a contact has no effect at all.
    if (otherType == ObjectType::Base ||
        (ComponentServices::timeStopped && ComponentServices::timeStopped(world()))) {
        return;
    }
    if (hasFlag(ObstacleFlag::Sticky) && other != parentEmitter && m_body && !record->points.empty() &&
        (otherType == ObjectType::Obstacle || otherType == ObjectType::Edge ||
         otherType == ObjectType::Avatar || otherType == ObjectType::Item) &&
        !stickyPart.hasWeldWith(other) && !stickyPart.recentlyStuck(world(), other)) {
        const b2Vec2 point = record->points.front()->worldManifold.points[0];
        // The limit is a squared distance, so the contact must lie within 0.2 of the body's
        // centre: 0.15 gives 0.0225 and sticks, 0.25 gives 0.0625 and does not.
        if (b2DistanceSquared(point, m_body->GetPosition()) < 0.04f) {
            stickyPart.stickTo(this, other, false);
        }
    }
    if (hasFlag(ObstacleFlag::Explosive) && explosivePart.sensitivity >= 0.0f &&
        otherType != ObjectType::Item) {
        // For its first 60 ticks a launched explosive ignores its own emitter, or it could go off
        // while leaving it. Touching anything else counts at once.
        if (other != parentEmitter || gameClock() > spawnTick + 60) {
            explosivePart.handleContact(this, other, record->peakImpulsePerSecond());
        }
    }
    // A deadly obstacle damages others only while it turns at minimumSpin or faster, in either
    // direction. The type test also makes the cast below valid.
    if (otherType == ObjectType::Obstacle && hasFlag(ObstacleFlag::Deadly) && m_body &&
        std::abs(m_body->GetAngularVelocity()) >= breakablePart.minimumSpin) {
        auto* target = static_cast<Obstacle*>(other);
        if (target->hasFlag(ObstacleFlag::Destroyable) &&
            !(hasFlag(ObstacleFlag::Sticky) && target->hasFlag(ObstacleFlag::Sticky))) {
            breakablePart.handleContact(this, other, record->peakImpulsePerSecond());
        }
    }
    b2Body* otherBody = other->body();
    if (otherBody && otherBody->GetType() == b2_dynamicBody &&
        (otherType == ObjectType::Avatar || otherType == ObjectType::Obstacle ||
         otherType == ObjectType::Edge || otherType == ObjectType::Portal ||
         otherType == ObjectType::Trigger) &&
        record->totalImpulsePerSecond() > 10.0f) {
        if (World* w = world()) {
            // The total over all points decides whether the hit is strong enough; after that each
            // point is registered with its own place and peak.
            for (ContactPoint* point : record->points) {
                w->registerImpact(this, other, point->worldManifold.points[0], point->peakImpulsePerSecond());
            }
        }
    }
}

void Obstacle::breakApart(int32_t bySpecial) {
    // Explosive obstacles leave by their own path, so the broken flag and the break sounds below
    // are for the others.
    if (hasFlag(ObstacleFlag::Explosive)) {
        explosivePart.explode(this);
        return;
    }
    // Broken once: a delayed damage that keeps coming, or a second breaker in the same tick,
    // repeats neither the effect nor the sound.
    if (broken) {
        return;
    }
    // Set before effect and sound, so that a call arriving while they run already finds the
    // obstacle broken.
    broken = true;
    if (ComponentServices::spawnParticleEffect && m_body && world()) {
        // Made once: the name is too long to be kept inside a string.
        static const std::string breakEffect = "burdock_explosion";
        ComponentServices::spawnParticleEffect(*world(), breakEffect, m_body->GetPosition(), 0.0f, layer());
    }
    if (bySpecial) {
        playSound(ObstacleSound::SawBreak, 8.0f, 0, 0.0f);
    } else {
        playSound(ObstacleSound::Break, 0.0f);
    }
}

void Obstacle::reset() {
    GameObject::reset();
    // Asked once per reset and kept, as tick consults it in each step while no loop sound exists.
    // A missing hook counts as yes.
    m_loopSoundsPossible = !ObstacleHooks::loopSoundsPossible || ObstacleHooks::loopSoundsPossible();
    spawnTick = gameClock();
    // Visibility is given back only to an obstacle that had broken; one hidden for another reason
    // is not shown by this.
    if (broken) {
        setVisible(true);
    }
    broken = false;
    explosivePart.reset(this);
    stickyPart.welds.clear();
    stickyPart.stickNotes.clear();
    m_previousScale = m_currentScale;
    previousPulseScale = pulseScale;
    breakablePart.pendingStart = -1;
    m_pendingForce.SetZero();
    m_pendingTorque = 0.0f;
    m_health = m_maxHealth;
    emitterState.restart(spawnTick);
    // A laser turret begins with its laser off, in line with the laserFiring that restart has just
    // cleared; driveTurret switches it on again.
    if (definitionId() == ObstacleId::LaserTurret && ObstacleHooks::findAttachedLaser) {
        GameObject* laser = ObstacleHooks::findAttachedLaser(*this);
        if (laser && ObstacleHooks::laserEnabled && ObstacleHooks::laserEnabled(laser) &&
            ObstacleHooks::setLaserEnabled) {
            ObstacleHooks::setLaserEnabled(laser, false);
        }
    }
    stopLoopSound();
}

// The emitter's step

GameObject* Obstacle::nearestAvatar(float& distanceSquared) const {
    // Squared distances are compared, so 10000 limits the search to 100 m. Without an avatar in
    // reach the result is null and the distance stays 10000; of two equally near avatars the first
    // one found wins.
    distanceSquared = 10000.0f;
    const World* w = world();
    if (!w || !m_body) {
        return nullptr;
    }
    GameObject* best = nullptr;
    const b2Vec2 here = m_body->GetPosition();
    for (const Player* player : w->m_activePlayers) {
        for (GameObject* avatar : player->avatars) {
            const Position p = avatar->position();
            const float d2 = b2DistanceSquared(b2Vec2(p.x, p.y), here);
            if (d2 < 10000.0f && d2 < distanceSquared) {
                distanceSquared = d2;
                best = avatar;
            }
        }
    }
    return best;
}

void Obstacle::tickEmitter() {
    ObstacleEmitterState& e = emitterState;
    // Half a second before a reload ends; only while one is under way (not half a second before
    // the wait of the first burst ends). The clock is asked only of an emitter that reloads.
    if (hasFlag(ObstacleFlag::Emitter) && e.burstReloadTicks > 0 && e.reloadStartTick >= 0 &&
        int64_t{gameClock()} == int64_t{e.reloadStartTick} + e.burstReloadTicks - 30) {
        playSound(ObstacleSound::ReloadWarning, 0.0f);
    }
    GameObject* target = nullptr;
    float d2 = 0.0f;
    // An emitter that does not aim counts as having its target in sight; one that aims must earn
    // it below.
    bool inSight = e.autoAim == 0;
    if (motor.joint && e.autoAim > 0 && e.emitterEnabled && m_body) {
        auto* joint = static_cast<b2RevoluteJoint*>(motor.joint);
        target = nearestAvatar(d2);
        if (target && e.autoAimStartDistanceSquared > d2) {
            const Position p = target->position();
            b2Vec2 aim(p.x, p.y);
            if (e.autoAim != 1 && target->body()) {
                // Aims ahead of a moving target, further ahead the further away it is: at distance
                // 10 with a factor of 0.05, a target moving at 4 is led by 10 * 0.05 * 4 = 2.
                aim += (std::sqrt(d2) * e.autoAimForwardingFactor) * target->body()->GetLinearVelocity();
            }
            b2Vec2 v = aim - m_body->GetPosition();
            if (v.Length() != 0.0f) {
                v.Normalize();
            }
            const float theta = m_body->GetAngle();
            // Shots leave along the body's local y axis, and gain is the target direction's share
            // along local x. It is 0 with the target on the firing axis and 1 or -1 with it square
            // to the side.
            const float gain = std::cos(theta) * v.x + std::sin(theta) * v.y;
            // A share below 0.2 means within about 11.5 degrees of the firing axis.
            inSight = std::abs(gain) < 0.2f;
            // The cube keeps the sign, and with it the turning sense, but slows the motor near the
            // axis: a gain of 1 gives full speed, 0.5 only an eighth.
            joint->SetMotorSpeed(motor.speed * gain * gain * gain);
        } else {
            joint->SetMotorSpeed(0.0f);
        }
    }
    if (definitionId() == ObstacleId::LaserTurret) {
        driveTurret(target, inSight, d2);
    } else {
        launch(target, inSight, d2);
    }
}

bool Obstacle::passesLaunchGate(GameObject*& target, bool inSight, float& distanceSquared) const {
    const ObstacleEmitterState& e = emitterState;
    if (!hasFlag(ObstacleFlag::Emitter) || !e.emitterEnabled) {
        return false;
    }
    // A burst once begun goes on when the aim is lost. With a burst of 5, the first shot leaves 4
    // and later shots pass; after the fifth the count is back at 5 and sight is needed again.
    if (!inSight && !(e.ammoLeft < e.burstAmmo)) {
        return false;
    }
    if (!target) {
        // An aiming emitter has usually found its target already; otherwise the search happens
        // here, and distanceSquared is filled along with it.
        target = nearestAvatar(distanceSquared);
    }
    return (target && e.emissionDistanceSquared > distanceSquared) || e.autoAim == 0;
}

bool Obstacle::lineOfFire(b2Vec2& launchPoint, b2Vec2& direction) const {
    World* w = world();
    if (!m_body || !w || !w->m_physicsWorld) {
        return false;
    }
    // A quarter turn is added because the emitter fires along its local y axis: at angle 0 the
    // direction is (0, 1), straight up.
    const float a = m_body->GetAngle() + kHalfPi;
    direction = b2Vec2(std::cos(a), std::sin(a));
    const float s = emitterState.scaleWithEmitter ? scale() : 1.0f;
    const b2Vec2 origin = m_body->GetPosition();
    launchPoint = origin + (emitterState.spawnDistance * s) * direction;
    const b2Vec2 rayEnd = origin + (emitterState.rayCastDistance * s) * direction;
    EmitterRayCast ray;
    // Box2D asserts on a ray without length, so equal launch and end points skip the cast and
    // count as nothing hit.
    if (b2DistanceSquared(launchPoint, rayEnd) > 0.0f) {
        w->m_physicsWorld->RayCast(&ray, launchPoint, rayEnd);
    }
    // The launch point itself must be free, whatever the ray says; the box around it reaches 0.001
    // to each side.
    PointTakenQuery query(launchPoint);
    b2AABB box;
    box.lowerBound = launchPoint - b2Vec2(0.001f, 0.001f);
    box.upperBound = launchPoint + b2Vec2(0.001f, 0.001f);
    w->m_physicsWorld->QueryAABB(&query, box);
    if (query.taken) {
        return false;
    }
    if (!ray.fixture) {
        return true;
    }
    b2Body* hit = ray.fixture->GetBody();
    // The emitter's own body does not block the shot, and neither does an avatar. Any other body
    // the ray reports does, including one with no object attached.
    if (hit == m_body) {
        return true;
    }
    const GameObject* object = objectOfBody(hit);
    return object && object->typeId() == ObjectType::Avatar;
}

void Obstacle::launch(GameObject* target, bool inSight, float distanceSquared) {
    ObstacleEmitterState& e = emitterState;
    if (!passesLaunchGate(target, inSight, distanceSquared)) {
        return;
    }
    // Three conditions hold a shot back: the interval since the last one, the ammunition and the
    // reload. As reloadStartTick starts at -1, a reload time of 120 also keeps the first shot from
    // leaving before clock 119.
    const int32_t g = gameClock();
    // In 64 bits: a record may hold any interval or reload time.
    if (int64_t{g} < int64_t{e.lastEmissionTick} + e.emissionInterval || e.ammoLeft <= 0 ||
        int64_t{g} < int64_t{e.reloadStartTick} + e.burstReloadTicks) {
        return;
    }
    b2Vec2 point;
    b2Vec2 direction;
    if (!lineOfFire(point, direction)) {
        return;
    }
    auto* child = new Obstacle(world(), e.emittedObjectId, Position{point.x, point.y, 0.0f});
    child->setDynamic(true);
    const float s = e.scaleWithEmitter ? scale() : 1.0f;
    // Scaling can rebuild the body, so it comes before the bullet setting and the filter, which
    // would be lost with the old fixtures.
    if (e.scaleWithEmitter) {
        child->setScale(s);
    }
    if (ObstacleHooks::addRuntimeObstacle) {
        ObstacleHooks::addRuntimeObstacle(child);
    }
    child->explosivePart.force = e.emittedExplosionForce;
    playSound(ObstacleSound::Launch, 0.0f);
    if (b2Body* body = child->body()) {
        if (e.highSpeedAmmo) {
            body->SetBullet(true);
        }
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            b2Filter filter = fixture->GetFilterData();
            // Takes the 0x1000 category out of what the child collides with, until releaseLaunched
            // opens the mask again.
            filter.maskBits = static_cast<uint16>(filter.maskBits & ~0x1000);
            fixture->SetFilterData(filter);
        }
    }
    // The child has to be unfrozen first, since Box2D ignores an impulse on a body that is not
    // dynamic.
    child->setFrozen(false);
    if (b2Body* body = child->body()) {
        // A flat shape's mass grows with the square of its scale, so the impulse does too, and the
        // launch speed stays the same: scale 2 gives four times the push on four times the mass.
        body->ApplyLinearImpulse((e.emitterForce * s * s) * direction, body->GetPosition(), true);
    }
    child->parentEmitter = this;
    e.launched.push_back(child);
    e.ammoLeft -= 1;
    if (e.ammoLeft == 0) {
        // The count is refilled at once, and reloadStartTick alone holds back the next burst.
        e.reloadStartTick = g;
        e.ammoLeft = e.burstAmmo;
    }
    e.lastEmissionTick = g;
}

void Obstacle::driveTurret(GameObject* target, bool inSight, float distanceSquared) {
    ObstacleEmitterState& e = emitterState;
    GameObject* laser = ObstacleHooks::findAttachedLaser ? ObstacleHooks::findAttachedLaser(*this) : nullptr;
    auto laserOn = [&] { return laser && ObstacleHooks::laserEnabled && ObstacleHooks::laserEnabled(laser); };
    auto switchLaser = [&](bool on) {
        // The hook is called only when the laser's state would change, so calling this in every
        // tick does not switch it over and over.
        if (laser && ObstacleHooks::setLaserEnabled && laserOn() != on) {
            ObstacleHooks::setLaserEnabled(laser, on);
        }
    };
    // Energy moves before the gate below is asked, so the turret recharges or drains in each tick,
    // with or without a target.
    if (e.laserFiring) {
        e.energy -= e.energyDrain;
    } else {
        e.energy += e.energyRecharge;
    }
    if (e.energy < 0.0f) {
        e.energy = 0.0f;
        switchLaser(false);
        // Out of energy it stops firing even with no laser to switch, or it would fire on empty.
        e.laserFiring = false;
    }
    if (e.energy > 100.0f) {
        e.energy = 100.0f;
    }
    // When the gate fails, the laser stays as it is: one that fires goes on until its energy runs
    // out or the gate opens again and the line of fire is blocked.
    if (!passesLaunchGate(target, inSight, distanceSquared)) {
        return;
    }
    // Starting needs half a charge, while a laser already firing may run down to 0. This keeps an
    // empty turret from flickering: at a recharge of 0.5 it waits 100 ticks.
    if (!e.laserFiring && e.energy < 50.0f) {
        return;
    }
    b2Vec2 point;
    b2Vec2 direction;
    if (lineOfFire(point, direction)) {
        switchLaser(true);
        e.laserFiring = true;
    } else {
        switchLaser(false);
        e.laserFiring = false;
    }
}

} // namespace q
