#pragma once

#include "game/objects/core/GameObject.h"
#include "platform/AudioEvents.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class World;

namespace engine {
class Sprite;
}

namespace q {

class LaserBeamNode;

// The ray-cast callback of a laser: keeps the closest fixture the beam stops at. Sensors are let
// through except a portal's passage, a portal's exit zone is let through, and so is every object
// that is not an avatar, item, obstacle, edge, portal or gravity changer. `skip` (when set) is let
// through too: the passage a beam just went through, which its next ray starts on.
class LaserRayCastCallback : public b2RayCastCallback {
public:
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override;

    b2Fixture* fixture = nullptr;
    b2Vec2 point{0.0f, 0.0f};
    b2Vec2 normal{0.0f, 0.0f};
    float fraction = 0.0f;
    const b2Fixture* skip = nullptr;
};

// The beam of a laser emitter obstacle. It has no body and no display node of its own: it rides
// on the obstacle it is attached to and casts its beam from there along the obstacle's local +y
// axis, bouncing off mirrors and passing through linked portals, at most 20 rays per trace. In
// play each traced tick hurts the avatar or the breakable obstacle it stops at and tells the level
// logic about every hit; the editor traces without hits (and then avatars and items mirror it).
//
// The beam (metres) is three parallel lists: the points, whether a hit glow shows at each point
// and whether the segment ending at each point is drawn (not the jump between two portals).
class Laser : public GameObject {
public:
    // For the level reader of the world (null: made on its own).
    explicit Laser(World* world);
    // The editor's placement in its world: at the point, angle 0, with its beam node.
    Laser(World* world, const Position& at);
    Laser(const Laser& other);
    ~Laser() override;

    GameObject* clone() const override;
    void createBody(const Position& position, float angle) override;
    void setPosition(const Position& position) override;
    void setAngle(float angle) override;
    void setActive(bool active) override;
    std::string name() const override { return "Laser"; }
    void releaseSoundEvent(void* event) override;
    void setVisible(bool visible) override;
    int32_t typeId() const override { return ObjectType::Laser; }
    void reset() override;
    void storePlacementFromBody() override;
    // The snapshot before the last fixed step of a frame.
    void storePreviousTransform() override;
    bool canMirror() const override { return false; }
    bool editorCapabilityB() const override { return false; }
    // The level logic's switch: the beam's enabled flag.
    std::optional<bool> logicSwitch() const override { return enabled; }
    void setLogicSwitch(bool on, bool) override { setEnabled(on); }
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    void createBeamNode();
    void followAttachedObject();
    void setAttachOffset(const b2Vec2& offset, float angleOffset);
    // Attaches the laser to an emitter obstacle with the obstacle's beam origin.
    void attachTo(GameObject* object);
    void setEnabled(bool on);
    // The property panel's writes: a negative count is none; a range not above 0.001 is 0.001.
    void setMaxReflections(int32_t count);
    void setRange(float metres);
    // Traces the beam anew; with applyHits (play) the hits hurt, break and sound, and the flicker
    // takes the next value of the world's random generator.
    void traceBeam(bool applyHits);
    // Rebuilds the band and the hit glows from the current and the previous trace.
    void updateBeamGraphics(float alpha, float beta);
    void clearBeam();
    // The number of rays the last trace cast.
    int32_t lastCastCount() const { return m_castCount; }

    bool enabled = true;
    int32_t maxReflections = 0;
    GameObject* attachedObject = nullptr;
    b2Vec2 attachOffset{0.0f, 0.0f};
    float attachAngleOffset = 0.0f;
    b2Vec2 lastDirection{0.0f, 0.0f};
    float lastSquaredLengthSum = 0.0f;
    platform::EventHandle loopSound;
    struct HitSound {
        platform::EventHandle event;
        int32_t tick = 0;
    };
    // In the order the beam first hit the objects (never by address).
    std::vector<std::pair<const GameObject*, HitSound>> hitSounds;
    bool beamChanged = false;
    float previousFlicker = 0.0f;
    float flicker = 0.0f;
    float range = 0.001f;
    std::vector<b2Vec2> beamPoints;
    std::vector<b2Vec2> previousBeamPoints;
    std::vector<bool> hitMarkFlags;
    std::vector<bool> segmentDrawnFlags;
    LaserBeamNode* beamNode = nullptr;
    // The hit glows: two sprites per drawn hit mark.
    std::vector<std::pair<engine::Sprite*, engine::Sprite*>> hitSpritePairs;

private:
    void loadPropertyDefaults();
    void editorRetrace();
    void createLoopSound();
    void updateLoopSound(float value);
    void playHitSound(const GameObject* object, const b2Vec2& at, float value);
    void stopHitSounds(bool immediate);
    void dropLoopSound();
    void removeHitSprites(size_t from);

    // Tells whether the beam changed much since the last trace (much shorter, or turned), from its
    // last segment's direction and its segments' squared lengths, and keeps both for the next.
    void noteBeamShape(const b2Vec2& direction, float squaredLengthSum);
    // A trace's end that only a traced tick runs: the loop sound, the hit sounds' ends and the
    // flicker.
    void finishPlayedTrace(World* world);
    // Whether the last trace went straight out into nothing from where the laser is now, at its
    // angle and range, and the beam still holds its points.
    bool keepsStraightBeam(const World& world) const;

    int32_t m_castCount = 0;
    // The last trace that went straight out into nothing (its first ray hit no fixture): where it
    // started and ended, the angle and range it was traced at, and its direction and squared length.
    struct StraightBeam {
        bool holds = false;
        b2Vec2 from{0.0f, 0.0f};
        b2Vec2 to{0.0f, 0.0f};
        float angle = 0.0f;
        float range = 0.0f;
        b2Vec2 direction{0.0f, 0.0f};
        float squaredLength = 0.0f;
    };
    StraightBeam m_straightBeam;
    // The number of the question the world was asked about the box of the first ray, for the next
    // traced tick (World::askAboutBox).
    int32_t m_firstRayQuestion = -1;
};

// The world's laser list: the per-tick and editor operations over every laser.
void updateActiveLasers(World& world);
void updateAllLaserBeams(World& world);
Laser* findLaserAttachedTo(World& world, const GameObject* object);
// From the world's removal of the object: a removed laser leaves the list; the laser attached to a
// removed object goes with it.
void removeLaserLinksTo(World& world, GameObject* object);
// After a level load: lasers without an emitter go.
void removeDetachedLasers(World& world);
// The editor's placement of a laser emitter obstacle: a laser riding on it, switched on or off,
// added to the level. Null (nothing added) when the object is no emitter.
Laser* placeEmitterLaser(World& world, GameObject* emitter, bool on);
// The editor's copies: every copied emitter whose source carried a laser gets one of its own.
void duplicateLasersForCopies(World& world, const std::vector<GameObject*>& sources,
                              const std::vector<GameObject*>& copies);

} // namespace q
