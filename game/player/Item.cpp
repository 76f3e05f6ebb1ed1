/*
 * Builds, moves, draws, saves and collects a pickup item. Both build and readItemRecord make the
 * sprite, then the body, then the trail, and finally place the sprite at the body. On each tick
 * step either pulls the body towards near avatars and breaks its welds or, once collect has named
 * a collector, flies it there in three ticks and calls applyPickup for the effect, sound and
 * particles. storePreviousTransform and syncDisplay blend the last two ticks for drawing. The
 * pointers to collector, trail, resting object and weld joints can outlive their targets, so
 * forgetObject, onJointDestroyed and destroyBody must clear them in time.
 */
#include "game/player/Item.h"

#include "engine/scene/particles/ParticleSystemQuad.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/elements/effects/ParticleEffect.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/items/ItemDefinitions.h"
#include "game/objects/items/ItemEffects.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/ContactListener.h"
#include "game/world/physics/ShapeCache.h"
#include "services/audio/SoundEventOwner.h"
#include "services/audio/SoundEvents.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace q {

namespace {

constexpr float kFloatEpsilon = 1.1920929e-7f; // 2 to the power -23
// The trail interval of a welded item: it never emits.
constexpr int32_t kNeverInterval = 10000000;

// The player whose avatars include the object (the neutral player among them); null for none.
Player* playerOfAvatar(World& world, const GameObject* avatar) {
    for (Player& player : world.m_players) {
        if (std::find(player.avatars.begin(), player.avatars.end(), avatar) != player.avatars.end()) {
            return &player;
        }
    }
    return nullptr;
}

// Whether the avatar is still in play: a player's or one of the world's unowned ones.
bool avatarInPlay(World& world, const GameObject* avatar) {
    // Only addresses are compared and the avatar is not read, so the question can be asked about
    // one that has already been deleted.
    return playerOfAvatar(world, avatar) ||
           std::find(world.m_avatars.begin(), world.m_avatars.end(), avatar) != world.m_avatars.end();
}

// Where a sound event of the item is placed: its body, or its placement without one.
class BodySound : public SoundEventOwner {
public:
    // Holds a reference to the object, so it must not outlive it; onLaserHit makes one just for
    // the call.
    explicit BodySound(const GameObject& object) : m_object(object) {}
    platform::AudioVector soundPosition() const override {
        const Position p = m_object.position();
        return platform::AudioVector{p.x, p.y, 0.0f};
    }
    platform::AudioVector soundVelocity() const override {
        if (const b2Body* body = m_object.body()) {
            const b2Vec2 v = body->GetLinearVelocity();
            return platform::AudioVector{v.x, v.y, 0.0f};
        }
        return platform::AudioVector{};
    }
    // No handle is kept here, so there is nothing to let go.
    void releaseSoundEvent(platform::EventHandle) override {}

private:
    const GameObject& m_object;
};

// The result can be null when the document lacks the element; both users test for that.
XmlNode* effectElement(const char* name) {
    return firstChildElement(rootElement(&particleEffectsDocument), name);
}

// Every emitter of the effect element from the last to the first, each a world-owned effect at
// the transform, enabled and counted under the element; nothing past the element's live limit.
void spawnEffectEmitters(World& world, XmlNode* element, const b2Vec2& at, float angle, int32_t layer) {
    // The limit is asked once, before the loop, so an effect appears with all its emitters or with
    // none.
    if (!element || !world.canSpawnEffect(element)) {
        return;
    }
    for (XmlNode* emitter = lastChildElement(element); emitter; emitter = previousSiblingElement(emitter)) {
        auto* effect = new ParticleEffect(&world, emitter, Position{at.x, at.y, 0.0f}, angle, 1.0f, layer);
        effect->enabled = true;
        effect->refreshEmission();
        world.addSpawnedEffect(effect, element);
    }
}

} // namespace

Item::Item() {
    m_zOrder = 5;
}

Item::~Item() {
    // The welds go first, while the body and the world that destroyWelds checks are still there.
    destroyWelds();
    if (trail) {
        // The world may have let the trail go already (it empties its lists before it deletes its
        // objects); it is removed only while the world still lists it.
        if (World* world = this->world()) {
            auto& all = world->m_allObjects;
            if (std::find(all.begin(), all.end(), trail) != all.end()) {
                world->removeObject(trail, true);
            }
        }
        trail = nullptr;
    }
}

// Null for a kind out of range and for a slot without a definition, so callers test the result.
const ItemDefs::ItemDefsBase* Item::definition() const {
    const int32_t k = kind();
    if (k < 0 || k >= kItemKindCount) {
        return nullptr;
    }
    return g_itemDefinitions[static_cast<size_t>(k)].get();
}

// Cuts off the last four characters, taken to be the file ending: "abc.png" becomes "abc". A
// shorter name gives an empty one.
std::string Item::shapeName() const {
    const ItemDefs::ItemDefsBase* def = definition();
    if (!def || def->gfx.size() < 4) {
        return std::string();
    }
    return def->gfx.substr(0, def->gfx.size() - 4);
}

std::string Item::name() const {
    const ItemDefs::ItemDefsBase* def = definition();
    return def ? def->name : std::string();
}

int32_t Item::worldTick() const {
    World* world = this->world();
    return world ? world->m_tick : 0;
}

// Ticks spent in a time stop are taken off, so animations stand still during it: tick 100 with 30
// stopped ticks gives 70.
int32_t Item::animationClock() const {
    World* world = this->world();
    return world ? world->m_tick - world->m_stoppedTicks : 0;
}

// Takes density, friction, restitution and collision flags from the first fixture of the item's
// shape. The flags are cleared beforehand, so bits from an earlier shape do not stay; without a
// fixture they remain cleared and the first three parameters keep their values.
void Item::loadBodyParams() {
    uint32_t flags = m_flags & ~(ObjectFlag::Category8 | ObjectFlag::CollideWith0 | ObjectFlag::CollideWith1 |
                                 ObjectFlag::CollideWith2 | ObjectFlag::CollideWith3);
    if (const b2FixtureDef* fixture = ShapeCache::instance().firstFixtureDef(shapeName(), false)) {
        m_bodyParams[0] = fixture->density;
        m_bodyParams[1] = fixture->friction;
        m_bodyParams[2] = fixture->restitution;
        if (fixture->filter.categoryBits & 0x8) {
            flags |= ObjectFlag::Category8;
        }
        const uint16_t mask = fixture->filter.maskBits;
        // Each mask bit stands one place above the number of its flag: a mask of 0x12 sets
        // CollideWith0 and CollideWith3.
        if (mask & 0x2) {
            flags |= ObjectFlag::CollideWith0;
        }
        if (mask & 0x4) {
            flags |= ObjectFlag::CollideWith1;
        }
        if (mask & 0x8) {
            flags |= ObjectFlag::CollideWith2;
        }
        if (mask & 0x10) {
            flags |= ObjectFlag::CollideWith3;
        }
    }
    flags &= ~(ObjectFlag::Sensor | ObjectFlag::Bullet);
    flags |= ObjectFlag::Gravity | ObjectFlag::Dynamic;
    m_flags = flags;
    // Damping is kept per tick; createBody multiplies it by 60, which gives 0.6 linear and 4.8
    // angular.
    m_bodyParams[3] = 0.01f;
    m_bodyParams[4] = 0.08f;
}

void Item::createSprite() {
    const ItemDefs::ItemDefsBase* def = definition();
    if (!def) {
        return;
    }
    engine::Sprite* sprite = engine::Sprite::createWithFrameName(def->gfx);
    if (!sprite) {
        return;
    }
    // The anchor comes from the same shape as the fixtures, so that picture and body share one
    // origin.
    sprite->setAnchorPoint(ShapeCache::instance().anchorPoint(shapeName(), false));
    setSprite(sprite);
    World* world = this->world();
    if (world && world->m_renderLayer) {
        world->m_renderLayer->addSprite(sprite, layer(), zOrder(), -999, false);
    }
}

// Replaces the body, and with it the welds, by a new one from the cached shape and the item's own
// parameters. Without a physics world it returns before touching anything.
void Item::createBody(const Position& position, float angle) {
    World* world = this->world();
    if (!world || !world->m_physicsWorld) {
        return;
    }
    destroyBody();
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position = b2Vec2(position.x, position.y);
    def.angle = angle;
    // The pointer is turned into a GameObject before it becomes a number, because it must be read
    // back as the same type.
    def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<GameObject*>(this));
    def.bullet = (m_flags & ObjectFlag::Bullet) != 0;
    def.linearDamping = m_bodyParams[3] * 60.0f;
    def.angularDamping = m_bodyParams[4] * 60.0f;
    m_body = world->m_physicsWorld->CreateBody(&def);
    world->tagBody(this);
    const std::string shape = shapeName();
    ShapeCache::instance().attachFixtures(m_body, shape, false, 1.0f);
    if (const b2FixtureDef* first = ShapeCache::instance().firstFixtureDef(shape, false)) {
        // The shape already brings its own values, so the fixtures are changed only where the
        // item's differ. The mass has to be worked out again, since Box2D does not do so when a
        // density is set.
        if (m_bodyParams[0] != first->density) {
            for (b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) {
                f->SetDensity(m_bodyParams[0]);
            }
            m_body->ResetMassData();
        }
        if (m_bodyParams[2] != first->restitution) {
            for (b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) {
                f->SetRestitution(m_bodyParams[2]);
            }
        }
        if (m_bodyParams[1] != first->friction) {
            for (b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) {
                f->SetFriction(m_bodyParams[1]);
            }
        }
    }
    // Comes after the fixtures are attached, since a filter belongs to a fixture and not to the
    // body.
    applyCollisionFilter(makeCollisionFilter());
    // The previous transform starts equal to the present one, so the first drawn frame does not
    // slide in from an old place.
    m_previousAngle = m_body->GetAngle();
    m_previousPosition = Position{m_body->GetPosition().x, m_body->GetPosition().y, 0.0f};
    computeBoundingRadius();
}

// A joint is destroyed only while the body still lives in the world's present physics world;
// otherwise just the list is emptied. Box2D does not call its destruction listener for
// DestroyJoint, so the list does not change under this loop.
void Item::destroyWelds() {
    World* world = this->world();
    for (const Weld& weld : welds) {
        if (weld.joint && world && world->m_physicsWorld && m_body &&
            m_body->GetWorld() == world->m_physicsWorld) {
            world->m_physicsWorld->DestroyJoint(weld.joint);
        }
    }
    welds.clear();
}

// Box2D destroys the joints of a body together with it, so the welds are removed first and no
// pointer to a dead joint is left in the list.
void Item::destroyBody() {
    destroyWelds();
    GameObject::destroyBody();
}

// With a body, the first fixture in its list gives the radius, and a body without fixtures counts
// as 0. The stored radius is used only when there is no body.
float Item::boundingRadius() const {
    if (m_body) {
        if (const b2Fixture* fixture = m_body->GetFixtureList()) {
            return fixture->GetShape()->m_radius;
        }
        return 0.0f;
    }
    return m_boundingRadius;
}

float Item::radiusSquared() const {
    const float r = boundingRadius();
    return r * r;
}

void Item::createTrail() {
    World* world = this->world();
    XmlNode* element = effectElement("item_trail");
    if (!world || !element) {
        return;
    }
    // Only the last emitter of the element becomes the trail, unlike spawnEffectEmitters, which
    // uses them all.
    XmlNode* last = nullptr;
    for (XmlNode* child = firstChildElement(element); child; child = nextSiblingElement(child)) {
        last = child;
    }
    if (!last) {
        return;
    }
    const Position at = position();
    trail = new ParticleEffect(world, last, Position{at.x, at.y, 0.0f}, angle(), 1.0f, layer());
    if (engine::ParticleSystemQuad* system = trail->particleSystem()) {
        // The system emits nothing by itself; its particles come one by one from addTrailParticle
        // and handleContact.
        system->setEmissionRate(0.0f);
    }
    world->addObject(trail, false, true);
}

void Item::placeSpriteAtBody() {
    syncNodeTransform(position(), angle());
    notifyNodeMoved();
}

// Sets up a new item or one just filled by copyItemFrom. The trail comes after the body because it
// starts at the item's position. Without a body the placement is taken from the arguments.
void Item::build(const Position& position, float angle) {
    createSprite();
    if (m_mirrored && m_sprite && !m_sprite->isFlipX()) {
        // A copy of a mirrored item: its kind's own mirror places the children too.
        m_mirrored = false;
        toggleMirror();
    }
    createBody(position, angle);
    if (m_body) {
        storePlacementFromBody();
    } else {
        setPlacementAll(position, angle, m_placementScale.x, m_placementScale.y);
    }
    createTrail();
    placeSpriteAtBody();
}

// Copies the base object and then puts all running state back to the start. Trail and welds belong
// to the other item and must not be shared; the pointers are dropped without removing anything, so
// this item should not have a trail or welds of its own yet. build makes the new trail.
void Item::copyItemFrom(const Item& other) {
    copyFrom(other);
    collecting = pickedUp = consumed = false;
    collector = nullptr;
    collectTick = -1;
    collectStart = b2Vec2(0.0f, 0.0f);
    countsForPlayer = true;
    restingObject = nullptr;
    restingPosition = Position{};
    restingAngle = 0.0f;
    m_pendingForce = b2Vec2(0.0f, 0.0f);
    m_pendingTorque = 0.0f;
    displayScale = previousDisplayScale = 1.0f;
    trail = nullptr;
    trailInterval = 0;
    lastTrailTick = worldTick();
    welds.clear();
    // Asks the other item's sprite if it has one. The flag waits here until build has a sprite to
    // flip.
    m_mirrored = other.mirrored();
}

// While there is a sprite, its own state counts; the flag matters only before one exists.
bool Item::mirrored() const {
    return m_sprite ? m_sprite->isFlipX() : m_mirrored;
}

void Item::flipMain() {
    m_mirrored = !mirrored();
    if (m_sprite) {
        m_sprite->setFlipX(m_mirrored);
    }
}

void Item::toggleMirror() {
    flipMain();
}

void Item::setPosition(const Position& position) {
    moveBody(b2Vec2(position.x, position.y), angle());
    // An item with a body, live or parked, keeps its placement, which is where reset puts the
    // trail.
    if (!m_body && !m_bodyParked) {
        m_placementPosition = position;
    }
    if (m_sprite) {
        m_sprite->setPositionXY(position.x * pointsPerMetre, position.y * pointsPerMetre);
    }
    notifyNodeMoved();
    World* world = this->world();
    if (world && world->m_editor) {
        // In the editor, while it is not playing, a moved item may lie on something else, so the
        // object under it is looked up again.
        if (!WorldServices::editorPlays()) {
            findRestingObject();
        }
    }
}

// Avatars pass through items without being pushed. Box2D enables the contact again on every step,
// so it has to be switched off each time this is called.
void Item::preSolve(GameObject* other, b2Contact* contact, const b2Manifold*) {
    if (other && contact && other->typeId() == ObjectType::Avatar) {
        contact->SetEnabled(false);
    }
}

void Item::setScale(float scale) {
    if (m_sprite) {
        m_sprite->setScale(scale);
    }
    m_currentScale = Scale{scale, scale};
    if (!m_body) {
        return;
    }
    // Place and angle are read before the body goes, as they come from it.
    const Position at = position();
    const float turn = angle();
    destroyBody();
    createBody(at, turn);
}

void Item::setFrozen(bool frozen) {
    GameObject::setFrozen(frozen);
    if (frozen) {
        return;
    }
    // A body that an avatar's pull had set loose must be able to move again after the freeze.
    if (m_attracted && m_body) {
        m_body->SetType(b2_dynamicBody);
    }
    // A consumed item keeps its trail off.
    if (!consumed && trail) {
        trail->enabled = true;
        if (trail->particleSystem()) {
            trail->refreshEmission();
        }
    }
}

// The pull falls with the square of the distance and is capped at 100. With a reach of 2, a
// distance of 1 and a mass of 0.5 it is 15 * 4 / 1 * 0.5 = 30. step asks only inside the reach, so
// there it is at least 15 times the mass, up to the cap.
float Item::attractionForce(float reach, float distanceSquared, float mass) {
    // At the centre the limit holds (without dividing by zero, which would give a massless body a
    // force that is not a number).
    if (!(distanceSquared > 0.0f)) {
        return mass > 0.0f ? 100.0f : 0.0f;
    }
    return std::min(15.0f * reach * reach / distanceSquared * mass, 100.0f);
}

// An impulse of 125 gives three particles (x = 0, 10 and 20), one of 100 or less gives none.
int32_t Item::sparkCount(float impulsePerSecond) {
    // Particles for x = 0, 10, 20, ... while x < I - 100. Kept to what a trail can hold anyway, so
    // that an absurd impulse is not a loop without end.
    const double excess = static_cast<double>(impulsePerSecond) - 100.0;
    // Written as a negation so that an impulse that is not a number gives 0 as well.
    if (!(excess > 0.0)) {
        return 0;
    }
    // The limit is applied before the conversion, because a value too large for the integer must
    // not be converted.
    return static_cast<int32_t>(std::min(std::ceil(excess / 10.0), 100000.0));
}

void Item::addTrailParticle() {
    if (trail) {
        if (engine::ParticleSystemQuad* system = trail->particleSystem()) {
            system->addParticle();
        }
    }
}

// Hard hits throw sparks from the trail. A welded item gives none. The pointer has to be a
// ContactRecord, since it is cast without a check.
void Item::handleContact(GameObject*, void* contactRecord) {
    if (!welds.empty() || !contactRecord || !trail || !trail->particleSystem()) {
        return;
    }
    auto* record = static_cast<ContactRecord*>(contactRecord);
    const int32_t sparks = sparkCount(record->totalImpulsePerSecond());
    for (int32_t i = 0; i < sparks; ++i) {
        if (!trail->particleSystem()->addParticle()) {
            break; // the system is full
        }
    }
}

// The joint is already on its way out, so its entry is only taken off the list and not destroyed
// again.
void Item::onJointDestroyed(b2Joint* joint) {
    welds.erase(
        std::remove_if(welds.begin(), welds.end(), [joint](const Weld& w) { return w.joint == joint; }),
        welds.end());
}

// The first collector wins; later calls change nothing. Only the flight starts here, and the
// effect is given by step when it ends.
void Item::collect(GameObject* avatar) {
    if (collecting || !avatar) {
        return;
    }
    collector = avatar;
    collecting = true;
    collectTick = worldTick();
    const Position at = position();
    collectStart = b2Vec2(at.x, at.y);
}

// Ends the flight without a pickup: the item is gone, but nobody gets its effect.
void Item::loseCollector() {
    collector = nullptr;
    consumed = true;
    setVisible(false);
}

// To be told of an object before it is deleted. The pointers are compared and cleared, and the
// object itself is not read.
void Item::forgetObject(const GameObject* object) {
    if (!object) {
        return;
    }
    if (collector == object) {
        loseCollector();
    }
    if (restingObject == object) {
        restingObject = nullptr;
        restingPosition = Position{};
        restingAngle = 0.0f;
    }
    if (trail == object) {
        trail = nullptr;
    }
}

// The place in the flight as it is drawn, 0, 1/3, 2/3 and 1 of the way on successive ticks. It
// heads for where the collector is displayed, while step moves the body towards the collector's
// own position. Without a collector it stays at the start.
b2Vec2 Item::flightPosition() const {
    const float u = std::min(static_cast<float>(worldTick() - collectTick) / 3.0f, 1.0f);
    b2Vec2 target = collectStart;
    if (collector) {
        // The collector's display, where it is drawn; its body without a sprite.
        const Position p = collector->sprite() ? collector->displayPosition() : collector->position();
        target = b2Vec2(p.x, p.y);
    }
    return (1.0f - u) * collectStart + u * target;
}

// One tick of the item: either the flight to its collector, which ends the step, or the free
// movement with pull, welds, forces and trail. A missing or disabled body means no step at all.
void Item::step() {
    World* world = this->world();
    if (!world || !m_body || !m_body->IsEnabled()) {
        return;
    }
    const int32_t T = world->m_tick;
    if (collecting) {
        if (pickedUp) {
            return; // the flight ended; its effect is never given twice
        }
        // A collector that left play (even one the world did not report) ends the flight empty.
        if (collector && !avatarInPlay(*world, collector)) {
            collector = nullptr;
        }
        if (!collector) {
            pickedUp = consumed = true;
            return;
        }
        const float t = static_cast<float>(T - collectTick) / 3.0f;
        if (t >= 1.0f) {
            // Kept in a local, so the player can still be looked up if the pickup clears the
            // collector.
            GameObject* avatar = collector;
            applyPickup(avatar);
            pickedUp = consumed = true;
            const Player* player = playerOfAvatar(*world, avatar);
            // A pickup by the player with index 4 does not count; one by an avatar without a
            // player does.
            countsForPlayer = !player || player->index != 4;
            return;
        }
        const Position target = collector->position();
        const b2Vec2 at = (1.0f - t) * collectStart + t * b2Vec2(target.x, target.y);
        m_body->SetTransform(at, m_body->GetAngle());
        previousDisplayScale = displayScale;
        // The item shrinks on its way: about 0.54 after one tick and 0.19 after two.
        displayScale = std::pow(1.0f - t, 1.5f);
        return;
    }

    // The pull of every avatar near enough.
    const b2Vec2 here = m_body->GetPosition();
    b2Vec2 pull(0.0f, 0.0f);
    // Looked up at the first avatar: the shape is a few pointer hops away, and a world without
    // avatars (a menu's level, a headless run) never needs it.
    float radius = -1.0f;
    auto pullTowards = [&](float x, float y, float avatarRadius) {
        if (radius < 0.0f) {
            radius = boundingRadius();
        }
        const b2Vec2 d(x - here.x, y - here.y);
        // The pull begins when the gap between the two circles is less than 1.5 m.
        const float reach = radius + avatarRadius + 1.5f;
        const float d2 = d.LengthSquared();
        if (!(reach * reach > d2)) {
            return;
        }
        const float force = attractionForce(reach, d2, m_body->GetMass());
        const float length = std::sqrt(d2);
        // Almost at the centre there is no direction to divide out, so the tiny offset is used as
        // it is and the pull nearly vanishes.
        const b2Vec2 unit = length < kFloatEpsilon ? d : (1.0f / length) * d;
        pull += force * unit;
        // A hanging item comes loose at the first pull. m_attracted remembers it for setFrozen,
        // and the body stays dynamic until reset.
        if (m_body->GetType() != b2_dynamicBody) {
            m_body->SetType(b2_dynamicBody);
            m_attracted = true;
            if (trail) {
                trail->runsInTimeStop = true;
            }
        }
    };
    // The world's item step reads the avatars once for all its items.
    if (world->m_itemPullsHold) {
        // The list is valid only while m_itemPullsHold is set. applyPickup clears it, and the
        // items after that read the avatars directly.
        for (const World::ItemPull& avatar : world->m_itemPulls) {
            pullTowards(avatar.x, avatar.y, avatar.radius);
        }
    } else {
        for (Player& player : world->m_players) {
            for (GameObject* avatar : player.avatars) {
                const Position p = avatar->position();
                pullTowards(p.x, p.y, avatar->boundingRadius());
            }
        }
    }

    // Welds hold for their first two ticks, then break under load or when an avatar pulls.
    const bool pulled = pull.x != 0.0f || pull.y != 0.0f;
    for (size_t i = 0; i < welds.size();) {
        const Weld weld = welds[i];
        // A weld made on tick 10 can break from tick 13 on. The squared limit of 2000 is a force
        // of about 44.7. The entry is copied and erased first, since the joint pointer is dead
        // after DestroyJoint.
        if (T > weld.tick + 2 && (weld.joint->GetReactionForce(60.0f).LengthSquared() > 2000.0f || pulled)) {
            welds.erase(welds.begin() + static_cast<std::ptrdiff_t>(i));
            if (world->m_physicsWorld) {
                world->m_physicsWorld->DestroyJoint(weld.joint);
            }
            continue;
        }
        ++i;
    }

    // Gravity is added only after the welds were checked; otherwise it would count as an avatar's
    // pull and break them.
    if (m_flags & ObjectFlag::Gravity) {
        pull += m_body->GetMass() * world->m_gravity;
    }
    if (m_body->GetType() == b2_dynamicBody) {
        m_body->SetAwake(true);
        m_body->ApplyForce(pull + m_pendingForce, m_body->GetPosition(), true);
        m_body->ApplyTorque(m_pendingTorque, true);
    }
    // The pending force and torque last for one tick and are dropped even when the body is not
    // dynamic.
    m_pendingForce = b2Vec2(0.0f, 0.0f);
    m_pendingTorque = 0.0f;

    if (trail) {
        const b2Vec2 p = m_body->GetPosition();
        trail->placeAt(Position{p.x, p.y, 0.0f}, m_body->GetAngle());
    }
    const float strength = pull.Length();
    // The stronger the total force, gravity included, the denser the trail: a force of 20 gives a
    // particle every 3 ticks. With no force the last interval stays.
    if (strength != 0.0f) {
        // A pull so weak that its interval does not fit is as good as none.
        const float interval = 60.0f / strength;
        trailInterval =
            interval < static_cast<float>(kNeverInterval) ? static_cast<int32_t>(interval) : kNeverInterval;
    }
    if (!welds.empty()) {
        trailInterval = kNeverInterval;
    }
    // The sum is made in 64 bits, so the large interval of a welded item cannot overflow it.
    if (m_body->GetType() == b2_dynamicBody &&
        static_cast<int64_t>(T) >= static_cast<int64_t>(lastTrailTick) + trailInterval) {
        addTrailParticle();
        lastTrailTick = T;
    }
}

// The table is indexed by kind and must have an entry for each; a kind outside it gives -1, which
// applyPickup treats as silent.
int32_t Item::pickupSoundEvent(int32_t kind) {
    static constexpr int32_t events[kItemKindCount] = {78, 79, 89, 87, 84, 83, 82, 81, 86, 86, 80, 88};
    return kind >= 0 && kind < kItemKindCount ? events[kind] : -1;
}

// Gives the effect first, then plays the sound and spawns the particles. The order matters, since
// the stack count read for the sound is to include this item. An avatar without a player still
// gets sound and particles, but no effect.
void Item::applyPickup(GameObject* avatar) {
    World* world = this->world();
    if (!world) {
        return;
    }
    // A pickup may change the avatars (their number, size or place): the items after this one
    // read them anew.
    world->m_itemPullsHold = false;
    Player* player = avatar ? playerOfAvatar(*world, avatar) : nullptr;
    const int32_t k = kind();
    if (player && world->m_itemEffects) {
        world->m_itemEffects->onItemCollected(*player, k, avatar);
    }

    GameData* data = GameData::instance();
    const int32_t eventId = pickupSoundEvent(k);
    if (data && data->eventProject && data->eventSystem && eventId >= 0) {
        platform::EventSystem& system = *data->eventSystem;
        // The stack level the sound plays at; it already counts this pickup.
        const bool stacked = k <= 5;
        float level = 0.0f;
        if (stacked && player && world->m_itemEffects) {
            // Ten pickups fill the range: a stack of 3 gives 0.3, and anything above 10 stays at
            // 1. Kinds above 5 have no stack level and leave the parameter alone.
            level = std::clamp(static_cast<float>(world->m_itemEffects->stackCount(*player, k)) / 10.0f, 0.0f,
                               1.0f);
        }
        const b2Vec2 p = m_body ? m_body->GetPosition() : b2Vec2(position().x, position().y);
        const b2Vec2 v = m_body ? m_body->GetLinearVelocity() : b2Vec2_zero;
        const platform::AudioVector where{p.x, p.y, 0.0f};
        const platform::AudioVector speed{v.x, v.y, 0.0f};
        platform::EventHandle info;
        if (data->eventProject->getEventByProjectID(eventId, platform::EventMode::InfoOnly, &info) ==
            platform::AudioResult::Ok) {
            system.set3DAttributes(info, &where, &speed);
            // The level is set on the info handle and again on the event itself, before the start,
            // so the sound begins with it.
            if (stacked) {
                system.setParameterByIndex(info, 0, level);
            }
        }
        platform::EventHandle event;
        if (data->eventProject->getEventByProjectID(eventId, platform::EventMode::Default, &event) ==
            platform::AudioResult::Ok) {
            if (stacked) {
                system.setParameterByIndex(event, 0, level);
            }
            system.start(event);
            system.setPitch(event, 0.0f, platform::PitchUnits::Semitones);
        }
    }

    if (avatar) {
        const Position at = avatar->position();
        // The particles appear at the avatar, but with the item's angle and layer.
        spawnEffectEmitters(*world, effectElement("item_pickup"), b2Vec2(at.x, at.y), angle(), layer());
    }
}

// The item is used up without a collector, so no effect is given. Without a world it is still
// marked, only silently.
void Item::onLaserHit() {
    consumed = true;
    World* world = this->world();
    if (!world) {
        return;
    }
    const Position at = position();
    spawnEffectEmitters(*world, effectElement("lazer_hit"), b2Vec2(at.x, at.y), 0.0f, layer());
    playObjectSound(64, BodySound(*this));
}

// Looks for an obstacle, edge or other item in the square around the item and keeps its pose,
// against which checkRestingObject measures later. The old result is cleared first, so finding
// nothing leaves none.
void Item::findRestingObject() {
    restingObject = nullptr;
    restingPosition = Position{};
    restingAngle = 0.0f;
    World* world = this->world();
    if (!world || !world->m_physicsWorld) {
        return;
    }
    const Position at = position();
    const float r = boundingRadius();
    struct Query : b2QueryCallback {
        const GameObject* self = nullptr;
        GameObject* found = nullptr;
        bool ReportFixture(b2Fixture* fixture) override {
            GameObject* object = objectOfBody(fixture->GetBody());
            if (!object || object == self) {
                return true;
            }
            const int32_t type = object->typeId();
            if (type == ObjectType::Obstacle || type == ObjectType::Edge || type == ObjectType::Item) {
                found = object;
                // Returning false ends the query, so the first match is taken, not the nearest.
                // Box2D compares bounding boxes here, so an object close by can match without
                // touching.
                return false;
            }
            return true;
        }
    } query;
    query.self = this;
    b2AABB box;
    box.lowerBound = b2Vec2(at.x - r, at.y - r);
    box.upperBound = b2Vec2(at.x + r, at.y + r);
    world->m_physicsWorld->QueryAABB(&query, box);
    if (query.found) {
        restingObject = query.found;
        restingPosition = query.found->position();
        restingAngle = query.found->angle();
    }
}

// Lets go of the object once it has moved more than 0.1 m (the square is compared) or turned more
// than 0.01 radians: a shift of 0.08 on both axes gives 0.0128 and is enough.
void Item::checkRestingObject() {
    if (!restingObject) {
        return;
    }
    const Position now = restingObject->position();
    const float dx = now.x - restingPosition.x;
    const float dy = now.y - restingPosition.y;
    if (dx * dx + dy * dy > 0.01f || std::fabs(restingObject->angle() - restingAngle) > 0.01f) {
        restingObject = nullptr;
        restingPosition = Position{};
        restingAngle = 0.0f;
    }
}

// Fixes the item to the object in their present pose. Both need bodies in the same physics world,
// and an item cannot be welded to itself.
void Item::weldToRestingObject(GameObject* object) {
    World* world = this->world();
    if (!object || object == this || !m_body || !object->body() || !world || !world->m_physicsWorld ||
        object->body()->GetWorld() != m_body->GetWorld()) {
        return;
    }
    b2Body* other = object->body();
    b2WeldJointDef def;
    def.bodyA = m_body;
    def.bodyB = other;
    def.localAnchorA = b2Vec2(0.0f, 0.0f);
    // The item's own origin, seen from the other body, and the present difference of angles make
    // the joint start without strain, so nothing jumps.
    def.localAnchorB = other->GetLocalPoint(m_body->GetPosition());
    def.collideConnected = false;
    def.referenceAngle = other->GetAngle() - m_body->GetAngle();
    // In Box2D a stiffness of 0 makes the weld rigid, not loose.
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<GameObject*>(this));
    // The tick is kept because step lets a fresh weld hold before it tests the load.
    welds.push_back(Weld{world->m_physicsWorld->CreateJoint(&def), world->m_tick});
}

void Item::reset() {
    GameObject::reset();
    // A static item hangs again (an avatar may have made its body dynamic in the last attempt).
    if (m_body && !(m_flags & ObjectFlag::Dynamic)) {
        m_body->SetType(b2_staticBody);
    }
    collecting = consumed = trailStopped = false;
    countsForPlayer = true;
    displayScale = previousDisplayScale = 1.0f;
    m_attracted = false;
    if (m_sprite) {
        m_sprite->setVisible(true);
        m_sprite->setScale(1.0f);
    }
    // The trail is a world object of its own, so it has to be reset and brought back to the
    // placement separately.
    if (trail) {
        trail->reset();
        trail->setPosition(m_placementPosition);
        trail->setAngle(m_placementAngle);
    }
    // Counted from the present tick, so the new attempt does not measure its first interval from
    // the old one.
    lastTrailTick = worldTick();
    collector = nullptr;
    collectTick = -1;
    collectStart = b2Vec2(0.0f, 0.0f);
    trailInterval = 0;
    m_pendingForce = b2Vec2(0.0f, 0.0f);
    m_pendingTorque = 0.0f;
}

// Must run before the tick moves the item, since syncDisplay blends from here. During the flight
// it takes the flight position, so both ends of the blend lie on the drawn path.
void Item::storePreviousTransform() {
    if (!m_body && !m_bodyParked) {
        return;
    }
    if (collecting) {
        const b2Vec2 p = flightPosition();
        m_previousPosition = Position{p.x, p.y, 0.0f};
    } else {
        const b2Vec2 p = bodyPosition();
        m_previousPosition = Position{p.x, p.y, 0.0f};
    }
    m_previousAngle = bodyAngle();
}

// Blends the present and previous transform by the two weights: with 0.25 and 0.75, an item that
// went from 2 to 3 is drawn at 2.25.
void Item::syncDisplay(float wc, float wp) {
    b2Vec2 now;
    if (collecting) {
        now = flightPosition();
    } else {
        now = bodyPosition();
    }
    const float turn = bodyAngle();
    m_baseDisplayScale = displayScale * wc + previousDisplayScale * wp;
    // The sprite's rotation is in degrees and runs the opposite way to the body's angle, hence the
    // sign.
    m_baseDisplayRotation = -(turn * wc + m_previousAngle * wp) * radiansToDegrees;
    if (!m_sprite) {
        return;
    }
    m_sprite->setPositionXY((now.x * wc + m_previousPosition.x * wp) * pointsPerMetre,
                            (now.y * wc + m_previousPosition.y * wp) * pointsPerMetre);
    m_sprite->setScale(m_baseDisplayScale);
    m_sprite->setRotation(m_baseDisplayRotation);
    notifyNodeMoved();
}

// Writes the mirror byte, the index of the resting object and the body parameters, in the order
// readItemRecord expects. The index is -1 without such an object, when it is not in the map, or
// when its number does not fit into 16 bits.
int32_t Item::writeItemRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    buffer.appendByte(mirrored() ? 1 : 0);
    int32_t index = -1;
    if (restingObject) {
        auto it = saveMap.find(restingObject);
        if (it != saveMap.end() && it->second <= std::numeric_limits<int16_t>::max()) {
            index = it->second;
        }
    }
    buffer.appendShort(static_cast<int16_t>(index));
    writeBodyParams(buffer);
    return 0;
}

// Returns 0 when the item was read and 1 for an unknown version or a failed buffer. Version 5
// carries its own place, angle and flags; for version 6 the placement has to be set before the
// call.
int32_t Item::readItemRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects) {
    if (version != 5 && version != 6) {
        return 1;
    }
    float x = 0.0f;
    float y = 0.0f;
    float turn = 0.0f;
    if (version == 5) {
        x = CheckedRead::coordinate(buffer);
        y = CheckedRead::coordinate(buffer);
        turn = CheckedRead::value(buffer);
    }
    const bool mirror = buffer.readByte() != 0;
    const int32_t index = buffer.readShort();
    if (version == 5) {
        readBodyFlagsAndParams(buffer);
    } else {
        readBodyParams(buffer);
    }
    // Checked once after the last read and before anything is made, so a broken record leaves no
    // sprite, body or trail behind.
    if (buffer.failed()) {
        return 1;
    }
    // The sprite has to exist before the mirroring, which flips it.
    createSprite();
    if (mirror) {
        toggleMirror();
    }
    // An index outside the objects read (or naming the item itself) leaves it without one.
    restingObject = nullptr;
    if (index >= 0 && static_cast<size_t>(index) < objects.size() &&
        objects[static_cast<size_t>(index)] != this) {
        restingObject = objects[static_cast<size_t>(index)];
    }
    if (version == 5) {
        setPlacementAll(Position{x, y, 0.0f}, turn, m_placementScale.x, m_placementScale.y);
    }
    // Both versions build from the stored placement, which version 5 has just filled in.
    createBody(m_placementPosition, m_placementAngle);
    storePlacementFromBody();
    createTrail();
    placeSpriteAtBody();
    // The level's item total, which the mission "collect every power-up" measures against.
    if (World* world = this->world()) {
        ++world->m_missionTotals[World::ItemsCollected];
    }
    return 0;
}

} // namespace q
