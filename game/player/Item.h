#pragma once

#include "game/objects/core/GameObject.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <string>
#include <vector>

class World;

namespace q {

class ParticleEffect;

namespace ItemDefs {
class ItemDefsBase;
}

// A power-up lying in the level (object type 1) that a player's avatar picks up by touching it.
// The base does everything the twelve kinds share: a dynamic body from the collision shape named
// after the definition's graphic, a pull towards avatars that come near, a three-tick flight into
// the avatar that touched it and then the power-up's effect, the pickup sound and particles, a
// trail of hand-emitted particles behind it while it moves, sparks on hard impacts, the laser's
// hit, a weld to the object it was placed on, and its ITEM record. A kind adds only its look.
//
// Ticks are the world's tick counter; the item's idle animations count in the world's running
// clock (the tick minus the ticks spent with time stopped).
class Item : public GameObject {
public:
    struct Weld {
        b2Joint* joint = nullptr;
        int32_t tick = 0;
    };

    // The factory's empty item: no sprite, body or trail until readItemRecord.
    Item();
    ~Item() override;

    void createBody(const Position& position, float angle) override;
    void destroyBody() override;
    void setPosition(const Position& position) override;
    // Avatars pass through items: the contact with one is switched off for the step (its begin
    // report still reaches the avatar, which collects the item).
    void preSolve(GameObject* other, b2Contact* contact, const b2Manifold* oldManifold) override;
    // The sprite takes the scale; the body is made anew at scale 1.
    void setScale(float scale) override;
    // The radius of the body's first fixture shape (0 without a body).
    float boundingRadius() const override;
    std::string name() const override;
    void setFrozen(bool frozen) override;
    int32_t typeId() const override { return ObjectType::Item; }
    // Picked up earlier in the attempt: the world never activates it again. The world decides at
    // every reset which picked-up items stay so (the reset itself leaves pickedUp alone).
    bool isCollected() const override { return pickedUp; }
    // Impact sparks: one trail particle per 10 units of impulse per second above 100.
    void handleContact(GameObject* other, void* contactRecord) override;
    void onJointDestroyed(b2Joint* joint) override;
    void reset() override;
    // The previous display transform, along the pickup flight while it runs.
    void storePreviousTransform() override;
    bool canScale() const override { return false; }
    bool canMirror() const override { return false; }
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override {
        return writeItemRecord(buffer, saveMap);
    }
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet&) override {
        return readItemRecord(version, buffer, objects);
    }

    float radiusSquared() const;
    // One tick while the body exists and is active: the pickup flight, or the pull of nearby
    // avatars, the welds, gravity and the forces other objects deposited, and the trail.
    virtual void step();
    // An avatar touched the item: the flight into it starts, unless one runs already (the first
    // collector wins).
    void collect(GameObject* avatar);
    // The main sprite (the definition's graphic with the shape's anchor point) in the render layer.
    virtual void createSprite();
    // Places the sprite between the previous step (weight wp) and the current one (weight wc).
    virtual void syncDisplay(float wc, float wp);
    // Version 6: byte mirrored, int16 resting object index (-1 none), the five body parameters.
    int32_t writeItemRecord(ByteBuffer& buffer, const SaveMap& saveMap) const;
    // Versions 5 and 6; any other version is damaged (1) and reads nothing.
    int32_t readItemRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects);

    // A laser burnt the item: spent at once, without its effect.
    void onLaserHit();
    // Welds the body to the object's body where the two now stand.
    void weldToRestingObject(GameObject* object);
    // Forgets the resting object when it has moved or turned since it was recorded.
    void checkRestingObject();
    // The first obstacle, edge or other item under the item becomes its resting object.
    void findRestingObject();
    // The world removed the collector from play: the flight ends without an effect.
    void loseCollector();
    // The world let go of the object: every reference the item holds to it is dropped.
    void forgetObject(const GameObject* object);

    void toggleMirror() override;
    bool mirrored() const;

    // The sound event of a pickup, by kind.
    static int32_t pickupSoundEvent(int32_t kind);
    // The pull of an avatar whose reach (the two radii and 1.5 m) exceeds its distance: 15 times
    // the item's mass at the rim, growing with the inverse square of the distance, at most 100.
    static float attractionForce(float reach, float distanceSquared, float mass);
    // Trail particles of an impact: one per 10 units of impulse per second above 100.
    static int32_t sparkCount(float impulsePerSecond);

    bool collecting = false;
    bool pickedUp = false;
    bool consumed = false;
    GameObject* collector = nullptr;
    int32_t collectTick = -1;
    b2Vec2 collectStart{0.0f, 0.0f};
    bool countsForPlayer = true;
    GameObject* restingObject = nullptr;
    Position restingPosition;
    float restingAngle = 0.0f;
    b2Vec2 m_pendingForce{0.0f, 0.0f};
    float m_pendingTorque = 0.0f;
    // Forces that other objects deposit this tick (magnets, fans, force objects, emitter pushes).
    b2Vec2 pendingForce() const override { return m_pendingForce; }
    float pendingTorque() const override { return m_pendingTorque; }
    void setPendingForce(const b2Vec2& force, float torque) override {
        m_pendingForce = force;
        m_pendingTorque = torque;
    }
    float displayScale = 1.0f;
    float previousDisplayScale = 1.0f;
    ParticleEffect* trail = nullptr;
    int32_t trailInterval = 0;
    int32_t lastTrailTick = 0;
    // Out of play and left behind by the camera, the trail was stopped (until the next reset).
    bool trailStopped = false;
    std::vector<Weld> welds;

protected:
    // Copies the GameObject part and gives every item field its reset value; the kind's copy
    // constructor then builds sprites, body and trail (finishCopy).
    void copyItemFrom(const Item& other);
    // Material and flags from the collision shape's first fixture.
    void loadBodyParams();
    void createTrail();
    void applyPickup(GameObject* avatar);
    // The sprite at the body transform.
    void placeSpriteAtBody();
    // Editor placement and copies: sprite, body, trail, sprite at the body.
    void build(const Position& position, float angle);
    // The definition's graphic without its extension.
    std::string shapeName() const;
    const ItemDefs::ItemDefsBase* definition() const;
    // One hand-made particle of the trail; nothing without a trail or its particle system.
    void addTrailParticle();
    void destroyWelds();
    // The running clock of the idle animations: the tick minus the ticks with time stopped.
    int32_t animationClock() const;
    int32_t worldTick() const;
    // The position the pickup flight has reached, u in 0..1, from the collector's display.
    b2Vec2 flightPosition() const;

    // Flips the main sprite (and remembers the flip for an item without one).
    void flipMain();

    // The main sprite's scale and rotation after the base display, for the kinds.
    float m_baseDisplayScale = 1.0f;
    float m_baseDisplayRotation = 0.0f;
    // An avatar came near a static item: its body stays dynamic until the next reset.
    bool m_attracted = false;
    bool m_mirrored = false;
};

// The twelve kinds in the object factory (type 1, kinds 0 to 11).
void registerItemClasses();

} // namespace q
