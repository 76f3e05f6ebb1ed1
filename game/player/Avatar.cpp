/*
 * Builds, copies, resets and saves an avatar and manages its Box2D body with the joints that hold
 * on to it. Every constructor runs initCommon and then resetState, which takes the form from the
 * level and the material from the shape data. createBody is the one place that makes the body:
 * placement, a change of form, a checkpoint move, a copy and a loaded record all go through it. It
 * moves velocity, welds, sticky obstacles and level joints from the old body to the new one.
 * Random values come from the world's generator, so the order of calls affects later draws.
 */
#include "game/player/Avatar.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/Joint.h"
#include "game/world/core/JointRegistry.h"
#include "game/world/core/World.h"
#include "game/world/physics/ShapeCache.h"
#include "services/audio/SoundEvents.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace q {

namespace {

// The players' constants of gameplay.xml: gravity, linear damping, angular damping, up force.
struct PlayerConstants {
    float gravity = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float upForce = 0.0f;
};

PlayerConstants playerConstants() {
    PlayerConstants c;
    const XmlNode* root = gameplayDocument.first_node();
    const XmlNode* player = root ? root->first_node("player") : nullptr;
    // The settings give gravity as the pull's strength; the flight record takes it as the
    // vertical acceleration it is, pointing down.
    c.gravity = -std::fabs(xmlFloatAttribute(player, "gravity", 0.0f));
    c.linearDamping = xmlFloatAttribute(player, "linearDamping", 0.0f);
    c.angularDamping = xmlFloatAttribute(player, "angularDamping", 0.0f);
    c.upForce = xmlFloatAttribute(player, "upForce", 0.0f);
    // This comes before the clamps below because std::max(NaN, 0.0f) returns its first argument,
    // the NaN.
    for (float* value : {&c.gravity, &c.linearDamping, &c.angularDamping, &c.upForce}) {
        if (!std::isfinite(*value)) {
            *value = 0.0f;
        }
    }
    // The game data's load refuses a damping below 0 (and names the file); the avatar takes 0 as it did.
    c.linearDamping = std::max(c.linearDamping, 0.0f);
    c.angularDamping = std::max(c.angularDamping, 0.0f);
    return c;
}

const char* shapeNameOf(int32_t form) {
    return form == 1 ? "avatar-cube-1" : "avatar-1";
}

// The neutral player is the one with index 4. The pointer leads into the world's own list and is
// null when there is no world or no such player.
Player* neutralPlayer(World* world) {
    if (!world) {
        return nullptr;
    }
    for (Player& player : world->m_players) {
        if (player.index == 4) {
            return &player;
        }
    }
    return nullptr;
}

// The shape of the avatar's own body in avatars.xml: "collision", or "filename" without its
// extension.
std::string bodyShapeName(const XmlNode* definition) {
    const XmlNode* normal = definition ? definition->first_node("normal") : nullptr;
    const XmlNode* body = normal ? normal->first_node("body") : nullptr;
    if (!body) {
        return {};
    }
    if (const char* collision = xmlTextAttribute(body, "collision"); collision && *collision) {
        return collision;
    }
    std::string file = xmlTextAttributeOr(body, "filename", "");
    // "ball.png" gives "ball"; a name of four characters or fewer gives no shape name, and the
    // caller then uses its default material.
    return file.size() > 4 ? file.substr(0, file.size() - 4) : std::string();
}

} // namespace

// The hooks are shared by all avatars. Without them a checkpoint's own position serves as the
// spawn point and countFallenBehind counts nothing.
void AvatarServices::clear() {
    spawnEffect = nullptr;
    exitPipe = nullptr;
    checkpointSpan = nullptr;
    spawnPointFor = nullptr;
    statistics = nullptr;
    ballStack = nullptr;
    countsStatistics = nullptr;
    obstacleTraits = nullptr;
    hdrRendering = nullptr;
    collectItem = nullptr;
    arrivedHome = nullptr;
}

// Never 0: zero counts as positive, so the result can be used as a factor without cancelling the
// value.
float signOf(float x) {
    return x < 0.0f ? -1.0f : 1.0f;
}

int32_t Avatar::currentTick() const {
    const World* w = world();
    return w ? w->m_tick : 0;
}

// Each call advances the world's shared generator; without a world the result is 0 and nothing is
// drawn.
float Avatar::nextRandomUnit() const {
    World* w = world();
    return w ? w->m_random.nextUnit() : 0.0f;
}

uint32_t Avatar::nextRandomInt(uint32_t n) const {
    World* w = world();
    return w ? w->m_random.nextInt(n) : 0u;
}

// Makes two draws, first the unit value and then the raw one. A unit draw of 0.5 lands midway
// between asin(-0.4) and asin(0.4), at 0; an odd raw draw then moves the phase to 2.0943952.
float randomFlapPhase(World* w) {
    if (!w) {
        return 0.0f;
    }
    const float low = std::asin(-0.4f);
    const float high = std::asin(0.4f);
    float phase = low + w->m_random.nextUnit() * (high - low);
    if (w->m_random.nextRaw() & 1u) {
        phase += 2.0943952f;
    }
    return phase;
}

const XmlNode* Avatar::definitionFor(int32_t avatarId) {
    const XmlNode* root = avatarsDocument.first_node();
    const XmlNode* first = root ? root->first_node("avatar") : nullptr;
    for (const XmlNode* node = first; node; node = node->next_sibling("avatar")) {
        // A missing "id" also reads as 0, so the text check keeps an element without one from
        // matching avatar 0.
        if (xmlIntAttribute(node, "id", 0) == avatarId && xmlTextAttribute(node, "id")) {
            // A definition without a body picture would fly unseen: the first one stands in.
            const XmlNode* normal = node->first_node("normal");
            const XmlNode* body = normal ? normal->first_node("body") : nullptr;
            const char* picture = body ? xmlTextAttribute(body, "filename") : nullptr;
            return picture && *picture ? node : first;
        }
    }
    // An unknown id also gets the first avatar. The result is null only when the document has no
    // avatar element.
    return first;
}

const XmlNode* Avatar::formNode() const {
    return definition ? definition->first_node(form == 1 ? "cube" : "normal") : nullptr;
}

void Avatar::initCommon() {
    // Room for a crowded tick's contacts from the start, so that play's ticks need not grow it.
    contactNormals.reserve(16);
    contactForces.reserve(16);
    squashCandidates.reserve(16);
    const PlayerConstants c = playerConstants();
    motion = AvatarFlightControl();
    motion.boostTick = -1;
    motion.baseThrust = c.gravity;
    motion.thrustPerStrength = c.upForce;
    setZOrderImpl(5);
}

Avatar::Avatar(World* world) : Avatar(world, neutralPlayer(world)) {}

// The order matters: resetState reads the form and the generator from the world, and the material
// from the definition, so both must be set before it. No body is made here.
Avatar::Avatar(World* world, Player* owner) {
    setWorld(world);
    initCommon();
    player = owner;
    // The character its player chose (in the lobby, or the pack's).
    definition = definitionFor(owner ? owner->avatarId : 0);
    resetState(false);
}

// placeAt resets the state a second time, so the generator is drawn from twice over. The previous
// transform is stored only after the placement, so that it starts out equal to the current one.
Avatar::Avatar(World* world, const Position& position, float angle) : Avatar(world, neutralPlayer(world)) {
    placeAt(position, angle);
    storePreviousTransform();
    previousDisplayScale = displayScale;
    buildDisplay();
}

Avatar::Avatar(World* world, Player* owner, const GameObject* checkpoint) {
    setWorld(world);
    initCommon();
    player = owner;
    definition = definitionFor(owner ? owner->avatarId : 0);
    resetState(false);
    b2Vec2 spawn{0.0f, 0.0f};
    float angle = 0.0f;
    if (checkpoint) {
        // When the hook reports failure, whatever it may have written is replaced by the
        // checkpoint's position and angle 0. Without a checkpoint the avatar starts at the origin.
        if (!AvatarServices::spawnPointFor ||
            !AvatarServices::spawnPointFor(checkpoint, owner ? owner->index : 0, spawn, angle)) {
            spawn = b2Vec2(checkpoint->position().x, checkpoint->position().y);
            angle = 0.0f;
        }
    }
    placeAt(Position{spawn.x, spawn.y, 0.0f}, angle);
    storePreviousTransform();
    previousDisplayScale = displayScale;
    buildDisplay();
}

Avatar::Avatar(const Avatar& source, Player* owner) {
    initCommon();
    copyFrom(source);
    player = owner ? owner : source.player;
    definition = owner ? definitionFor(owner->avatarId) : source.definition;
    // The reset has to come before copyState, which it would otherwise undo: the source's form,
    // for example, replaces the one taken from the level.
    resetState(false);
    copyState(source);
    if (b2Body* from = source.body()) {
        World* w = world();
        b2Vec2 at = from->GetPosition();
        if (w) {
            jitterPosition(at, from->GetPosition(), w->m_random);
        }
        createBody(Position{at.x, at.y, source.position().z}, from->GetAngle());
        if (m_body) {
            // Box2D keeps a body's force to itself and the world clears it after every step, so
            // between ticks there is none to hand on.
            const b2Vec2 v = from->GetLinearVelocity();
            const float w2 = from->GetAngularVelocity();
            // The new avatar had no body for createBody to take a velocity from, so the source's
            // is set here.
            m_body->SetLinearVelocity(v);
            m_body->SetAngularVelocity(w2);
            if (v.x != 0.0f || v.y != 0.0f || w2 != 0.0f) {
                m_body->SetAwake(true);
            }
        }
        storePreviousTransform();
    }
    buildDisplay();
}

void Avatar::copyState(const Avatar& source) {
    friction = source.friction;
    restitution = source.restitution;
    density = source.density;
    motion.copySettings(source.motion);
    motion.restBlockB = source.motion.restBlockB;
    // A boost is not carried over, and the copy heads for the source's base speed factor, not for
    // the target the source has now.
    motion.boostTick = -1;
    motion.targetSpeedFactor = source.motion.baseSpeedFactor;
    ballState = source.ballState;
    form = source.form;
    effectStack = source.effectStack;
    fixedEyeMood = source.fixedEyeMood;
    alwaysFlap = source.alwaysFlap;
    rollValue = source.rollValue;
    eyeScale = source.eyeScale;
    previousEyeScale = source.previousEyeScale;
    rollSynced = source.rollSynced;
    // Mood and skin follow from the copied ballState: above 0 gives mood 3, below 0 mood 4, and
    // both a full skin level; 0 gives mood 0 and no skin.
    eyeMood = ballState > 0 ? 3 : (ballState < 0 ? 4 : 0);
    skinTarget = skinLevel = previousSkinLevel = ballState != 0 ? 1.0f : 0.0f;
    // A size of 2 gives a display scale of 0.5 and a life of 200.
    displayScale = previousDisplayScale = size() * 0.25f;
    life = size() * 100.0f;
}

// The null owner keeps the source's player and definition. The caller receives a newly allocated
// object.
GameObject* Avatar::clone() const {
    return new Avatar(*this, nullptr);
}

int32_t Avatar::pendingCopies(const Player* forPlayer) const {
    for (const auto& [who, count] : pendingClones) {
        if (who == forPlayer) {
            return count;
        }
    }
    return 0;
}

void Avatar::addPendingCopies(Player* forPlayer, int32_t count) {
    if (!forPlayer || count <= 0) {
        return;
    }
    // Adding to an existing entry keeps one entry per player, which pendingCopies relies on when
    // it returns the first match: 2 and then 3 make one entry of 5.
    for (auto& [who, pending] : pendingClones) {
        if (who == forPlayer) {
            pending += count;
            return;
        }
    }
    pendingClones.emplace_back(forPlayer, count);
}

// Uses up one pending copy if there is one, but makes the copy either way. An entry that reaches 0
// stays in the list.
GameObject* Avatar::makeCopyFor(Player* forPlayer) {
    for (auto& [who, pending] : pendingClones) {
        if (who == forPlayer && pending > 0) {
            --pending;
        }
    }
    return new Avatar(*this, forPlayer);
}

Avatar::~Avatar() {
    stopAvatarSound(exitEvent, true);
    destroyWelds();
    destroyNode();
}

// Friction comes from the shape of the form, restitution and density from the avatar's own body
// shape. Both form and definition must therefore be set before this runs. A shape that is not in
// the cache leaves the defaults 0.2, 0.3 and 1.0.
void Avatar::applyFrozenMaterial() {
    const PlayerConstants c = playerConstants();
    const b2FixtureDef* def = ShapeCache::instance().find(shapeNameOf(form))
                                  ? ShapeCache::instance().firstFixtureDef(shapeNameOf(form), false)
                                  : nullptr;
    friction = def ? def->friction : 0.2f;
    const std::string own = bodyShapeName(definition);
    const b2FixtureDef* body = !own.empty() && ShapeCache::instance().find(own)
                                   ? ShapeCache::instance().firstFixtureDef(own, false)
                                   : nullptr;
    restitution = body ? body->restitution : 0.3f;
    density = body ? body->density : 1.0f;
    motion.baseThrust = c.gravity;
    motion.thrustPerStrength = c.upForce;
}

void Avatar::resetState(bool keepEditorSettings) {
    // The level's avatar form, from its settings: 1 is the cube, anything else the normal form.
    const World* w = world();
    form = w && w->levelInfo() && w->levelInfo()->avatarLook() == 1 ? 1 : 0;
    const float gravity = motion.baseThrust;
    const float upForce = motion.thrustPerStrength;
    motion = AvatarFlightControl();
    motion.boostTick = -1;
    motion.baseThrust = gravity;
    motion.thrustPerStrength = upForce;
    pendingClones.clear();
    // Has to follow the choice of form above, which decides the shape that friction is read from.
    applyFrozenMaterial();
    // reset() keeps the two values that writeRecord saves; construction and placement clear them.
    if (!keepEditorSettings) {
        alwaysFlap = false;
        fixedEyeMood = -1;
    }
    rollValue = 0.0f;
    flapPhase = randomFlapPhase(world());
    life = size() * 100.0f;
    displayScale = previousDisplayScale = size() * 0.25f;
    effectStack = 0;
    contactNormals.clear();
    contactForces.clear();
    squashCandidates.clear();
    destroyWelds();
    counters.clear();
    // A flight into the pipe cut short by the reset leaves no loop sounding.
    stopAvatarSound(exitEvent, true);
    dead = finished = exiting = rollSynced = flapSoundPlayed = false;
    wingsResting = true;
    // A tick far before 0, so that even at tick 0 the event already counts as long past.
    moodChangeTick = -1000;
    solidContactTick = -1000;
    solidContactRun = 0;
    lastPressTick = lastBoostTick = speedUpTick = slowDownTick = -10000;
    squashDeathTick = squashDuration = -1;
    offscreenSinceTick = -1;
    finishTimeMs = -1.0;
    eyesOpenedTick = -1;
    blinkTick = -2;
    // A further draw after those for the flap phase. Without a world the interval is 10.
    blinkInterval = 10 + static_cast<int32_t>(nextRandomInt(150));
    eyeOpen = previousEyeOpen = pulse = previousPulse = eyeScale = previousEyeScale = 1.0f;
    stretch = previousStretch = 1.0f;
    eyeOpenTarget = 1.0f;
    eyeHoldStart = -1;
    squintTicks = 0;
    jitter = jitterTarget = previousJitter = b2Vec2_zero;
    stretchAxis = previousStretchAxis = stretchOffset = previousStretchOffset = b2Vec2_zero;
    skinTarget = skinLevel = previousSkinLevel = 0.0f;
    ballState = 0;
    wingValue = previousWingValue = rawWingValue = 0.0f;
    wingAngle = previousWingAngle = wingTarget = wingSway = previousWingSway = swayPhase = 0.0f;
    pushPositiveX = pushPositiveY = pushNegativeX = pushNegativeY = 0.0f;
    netPush = squishVector = smoothedPush = smoothedSquish = b2Vec2_zero;
    previousVelocity = b2Vec2_zero;
    previousBodyAngle = 0.0f;
    exitDuration = exitTime = 0.0f;
    exitStartVelocity = exitJerkHalf = exitStartAcceleration = exitStartPosition = exitEndVelocity =
        b2Vec2_zero;
}

// The reset has already removed the welds and cleared exiting, so createBody finds no partners to
// weld again and makes solid fixtures.
void Avatar::placeAt(const Position& position, float angle) {
    resetState(false);
    createBody(position, angle);
    if (m_body) {
        // createBody hands on the old body's velocity, but a placed avatar has to start at rest.
        m_body->SetLinearVelocity(b2Vec2_zero);
        m_body->SetAngularVelocity(0.0f);
        m_body->SetAwake(true);
    }
}

// Compares addresses against the world's joint list and never reads through weld.joint, which may
// point to a destroyed joint. Each call walks the whole list.
bool Avatar::weldAlive(const AvatarWeld& weld) const {
    // A joint the physics world let go of with its partner's body, while no destruction listener
    // told the avatar, must not be touched again.
    const World* w = world();
    if (!weld.joint || !w || !w->m_physicsWorld) {
        return false;
    }
    for (const b2Joint* joint = w->m_physicsWorld->GetJointList(); joint; joint = joint->GetNext()) {
        if (joint == weld.joint) {
            return true;
        }
    }
    return false;
}

void Avatar::destroyWelds() {
    World* w = world();
    for (auto& weld : welds) {
        // A living weld implies a world with a physics world, so w needs no test of its own.
        // DestroyJoint does not notify Box2D's destruction listener, so the list is not changed
        // during the loop.
        if (weldAlive(*weld)) {
            w->m_physicsWorld->DestroyJoint(weld->joint);
        }
    }
    welds.clear();
}

// Replaces the body. Whatever holds the old one is collected first, because Box2D destroys a
// body's joints along with it, and is attached again at the end. Box2D cannot create a body during
// a step, so with a locked world, or none, the method ends without one and callers have to test
// m_body.
void Avatar::createBody(const Position& position, float angle) {
    World* w = world();
    b2World* physics = w ? w->m_physicsWorld : nullptr;
    // The partners of the welds, welded again once the body has its final size.
    std::vector<b2Body*> partners;
    for (auto& weld : welds) {
        if (weldAlive(*weld)) {
            // AvatarWeld makes the avatar body A, so body B is the partner.
            partners.push_back(weld->joint->GetBodyB());
        }
    }
    destroyWelds();
    // The sticky obstacles holding the body: their welds go with it, and unless the avatar shrinks
    // they take the new body again.
    std::vector<ComponentSticky*> stickies;
    std::vector<GameObject*> stickyOwners;
    // With a factor of 1.5 and a target of 1.0 the avatar is shrinking, and the sticky obstacles
    // let go of it.
    const bool shrinking = motion.targetSpeedFactor < motion.speedFactor;
    if (w && m_body) {
        for (GameObject* object : w->m_obstacles) {
            auto* owner = dynamic_cast<ComponentOwner*>(object);
            ComponentSticky* sticky = owner ? owner->sticky() : nullptr;
            if (sticky && sticky->hasWeldWith(this)) {
                // Lowered for every sticky obstacle that held the old body, whether or not it
                // takes hold of the new one.
                addStuckCount(-1);
                if (!shrinking) {
                    stickies.push_back(sticky);
                    stickyOwners.push_back(object);
                }
            }
        }
    }
    // The level's joints on the avatar, with the anchor and value each holds now.
    struct HeldJoint {
        Joint* joint;
        b2Vec2 anchor;
        float value;
    };
    std::vector<HeldJoint> joints;
    if (w && w->m_joints && m_body) {
        for (Joint* joint : w->m_joints->jointsOf(this)) {
            // Anchor and value are read while the old body still exists.
            joints.push_back(HeldJoint{joint, joint->anchorOn(this), joint->currentValue()});
        }
    }
    // The motion goes over to the new body. (Box2D keeps a body's force to itself and the world
    // clears it after every step, so only velocities are handed on.)
    b2Vec2 velocity = b2Vec2_zero;
    float spin = 0.0f;
    if (m_body) {
        velocity = m_body->GetLinearVelocity();
        spin = m_body->GetAngularVelocity();
        GameObject::destroyBody();
    }
    // Updated before the return below, so the displayed size follows even when no body can be
    // made.
    displayScale = size() * 0.25f;
    if (!physics || physics->IsLocked()) {
        return;
    }
    const PlayerConstants c = playerConstants();
    b2BodyDef def;
    const bool neutral = !player || player->index == 4;
    // Only a neutral avatar can be static, when it is frozen or lacks the dynamic bit. A player's
    // avatar is dynamic even when frozen.
    def.type = neutral && (!(m_flags & ObjectFlag::Dynamic) || m_frozen) ? b2_staticBody : b2_dynamicBody;
    def.position = b2Vec2(position.x, position.y);
    def.angle = angle;
    // A damping of 0.02 in the settings becomes 1.2 on the body.
    def.linearDamping = c.linearDamping * 60.0f;
    def.angularDamping = c.angularDamping * 60.0f;
    // Box2D would otherwise stop simulating the body once it had been still for a while.
    def.allowSleep = false;
    def.awake = true;
    def.fixedRotation = false;
    // The level settings carry no bullet flag for the avatar: no continuous collision.
    def.bullet = false;
    def.enabled = true;
    def.gravityScale = 1.0f;
    // The cast to GameObject comes first because the value is read back as that type, and a base's
    // address can differ from the Avatar's.
    def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<GameObject*>(this));
    m_body = physics->CreateBody(&def);
    w->tagBody(this);
    const char* shape = shapeNameOf(form);
    if (ShapeCache::instance().find(shape)) {
        ShapeCache::instance().attachFixtures(m_body, shape, false, displayScale);
    } else {
        // Without its shape data the avatar is still a ball of its size.
        b2CircleShape circle;
        // Size 1 gives a display scale of 0.25 and so a radius of 0.5 metres.
        circle.m_radius = 2.0f * displayScale;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = density;
        m_body->CreateFixture(&fixture);
    }
    for (b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) {
        // Overrides what the fixtures were created with, so that the avatar's own material applies
        // to each of them.
        f->SetFriction(friction);
        f->SetRestitution(restitution);
        if (exiting) {
            // Sensors report overlaps but do not collide, so an avatar on its way out passes
            // through solid things, also after its body is rebuilt.
            f->SetSensor(true);
        }
    }
    m_body->SetLinearVelocity(velocity);
    m_body->SetAngularVelocity(spin);
    // The comparison is exact: while the speed factor is still moving to its target, the collected
    // partners are not welded again.
    if (motion.speedFactor == motion.targetSpeedFactor) {
        for (b2Body* partner : partners) {
            welds.push_back(std::make_unique<AvatarWeld>(*this, currentTick(), m_body, partner));
        }
    }
    for (size_t i = 0; i < stickies.size(); ++i) {
        stickies[i]->stickTo(stickyOwners[i], this, motion.speedFactor != motion.targetSpeedFactor);
    }
    // The level's joints are put back only in play, meaning the first active player has an avatar,
    // and not during reset().
    const bool playing = !w->m_activePlayers.empty() && w->m_activePlayers.front() &&
                         !w->m_activePlayers.front()->avatars.empty();
    if (!resetting && playing) {
        for (const HeldJoint& held : joints) {
            held.joint->reattach(held.anchor, held.value);
        }
    }
    computeBoundingRadius();
}

// The welds go first: destroying the body takes its joints with it, which would leave the welds
// pointing at freed memory.
void Avatar::destroyBody() {
    destroyWelds();
    GameObject::destroyBody();
}

// Only forgets the weld; the joint itself is not touched, as it is already on its way out.
void Avatar::onJointDestroyed(b2Joint* joint) {
    std::erase_if(welds, [joint](const std::unique_ptr<AvatarWeld>& weld) { return weld->joint == joint; });
}

bool Avatar::isWeldedTo(const GameObject* object) const {
    if (!object || !object->body()) {
        return false;
    }
    for (const auto& weld : welds) {
        if (weldAlive(*weld) && weld->joint->GetBodyB() == object->body()) {
            return true;
        }
    }
    return false;
}

void Avatar::reset() {
    // A level's avatar goes back to the neutral player; the world resets its players' avatars in
    // place, and those stay theirs.
    World* w = world();
    // Only an avatar outside the players' slots changes hands, and it keeps its player when the
    // world has no neutral one.
    if (!player || !w || w->playerSlotOf(this) < 0) {
        player = neutralPlayer(w) ? neutralPlayer(w) : player;
    }
    const int32_t formBefore = form;
    resetState(true);
    // A body of the other form is made anew at the placement.
    if (form != formBefore && m_body) {
        destroyBody();
    }
    // While this is set, createBody does not reattach the level's joints.
    resetting = true;
    GameObject::reset();
    resetting = false;
    // A fixed mood of -1 means none is set, and the eyes then start in mood 0.
    setEyeMood(fixedEyeMood == -1 ? 0 : fixedEyeMood, true);
    buildDisplay();
}

// The form is stored before createBody, which picks the fixtures by it. Position, angle and motion
// carry over to the new body, while the depth comes from the placement.
void Avatar::setForm(int32_t newForm) {
    if (newForm == form) {
        return;
    }
    form = newForm;
    if (m_body) {
        const b2Vec2 p = m_body->GetPosition();
        createBody(Position{p.x, p.y, m_placementPosition.z}, m_body->GetAngle());
    }
    setBodyFrame();
    buildEyes();
    buildWings();
}

// Unlike placeAt this does not reset the state, so createBody carries velocity, welds and joints
// to the checkpoint. The spawn point starts as the checkpoint's own position, which holds if the
// hook leaves it alone.
void Avatar::moveToCheckpoint(const GameObject* checkpoint) {
    if (!checkpoint) {
        return;
    }
    b2Vec2 spawn(checkpoint->position().x, checkpoint->position().y);
    float angle = 0.0f;
    if (AvatarServices::spawnPointFor) {
        AvatarServices::spawnPointFor(checkpoint, player ? player->index : 0, spawn, angle);
    }
    createBody(Position{spawn.x, spawn.y, 0.0f}, angle);
    if (m_sprite) {
        // The sprite is placed in points and turns the other way from the body: an angle of half
        // pi radians becomes -90 degrees.
        m_sprite->setPositionXY(spawn.x * pointsPerMetre, spawn.y * pointsPerMetre);
        m_sprite->setRotation(-angle * radiansToDegrees);
    }
    storePreviousTransform();
    syncDisplayFromBody(1.0f, 0.0f);
}

// Changes only the stored scale, not the body; the next createBody sets it from the size again.
void Avatar::setScale(float scale) {
    displayScale = scale;
}

void Avatar::setActionInput(float value) {
    motion.flyStrength = value;
}

void Avatar::setSteeringInput(float horizontal, float vertical) {
    motion.edgePush = horizontal;
    motion.verticalBias = vertical;
}

// Without the countsStatistics hook every world counts.
void Avatar::countFallenBehind() {
    if (AvatarServices::statistics &&
        (!AvatarServices::countsStatistics || AvatarServices::countsStatistics(world()))) {
        AvatarServices::statistics->countCloneKilled(world());
    }
}

int32_t Avatar::writeRecord(ByteBuffer& buffer, const SaveMap&) const {
    // A mood of -1 is stored as the byte 255. readRecord expects these two bytes in this order.
    buffer.appendByte(static_cast<uint8_t>(static_cast<int8_t>(fixedEyeMood)));
    buffer.appendByte(alwaysFlap ? 1 : 0);
    return 0;
}

int32_t Avatar::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable&, const ObjectSet&) {
    // A return of 1 means the record was refused. All checks come before the first assignment, so
    // a refused record leaves the avatar's settings unchanged.
    if (version != 0 || buffer.remaining() < 2) {
        return 1;
    }
    // The cast back to a signed byte turns 255 into -1 again, which the range check accepts.
    const int32_t mood = static_cast<int8_t>(buffer.readByte());
    // A mood outside the six the eyes know is damage.
    if (mood < -1 || mood > 5) {
        return 1;
    }
    fixedEyeMood = mood;
    alwaysFlap = buffer.readByte() != 0;
    // Uses the placement position and angle, which must already be set when the record is read.
    createBody(m_placementPosition, m_placementAngle);
    storePlacementFromBody();
    buildDisplay();
    syncDisplayFromBody(1.0f, 0.0f);
    setEyeMood(fixedEyeMood, true);
    return 0;
}

AvatarWeld::AvatarWeld(Avatar& avatar, int32_t tick, b2Body* own, b2Body* other) : creationTick(tick) {
    World* w = avatar.world();
    weldTick = w ? w->m_tick : 0;
    // Box2D creates no joints while the world is locked, so the weld is left without one, which
    // weldAlive reports as not alive.
    if (!w || !w->m_physicsWorld || w->m_physicsWorld->IsLocked() || !own || !other) {
        return;
    }
    b2WeldJointDef def;
    def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<GameObject*>(&avatar));
    def.bodyA = own;
    def.bodyB = other;
    def.collideConnected = false;
    def.localAnchorA = b2Vec2_zero;
    // The weld point is the avatar's centre in the partner's own coordinates, so the bodies are
    // held where they are now. With the avatar at (3, 1) and an unrotated partner at (2, 1) the
    // anchor is (1, 0).
    def.localAnchorB = other->GetLocalPoint(own->GetPosition());
    // The present difference in angle becomes the rest angle, so that welding does not turn either
    // body.
    def.referenceAngle = other->GetAngle() - own->GetAngle();
    // In Box2D a stiffness of 0 makes the weld rigid, not springy.
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    joint = w->m_physicsWorld->CreateJoint(&def);
    // Every weld sounds as it is made, those made again after a new body as well.
    const b2Vec2 at = own->GetPosition();
    playSoundEventAt(67, at.x, at.y, 1.0f, 0.0f);
}

// Sets up two ways to make an avatar: the object creator gives it to the neutral player, and the
// world's avatar maker gives it to the player passed in. Both return a new object without a body.
void registerAvatarClass() {
    registerObjectCreator(ObjectType::Avatar,
                          [](World* world, int32_t) -> GameObject* { return new Avatar(world); });
    World::setAvatarMaker(
        [](World& world, Player& player) -> GameObject* { return new Avatar(&world, &player); });
}

} // namespace q
