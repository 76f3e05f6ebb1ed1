#pragma once

#include "game/objects/core/GameObject.h"
#include "services/util/XmlAttributes.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class ByteBuffer;

namespace engine {
class Sprite;
}

namespace q {

class ComponentExplosive;
class ComponentBreakable;
class ComponentSticky;

// What the components ask of the obstacle that holds them (and of other obstacles they meet). The
// obstacle class implements it beside q::GameObject.
class ComponentOwner {
public:
    virtual ~ComponentOwner() = default;
    virtual int32_t definitionId() const = 0;
    virtual bool exploded() const = 0;
    virtual void setExploded(bool exploded) = 0;
    virtual float health() const = 0;
    virtual void setHealth(float health) = 0;
    // Breaks the obstacle apart; `mode` 1 when the breaker is the crusher (definition 3144).
    virtual void breakApart(int32_t mode) = 0;
    virtual ComponentExplosive* explosive() = 0;
    virtual ComponentBreakable* breakable() = 0;
    // The sticky component, when the obstacle has one.
    virtual ComponentSticky* sticky() { return nullptr; }
};

// What the components ask of an avatar.
class ComponentAvatar {
public:
    virtual ~ComponentAvatar() = default;
    virtual void addStuckCount(int32_t delta) = 0;
    virtual void applyExplosionHit(const b2Vec2& force) = 0;
};

// The world's services the components use, asked of the world the owner belongs to (null for an
// object on its own). The world and the game install them; without them the clock stands at 0, the
// camera is far to the left and everything else does nothing.
struct ComponentServices {
    // Game time: the world's tick minus the ticks of time stop.
    static inline std::function<int32_t(const World* world)> gameTime;
    // The world's tick.
    static inline std::function<int32_t(const World* world)> tick;
    static inline std::function<bool(const World* world)> timeStopped;
    static inline std::function<bool(const World* world)> replaying;
    // The x of the screen wall (the camera) in metres.
    static inline std::function<float(const World* world)> screenWallX;
    static inline std::function<void(World* world, float force)> addShake;
    static inline std::function<void(World* world, const GameObject* mine)> registerMineExploded;
    // Spawns the named effect into the world (the one of the object it comes from).
    static inline std::function<void(World& world, const std::string& name, const b2Vec2& position,
                                     float angle, int32_t layer)>
        spawnParticleEffect;
    static inline std::function<void(GameObject* object, int32_t event, float semitones)> playSound;
    static inline std::function<void(GameObject* object)> fireSignal;
    // Files a sprite of a component in its owner's world's render layer at the layer and draw order.
    static inline std::function<void(const GameObject* owner, engine::Sprite* sprite, int32_t layer,
                                     int32_t z)>
        addLayerSprite;

    static void clear();
};

// A behaviour embedded in an obstacle. The obstacle calls it from its own tick, contact handling,
// reset, copying and record code, and stores the component's record inside its own.
class GameObjectComponent {
public:
    virtual ~GameObjectComponent() = default;
    virtual void tick(GameObject* owner) = 0;
    virtual void notify(GameObject*, int32_t, int32_t) {}
    // `peakImpulsePerSecond`: the largest contact impulse of the pair, per second.
    virtual bool handleContact(GameObject*, GameObject*, float) { return false; }
    virtual void writeRecord(ByteBuffer& buffer) const = 0;
    virtual void readRecord(int32_t version, ByteBuffer& buffer) = 0;
    virtual void onJointDestroyed(b2Joint*) {}
    virtual void reset(GameObject*) {}
    virtual void copySettingsFrom(const GameObjectComponent&) {}
};

// A sprite a component shows in the world's render layer beside its owner's. It holds one
// reference and takes the sprite out of the render layer when it lets go; a copy holds none.
struct LayerSprite {
    LayerSprite() = default;
    LayerSprite(const LayerSprite&) {}
    LayerSprite& operator=(const LayerSprite&) { return *this; }
    ~LayerSprite() { release(); }
    void release();

    engine::Sprite* sprite = nullptr;
    int32_t layer = 0;
    int32_t z = 0;
};

// Blows up after a timer, on a hard enough contact or when a nearby explosion reaches it, pushing
// every dynamic body within its radius away and setting off the explosives it reaches.
class ComponentExplosive : public GameObjectComponent {
public:
    static constexpr int32_t kRecordVersion = 42;

    // From the definition element: "explosionForce", "explosionRadius", "explosionSensitivity" and
    // "explosionTimerTime" (seconds).
    void loadParams(const World* world, const XmlNode* definition);
    void tick(GameObject* owner) override;
    bool handleContact(GameObject* owner, GameObject* other, float peakImpulsePerSecond) override;
    void writeRecord(ByteBuffer& buffer) const override;
    void readRecord(int32_t version, ByteBuffer& buffer) override;
    void reset(GameObject* owner) override;
    void copySettingsFrom(const GameObjectComponent& other) override;

    void explode(GameObject* owner);
    // With a timer running, the blinking red light above the owner's sprite: on the owner's layer
    // one draw order up, flipped like the owner's sprite, as bright as the lamp is now.
    void attachWarningLight(GameObject* owner);
    // Per drawn frame: the light's opacity between the last two brightnesses by the fraction, at
    // the place and turn of the owner's sprite.
    void updateWarningLight(GameObject* owner, float fraction);
    // A nearby explosion sets this one off n ticks from now, unless it goes off sooner anyway.
    void startChainTimer(const World* world, int32_t ticks);

    float force = 2000.0f;
    float radius = 10.0f;
    float sensitivity = 0.0f;
    int32_t extraA = 0;
    int32_t extraB = 0;
    int32_t timer = 0;
    int32_t timerLength = 0;
    int32_t timerStart = 0;
    int32_t lastBlink = -1000;
    float brightness = 1.0f;
    float previousBrightness = 1.0f;
    float brightnessTarget = 0.0f;
    LayerSprite warningLight;
};

// Welds what touches the owner to it; a weld gives way when pulled harder than the strength allows
// (an avatar may pull twice as hard) or when the welded object has moved away.
class ComponentSticky : public GameObjectComponent {
public:
    static constexpr int32_t kRecordVersion = 2;

    struct Weld {
        b2Joint* joint = nullptr;
        int32_t time = 0;
        float distanceSquared = 0.0f;
        GameObject* object = nullptr;
    };

    void stickTo(GameObject* owner, GameObject* other, bool quiet);
    bool hasWeldWith(const GameObject* object) const;
    bool recentlyStuck(const World* world, const GameObject* object);
    void releaseAll(bool adjust);
    void releaseAvatars();
    void tick(GameObject* owner) override;
    void writeRecord(ByteBuffer& buffer) const override;
    void readRecord(int32_t version, ByteBuffer& buffer) override;
    void onJointDestroyed(b2Joint* joint) override;
    void copySettingsFrom(const GameObjectComponent& other) override;

    // The largest squared reaction force a weld bears.
    float strength = 0.0f;
    std::vector<Weld> welds;
    std::map<const GameObject*, int32_t> stickNotes;
};

// Breaks the obstacles the owner hits (at once or after a delay), and counts down a break of its
// own owner that another breaker scheduled.
class ComponentBreakable : public GameObjectComponent {
public:
    static constexpr int32_t kRecordVersion = 3;

    void tick(GameObject* owner) override;
    bool handleContact(GameObject* owner, GameObject* other, float peakImpulsePerSecond) override;
    void writeRecord(ByteBuffer& buffer) const override;
    void readRecord(int32_t version, ByteBuffer& buffer) override;
    void copySettingsFrom(const GameObjectComponent& other) override;

    int32_t pendingStart = -1;
    int32_t pendingDelay = -1;
    float damage = 100.0f;
    float pendingDamage = 0.0f;
    bool enabled = true;
    bool delayed = false;
    float delay = 0.0f;
    float minimumSpin = 0.0f;
    float minimumSpeed = 0.0f;
    // Kept for the property panel only: nothing reads it and the level file does not hold it.
    uint8_t spareByte = 0;
};

} // namespace q
