#pragma once

#include "game/objects/avatar/AvatarFlightControl.h"
#include "game/objects/components/ObjectComponents.h"
#include "game/objects/core/GameObject.h"
#include "game/world/core/SteppedAvatar.h"
#include "game/world/physics/AvatarInput.h"
#include "platform/AudioEvents.h"
#include "services/util/XmlAttributes.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class World;
struct Player;

namespace engine {
class Sprite;
}

namespace q {

class Avatar;

// The save's statistics of dead clones, by cause, counted for the world the clone belonged to
// (null for an avatar on its own). The save installs one; without it nothing is counted.
class CloneStatistics {
public:
    virtual ~CloneStatistics() = default;
    virtual void countCloneSquashed(World* world) = 0;
    virtual void countCloneSawed(World* world) = 0;
    virtual void countCloneLasered(World* world) = 0;
    virtual void countCloneKilled(World* world) = 0;
};

// How the power-ups reach the avatar that collected one: its player and its counters.
class AvatarStatSink {
public:
    virtual ~AvatarStatSink() = default;
    virtual Player* owner() const = 0;
    virtual void addToCounter(int32_t amount, int32_t key) = 0;
};

// A weld a sticky avatar made to what it touched.
struct AvatarWeld {
    AvatarWeld(Avatar& avatar, int32_t creationTick, b2Body* own, b2Body* other);
    b2Joint* joint = nullptr;
    // The tick the weld's strength counts from (kept across body rebuilds) and the tick it was made.
    int32_t creationTick = 0;
    int32_t weldTick = 0;
};

// One eye sprite of the body and whether it is the eye proper (it closes when blinking).
struct AvatarEyePart {
    engine::Sprite* sprite = nullptr;
    bool isEye = false;
};

// The two wing carriers (plain objects without bodies, each showing one sprite, owned by the
// avatar) and their offsets from the body's centre in points.
struct AvatarWings {
    GameObject* front = nullptr;
    GameObject* rear = nullptr;
    b2Vec2 frontOffset{0.0f, 0.0f};
    b2Vec2 rearOffset{0.0f, 0.0f};
};

// Starts the sound event of the project id at the body (its place and velocity) with parameter 0
// when given, the volume and pitch 0; a null handle without the event project or the event.
platform::EventHandle startAvatarSound(const b2Body* body, int32_t eventId, const float* parameter,
                                       float volume);
// Stops a held event (at once when immediate) and forgets it.
void stopAvatarSound(platform::EventHandle& event, bool immediate);

// The level's exit as the avatar's exit flight needs it: the end point's body transform.
struct ExitPipe {
    b2Vec2 position{0.0f, 0.0f};
    float angle = 0.0f;
};

// What the avatar needs of the game above it (particle effects, the end point, checkpoints), asked
// of the world the avatar belongs to (null for one on its own). The simulation installs these;
// without them the avatar spawns no effects and has no exit.
struct AvatarServices {
    // Spawns every child of the named effect at the point (metres) with the angle, scale and layer;
    // chooseVariant: the "normal" or "light" variant by the world's effect counts; reversed: the
    // particles alternate their direction; tintBlack: the extra tint is black.
    static inline std::function<void(World* world, const char* effect, bool chooseVariant, float x, float y,
                                     float angle, float scale, int32_t layer, bool reversed, bool tintBlack)>
        spawnEffect;
    // The end point's body transform; false when the level has none.
    static inline std::function<bool(const World* world, ExitPipe&)> exitPipe;
    // x of the level's first and last checkpoints; false without two.
    static inline std::function<bool(const World* world, float& first, float& last)> checkpointSpan;
    // The spawn point (x, y, angle) of a checkpoint for a player slot.
    static inline std::function<bool(const GameObject* checkpoint, int32_t slot, b2Vec2& position,
                                     float& angle)>
        spawnPointFor;
    // The save's statistics; null: nothing is counted.
    static inline CloneStatistics* statistics = nullptr;
    // The stack level of the super-ball / sticky pair of a player (the power-up state).
    static inline std::function<int32_t(const World* world, const Player&)> ballStack;
    // False while the world is a replay or the editor (no statistics then).
    static inline std::function<bool(const World* world)> countsStatistics;

    // What a deadly or sticky obstacle is to the avatar (the obstacle class answers); false for
    // an object that is no obstacle of that kind.
    struct ObstacleTraits {
        bool sticky = false;
        bool deadly = false;
        float minRotation = 0.0f;
        int32_t deadDelay = 0;
        float damage = 0.0f;
        int32_t definitionId = 0;
    };
    static inline std::function<bool(const GameObject* obstacle, ObstacleTraits& traits)> obstacleTraits;
    // The render layer draws with HDR: the body and wings encode the skin and glow in their colours.
    static inline std::function<bool()> hdrRendering;
    // An item the avatar touched (the item class collects it).
    static inline std::function<void(GameObject* item, Avatar& avatar)> collectItem;
    // The avatar's flight into the exit pipe ended: it is home (its world counts it as arrived).
    static inline std::function<void(Avatar& avatar)> arrivedHome;

    static void clear();
};

// The player creature: a winged ball the player keeps in the air. Players own one or more
// (clones); a level may place its own for the neutral player (index 4).
class Avatar : public GameObject,
               public AvatarStatSink,
               public AvatarInput,
               public SteppedAvatar,
               public ComponentAvatar {
public:
    // Each avatar is made for the world it will belong to (null: one on its own), whose generator
    // it draws from while it is made.
    // The level file's factory: the neutral player's, without body or display.
    explicit Avatar(World* world);
    // A player's avatar; the world places it and gives it its body.
    Avatar(World* world, Player* player);
    // The editor's: placed, with body and display.
    Avatar(World* world, const Position& position, float angle);
    // A player's avatar at a checkpoint's spawn point for the player's slot.
    Avatar(World* world, Player* player, const GameObject* checkpoint);
    // A copy of the source beside it, moving as it moves; player null: the source's.
    Avatar(const Avatar& source, Player* player);
    ~Avatar() override;

    // GameObject
    GameObject* clone() const override;
    void createBody(const Position& position, float angle) override;
    void destroyBody() override;
    void destroyNode() override;
    void setScale(float scale) override;
    std::string name() const override { return "Avatar"; }
    void setVisible(bool visible) override;
    int32_t typeId() const override { return 0; }
    int32_t kind() const override { return 0; }
    bool canMirror() const override { return false; }
    void handleContact(GameObject* other, void* record) override;
    void onJointDestroyed(b2Joint* joint) override;
    void reset() override;
    void storePreviousTransform() override;
    void blendDisplay(float alpha, float oneMinusAlpha) override;
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    // AvatarStatSink
    Player* owner() const override { return player; }
    void addToCounter(int32_t amount, int32_t key) override { counters[key] += amount; }

    // AvatarInput (the input recorder)
    float actionInput() const override { return motion.flyStrength; }
    void setActionInput(float value) override;
    void setSteeringInput(float horizontal, float vertical) override;
    void setPressTick(int32_t tick) override { lastPressTick = tick; }

    // SteppedAvatar (the world's tick)
    void stepAvatar(float forwardLimit, float scrollSpeed) override { step(forwardLimit, scrollSpeed); }
    bool isDead() const override { return dead; }
    bool isLeaving() const override { return exiting || finished; }
    float frontExtent() const override { return visibleHalfWidth(); }
    int32_t behindSinceTick() const override { return offscreenSinceTick; }
    void setBehindSinceTick(int32_t tick) override { offscreenSinceTick = tick; }
    void countFallenBehind() override;
    int32_t pendingCopies(const Player* forPlayer) const override;
    GameObject* makeCopyFor(Player* forPlayer) override;
    // A clone award: count more copies of this avatar for the player.
    void addPendingCopies(Player* forPlayer, int32_t count);

    // ComponentAvatar (sticky and explosive obstacles)
    void addStuckCount(int32_t delta) override { motion.restBlockA += delta; }
    void applyExplosionHit(const b2Vec2& impulse) override { squintAfterExplosion(impulse); }

    void resetState(bool keepEditorSettings);
    void placeAt(const Position& position, float angle);
    // One fixed tick.
    void step(float forwardLimit, float scrollSpeed);
    // Portals change it; unchanged does nothing.
    void setForm(int32_t newForm);
    void moveToCheckpoint(const GameObject* checkpoint);
    bool isWeldedTo(const GameObject* object) const;
    // The weld's joint still exists in the physics world.
    bool weldAlive(const AvatarWeld& weld) const;
    // Death by squashing with the force that did it.
    void squash(float force);
    // Death by cause: 0 generic, 1 saw, 2 laser.
    void kill(int32_t cause);
    // What forces, magnets and fans deposit for the next tick (replacing what was there).
    b2Vec2 pendingForce() const override { return motion.extraForce; }
    float pendingTorque() const override { return motion.extraAngularAcceleration; }
    void setPendingForce(const b2Vec2& force, float torque) override {
        motion.extraForce = force;
        motion.extraAngularAcceleration = torque;
    }

    // Display.
    void buildDisplay();
    void buildEyes();
    void buildWings();
    void setEyeMood(int32_t mood, bool force);
    void refreshBallState();
    void squintAfterExplosion(const b2Vec2& impulse);
    void syncDisplayFromBody(float cw, float pw);
    float visibleHalfWidth() const;

    // The parts of the step, in its order.
    void expireWeldBlacklist(int32_t tick);
    void runSquashCountdown(int32_t tick);
    void sumPushes();
    void balancePushes();
    // True when the pressure squashed the avatar.
    bool detectSquash();
    // True when seven ticks of solid contact squashed it; the mood becomes squeezed while it lasts.
    bool runSolidContact(int32_t tick, int32_t& mood);
    void checkWelds(int32_t tick, int32_t& mood);
    void stepEyes(int32_t tick);
    float wingRate(int32_t tick, float scrollSpeed, float size) const;
    void stepWings(int32_t tick, bool flapping, float rate, float speed, float velocityAngle);
    // The forward speed the flight forces ease towards.
    float forwardTargetSpeed(int32_t tick, float forwardLimit, float scrollSpeed, float cameraX) const;
    // True when the flight into the exit pipe ended this tick.
    bool runExitFlight(float targetAngle, int32_t tick);
    void stepSquishDisplay(int32_t& mood);
    void stepSkin();
    // The gameplay value "squashForce" (read once per process); tests may set it.
    static float& squashForceSetting();
    static float& killLineSpeedSetting();
    static void forgetSettings();

    // Ownership and definition.
    Player* player = nullptr;
    const XmlNode* definition = nullptr;
    int32_t form = 0;
    float friction = 0.2f;
    float restitution = 0.3f;
    float density = 1.0f;
    std::map<int32_t, int32_t> counters;
    AvatarFlightControl motion;
    // The flight record's fields under the names the contact rules use.
    int32_t& stickyTicks() { return motion.restBlockB; }
    int32_t stickyTicks() const { return motion.restBlockB; }
    int32_t& stuckCount() { return motion.restBlockA; }
    bool& airborne() { return motion.active; }
    bool& grounded() { return motion.boostDecay; }
    int32_t& groundStartTick() { return motion.boostTick; }
    int32_t& lastContactTick() { return motion.activeSinceTick; }
    int32_t& lastGroundTick() { return motion.boostSinceTick; }
    float& cruise() { return motion.extraAccelerationX; }
    float size() const { return motion.speedFactor; }

    // Health, death and finish.
    float life = 100.0f;
    bool dead = false;
    bool finished = false;
    bool exiting = false;
    double finishTimeMs = -1.0;
    int32_t squashDeathTick = -1;
    int32_t squashDuration = -1;
    int32_t offscreenSinceTick = -1;
    // Copies of this avatar still to spawn, by the player they are for.
    std::vector<std::pair<Player*, int32_t>> pendingClones;

    // Contact bookkeeping.
    std::vector<b2Vec2> contactNormals;
    std::vector<float> contactForces;
    struct SquashCandidate {
        b2Vec2 normal;
        float force = 0.0f;
        int32_t kind = 0; // 2 avatar, 1 dynamic, 0 static
        const b2Body* body = nullptr;
    };
    std::vector<SquashCandidate> squashCandidates;
    float pushPositiveX = 0.0f;
    float pushPositiveY = 0.0f;
    float pushNegativeX = 0.0f;
    float pushNegativeY = 0.0f;
    b2Vec2 netPush{0.0f, 0.0f};
    b2Vec2 squishVector{0.0f, 0.0f};
    b2Vec2 smoothedPush{0.0f, 0.0f};
    b2Vec2 smoothedSquish{0.0f, 0.0f};
    int32_t solidContactTick = -1000;
    int32_t solidContactRun = 0;
    std::vector<std::unique_ptr<AvatarWeld>> welds;
    // Other object to the tick a weld with it broke or it was last touched while sticky; only
    // looked up and erased by age, its order reaches nothing.
    std::map<const GameObject*, int32_t> weldBlacklist;

    // Animation and display.
    std::vector<AvatarEyePart> eyeParts;
    int32_t eyeMood = 0;
    int32_t fixedEyeMood = -1;
    int32_t moodChangeTick = -1000;
    float eyeOpenTarget = 1.0f;
    float eyeOpen = 1.0f;
    float previousEyeOpen = 1.0f;
    int32_t eyesOpenedTick = -1;
    int32_t blinkTick = -2;
    int32_t blinkInterval = 10;
    int32_t eyeHoldStart = -1;
    int32_t squintTicks = 0;
    float pulse = 1.0f;
    float previousPulse = 1.0f;
    b2Vec2 jitter{0.0f, 0.0f};
    b2Vec2 jitterTarget{0.0f, 0.0f};
    b2Vec2 previousJitter{0.0f, 0.0f};
    float stretch = 1.0f;
    float previousStretch = 1.0f;
    b2Vec2 stretchAxis{0.0f, 0.0f};
    b2Vec2 previousStretchAxis{0.0f, 0.0f};
    b2Vec2 stretchOffset{0.0f, 0.0f};
    b2Vec2 previousStretchOffset{0.0f, 0.0f};
    float displayScale = 0.25f;
    float previousDisplayScale = 0.25f;
    float eyeScale = 1.0f;
    float previousEyeScale = 1.0f;
    float skinTarget = 0.0f;
    float skinLevel = 0.0f;
    float previousSkinLevel = 0.0f;
    int32_t ballState = 0;
    int32_t effectStack = 0;
    std::unique_ptr<AvatarWings> wings;
    float wingValue = 0.0f;
    float previousWingValue = 0.0f;
    float rawWingValue = 0.0f;
    float wingAngle = 0.0f;
    float previousWingAngle = 0.0f;
    float wingTarget = 0.0f;
    float wingSway = 0.0f;
    float previousWingSway = 0.0f;
    float swayPhase = 0.0f;
    float flapPhase = 0.0f;
    bool wingsResting = true;
    bool rollSynced = false;
    bool flyEffortActive = false;
    bool flapSoundPlayed = false;
    bool alwaysFlap = false;
    int32_t lastPressTick = -10000;
    int32_t lastBoostTick = -10000;
    int32_t speedUpTick = -10000;
    int32_t slowDownTick = -10000;
    b2Vec2 previousVelocity{0.0f, 0.0f};
    float previousBodyAngle = 0.0f;
    float rollValue = 0.0f;
    float exitDuration = 0.0f;
    float exitTime = 0.0f;
    b2Vec2 exitStartVelocity{0.0f, 0.0f};
    b2Vec2 exitJerkHalf{0.0f, 0.0f};
    b2Vec2 exitStartAcceleration{0.0f, 0.0f};
    b2Vec2 exitStartPosition{0.0f, 0.0f};
    b2Vec2 exitEndVelocity{0.0f, 0.0f};
    // The exit flight's loop while it sounds.
    platform::EventHandle exitEvent;
    bool resetting = false;

private:
    void initCommon();
    void copyState(const Avatar& source);
    // The avatar element of avatars.xml with the id, or the first one.
    static const XmlNode* definitionFor(int32_t avatarId);
    const XmlNode* formNode() const;
    void destroyWelds();
    void dropWings();
    void spawnSquashEffect();
    void setBodyFrame();
    int32_t currentTick() const;
    float nextRandomUnit() const;
    uint32_t nextRandomInt(uint32_t n) const;
    void applyFrozenMaterial();
};

// -1 for a negative value, else 1.
float signOf(float x);
// The flap phase a resting wing starts from, drawn from the world's generator.
float randomFlapPhase(World* world);

// Makes the avatar the world's and the factory's class (type 0).
void registerAvatarClass();

} // namespace q
