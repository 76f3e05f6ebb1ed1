/*
 * Traces a laser as a line of points through the Box2D world, bounces it off surfaces, sends it
 * through linked portals, and shows the result as a beam node, glow sprites and sounds. On a
 * running tick updateActiveLasers first puts the laser on its emitter, then calls traceBeam(true),
 * which rebuilds the points, deals the hits and ends in finishPlayedTrace for the sounds and the
 * flicker. updateBeamGraphics later blends the current points with those that
 * storePreviousTransform set aside. Points, hit marks and drawn flags lie in three vectors that
 * must stay equally long. The emitter is a plain pointer that the laser does not own, so
 * removeLaserLinksTo has to run when an object goes.
 */
#include "game/elements/lasers/Laser.h"

#include "engine/core/math/FloatBits.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/elements/lasers/LaserBeamNode.h"
#include "game/elements/lasers/LaserHooks.h"
#include "game/elements/lasers/LasersContext.h"
#include "game/elements/lasers/Portal.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/audio/SoundEvents.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

namespace q {

namespace {

// Bounds the rays of one trace whatever the reflection count says. Each linked portal raises the
// limit by one, so two portals that feed each other would otherwise keep the loop going without
// end.
constexpr int32_t kMaxCasts = 20;
constexpr int32_t kBeamDrawOrder = 299;
constexpr int32_t kLaserDrawOrder = 301;
constexpr int32_t kLoopSoundEvent = 61;
constexpr int32_t kHitSoundEvent = 62;
// Below this length the last segment is not normalised, since dividing by it would blow up the
// direction.
constexpr float kTinyLength = 1.1920929e-7f;
constexpr float kMinRange = 0.001f;

// The box of a ray from p to end, with room for the rounding of the broad phase's own box of it.
b2AABB firstRayBox(const b2Vec2& p, const b2Vec2& end) {
    const float largest =
        std::max(std::max(std::fabs(p.x), std::fabs(p.y)), std::max(std::fabs(end.x), std::fabs(end.y)));
    // The margin grows with the coordinates because the spacing of floats does: at a largest
    // coordinate of 100 it is 0.001 + 0.001 = 0.002.
    const float room = 0.001f + 1.0e-5f * largest;
    b2AABB box;
    box.lowerBound = b2Vec2(std::min(p.x, end.x) - room, std::min(p.y, end.y) - room);
    box.upperBound = b2Vec2(std::max(p.x, end.x) + room, std::max(p.y, end.y) + room);
    return box;
}

bool finite(float v) {
    return std::isfinite(v);
}

platform::EventSystem* eventSystem() {
    return GameData::instance()->eventSystem;
}

// The sprite comes back with one reference held for the caller, who must release it; null if it
// could not be created. The blend function is additive, so a glow brightens what lies behind it.
engine::Sprite* makeGlowSprite() {
    engine::Sprite* sprite = engine::Sprite::createWithFrameName("obstacles/lazer-hit.png");
    if (sprite) {
        sprite->retain();
        sprite->setBlendFunc(engine::BlendFunc{GL_SRC_ALPHA, GL_ONE});
    }
    return sprite;
}

} // namespace

// Box2D reports fixtures in no fixed order. Returning -1 ignores the candidate and leaves the ray
// as it is; returning f cuts the ray off at this hit, so later reports can only be nearer ones.
// The fields therefore hold the nearest accepted hit once the cast ends, and fixture stays unset
// if nothing was accepted.
float LaserRayCastCallback::ReportFixture(b2Fixture* candidate, const b2Vec2& at, const b2Vec2& n, float f) {
    const GameObject* owner = objectOfBody(candidate->GetBody());
    // skip is the sensor of an unlinked portal that the previous ray ended on; without it the next
    // ray could stop there again. Fixtures whose body has no owner are passed over too, so
    // traceBeam may use the owner of a hit without a null check.
    if (!owner || candidate == skip) {
        return -1.0f;
    }
    const int32_t type = owner->typeId();
    const bool portal = type == ObjectType::Portal;
    // The beam passes through sensors, except those of portals, which are what it enters.
    if (!portal && candidate->IsSensor()) {
        return -1.0f;
    }
    // A portal fixture with this category bit does not stop the ray, whether it is a sensor or
    // not.
    if (portal && (candidate->GetFilterData().categoryBits & 0x8000) != 0) {
        return -1.0f;
    }
    if (type != ObjectType::Avatar && type != ObjectType::Item && type != ObjectType::Obstacle &&
        type != ObjectType::Edge && !portal && type != ObjectType::GravityChanger) {
        return -1.0f;
    }
    fixture = candidate;
    point = at;
    normal = n;
    fraction = f;
    return f;
}

Laser::Laser(World* world) : GameObject(world) {
    loadPropertyDefaults();
    m_zOrder = kLaserDrawOrder;
}

// At angle 0 the beam points along +y, see the direction in traceBeam.
Laser::Laser(World* world, const Position& at) : Laser(world) {
    setPlacementPosition(at);
    setPlacementAngle(0.0f);
    createBeamNode();
}

Laser::Laser(const Laser& other) : GameObject(other.world()) {
    copyFrom(other);
    enabled = other.enabled;
    maxReflections = other.maxReflections;
    range = other.range;
    attachedObject = other.attachedObject;
    attachOffset = other.attachOffset;
    // The copy gets a node of its own, because each laser releases its node in its destructor.
    createBeamNode();
}

// The loop sound's callback holds a raw pointer to this laser, so the sound has to be dropped
// here; a later callback would reach a dead object. Nodes leave the layer before their reference
// is released.
Laser::~Laser() {
    WorldRenderer* layer = lasers::renderLayer(world());
    if (beamNode) {
        if (layer) {
            layer->removeNode(beamNode);
        }
        beamNode->release();
        beamNode = nullptr;
    }
    removeHitSprites(0);
    dropLoopSound();
    stopHitSounds(true);
}

void Laser::loadPropertyDefaults() {
    enabled = propertyDefaultValue(210) != 0.0f;
    // A negative count (from a record or the data) casts no ray at all: it is taken as none.
    maxReflections = std::max(0, static_cast<int32_t>(propertyDefaultValue(211)));
    // A ray of no length cannot be cast.
    range = std::max(propertyDefaultValue(218), kMinRange);
    // std::max hands a NaN in its first argument straight through, so the lower bound alone does
    // not catch it; an infinite range ends up here as well.
    if (!finite(range)) {
        range = kMinRange;
    }
}

GameObject* Laser::clone() const {
    return new Laser(*this);
}

// May be called repeatedly: the constructors make the node and readRecord asks for it again. The
// retained reference is the laser's own and is given back in the destructor.
void Laser::createBeamNode() {
    if (beamNode) {
        return;
    }
    beamNode = LaserBeamNode::create();
    if (!beamNode) {
        return;
    }
    beamNode->retain();
    if (WorldRenderer* layer = lasers::renderLayer(world())) {
        layer->addNode(beamNode, m_layer, kBeamDrawOrder, -1);
    }
}

// No physics body is made here; the laser is only a place and an angle from which rays are cast.
void Laser::createBody(const Position& position, float angle) {
    m_placementPosition = position;
    m_placementAngle = angle;
}

// Shows an edit at once. The points are stored as the previous ones after the trace, so both ends
// of the blend are equal and the beam does not slide from its old shape to the new one.
void Laser::editorRetrace() {
    if (!lasers::editing(world())) {
        return;
    }
    traceBeam(false);
    storePreviousTransform();
    updateBeamGraphics(1.0f, 0.0f);
}

void Laser::setPosition(const Position& position) {
    GameObject::setPosition(position);
    m_placementPosition = position;
    if (World* world = this->world()) {
        // The box covers the laser's own radius and not the length of its beam. The proxy sits in
        // either the active or the dormant tree, and a negative id means it has none there.
        const float r = m_boundingRadius;
        const b2AABB box{b2Vec2(position.x - r, position.y - r), b2Vec2(position.x + r, position.y + r)};
        WorldLayer& layer = world->layerRecord(m_layer);
        if (m_activeProxy >= 0) {
            layer.activeTree->MoveProxy(m_activeProxy, box, b2Vec2_zero);
        } else if (m_dormantProxy >= 0) {
            layer.dormantTree->MoveProxy(m_dormantProxy, box, b2Vec2_zero);
        }
    }
    editorRetrace();
}

void Laser::setAngle(float angle) {
    GameObject::setAngle(angle);
    m_placementAngle = angle;
    editorRetrace();
}

// Outside play only the base class state changes. In play, going to sleep stops the loop sound but
// keeps its handle, so that waking up can start the same event again.
void Laser::setActive(bool active) {
    GameObject::setActive(active);
    if (!lasers::inPlay(world())) {
        return;
    }
    if (active) {
        // Activated near the camera: the beam is there before the first traced tick.
        traceBeam(false);
        if (!loopSound) {
            createLoopSound();
        }
    }
    if (!loopSound) {
        return;
    }
    if (platform::EventSystem* system = eventSystem()) {
        if (active && enabled) {
            system->start(loopSound);
            updateLoopSound(0.0f);
        } else {
            system->stop(loopSound, false);
        }
    }
}

// Forgets a handle that the audio system has taken back, so that no later call drives it. The
// argument points to a handle, not to a laser or a sound record. Once loopSound is empty,
// finishPlayedTrace asks for a new one.
void Laser::releaseSoundEvent(void* event) {
    if (!event) {
        return;
    }
    const auto& handle = *static_cast<platform::EventHandle*>(event);
    if (handle == loopSound) {
        loopSound = {};
        return;
    }
    std::erase_if(hitSounds, [&](const auto& entry) { return entry.second.event == handle; });
}

void Laser::setVisible(bool visible) {
    GameObject::setVisible(visible);
    World* world = this->world();
    if (!world || !world->m_editor) {
        return;
    }
    // In a world with an editor, a hidden laser still shows its beam while the level is being
    // played.
    const bool shown = visible || lasers::inPlay(world);
    if (beamNode) {
        beamNode->setVisible(shown);
    }
    for (auto& [first, second] : hitSpritePairs) {
        for (engine::Sprite* sprite : {first, second}) {
            if (sprite) {
                reinterpret_cast<engine::Node*>(sprite)->setVisible(shown);
            }
        }
    }
}

void Laser::reset() {
    GameObject::reset();
    m_previousPosition = m_placementPosition;
    m_previousAngle = m_placementAngle;
    // With a zero direction the next dot product is 0, which is below 0.9, so the first trace
    // after a reset counts as a changed beam.
    lastDirection = b2Vec2(0.0f, 0.0f);
    lastSquaredLengthSum = 0.0f;
    flicker = previousFlicker = 0.0f;
    dropLoopSound();
    stopHitSounds(true);
    beamPoints.clear();
    hitMarkFlags.clear();
    segmentDrawnFlags.clear();
    // Has to come after the points are cleared: it copies the empty lists, so nothing of the old
    // beam is left to blend from.
    storePreviousTransform();
    updateBeamGraphics(1.0f, 0.0f);
}

// Makes the previous place equal to the present one, so a laser that was just put somewhere does
// not count as having moved there. finishPlayedTrace would otherwise turn the jump into a loud
// value for the loop sound.
void Laser::storePlacementFromBody() {
    m_previousPosition = m_placementPosition;
    m_previousAngle = m_placementAngle;
    m_currentScale = Scale{1.0f, 1.0f};
}

void Laser::storePreviousTransform() {
    m_previousPosition = m_placementPosition;
    previousFlicker = flicker;
    previousBeamPoints = beamPoints;
}

// Turns and scales the offset with the emitter and adds it to the emitter's position. With offset
// (0, 1), scale 2 and a quarter turn to the left, the laser sits 2 to the left of the emitter: x =
// at.x - 2 * 1 * sin(a), y = at.y. Without an emitter the laser stays where it is.
void Laser::followAttachedObject() {
    if (!attachedObject) {
        return;
    }
    const float a = attachedObject->angle();
    const float s = attachedObject->scale();
    const Position at = attachedObject->position();
    const float ox = attachOffset.x;
    const float oy = attachOffset.y;
    const Position position{at.x + s * ox * std::cos(a) - s * oy * std::sin(a),
                            at.y + s * ox * std::sin(a) + s * oy * std::cos(a), at.z};
    setPosition(position);
    setAngle(a + attachAngleOffset);
}

void Laser::setAttachOffset(const b2Vec2& offset, float angleOffset) {
    attachOffset = offset;
    attachAngleOffset = angleOffset;
    followAttachedObject();
    storePlacementFromBody();
}

// The link is set even if the hook knows no beam origin; the offset and the place are then left as
// they were. Null detaches the laser and does not move it.
void Laser::attachTo(GameObject* object) {
    attachedObject = object;
    b2Vec2 offset(0.0f, 0.0f);
    if (object && LaserHooks::emitterOffset && LaserHooks::emitterOffset(object, offset)) {
        setAttachOffset(offset, 0.0f);
    }
}

void Laser::setEnabled(bool on) {
    enabled = on;
    // A trace of a disabled laser leaves no points, so in the editor this also makes the beam
    // vanish.
    editorRetrace();
    if (platform::EventSystem* system = eventSystem(); system && loopSound) {
        if (on) {
            system->start(loopSound);
        } else {
            system->stop(loopSound, false);
        }
    }
    if (!on) {
        stopHitSounds(false);
    }
}

// The count is that of bounces, so 0 still casts one ray.
void Laser::setMaxReflections(int32_t count) {
    maxReflections = std::max(count, 0);
    editorRetrace();
}

void Laser::setRange(float metres) {
    // NaN and infinity fail the finite test and become the shortest range, like zero and negative
    // values.
    range = finite(metres) && metres > kMinRange ? metres : kMinRange;
    editorRetrace();
}

// Marks a beam as changed if it became clearly shorter or its last segment turned. If the last sum
// was 100, then 89 is a change and 91 is not; growing longer never is by itself. A dot product
// below 0.9 means a turn of more than about 26 degrees, and because of fabs an exact reversal does
// not count. The sum adds the squares of the segments, so it is not the square of the total
// length.
void Laser::noteBeamShape(const b2Vec2& direction, float squaredLengthSum) {
    beamChanged =
        squaredLengthSum < 0.9f * lastSquaredLengthSum || std::fabs(b2Dot(direction, lastDirection)) < 0.9f;
    lastDirection = direction;
    lastSquaredLengthSum = squaredLengthSum;
}

// True only if a new trace would start from exactly the same input, with no tolerance, and the
// lists still hold what that trace left. The check of the lists matters because reset and
// clearBeam empty them without clearing holds. A negative reflection count fails as well, since it
// casts no ray.
bool Laser::keepsStraightBeam(const World& world) const {
    const StraightBeam& kept = m_straightBeam;
    using engine::sameBits;
    return kept.holds && enabled && sameBits(m_placementAngle, kept.angle) && sameBits(range, kept.range) &&
           sameBits(m_placementPosition.x, kept.from.x) && sameBits(m_placementPosition.y, kept.from.y) &&
           std::min(maxReflections + 1, kMaxCasts) > 0 && world.m_physicsWorld && beamPoints.size() == 2 &&
           beamPoints[0] == kept.from && beamPoints[1] == kept.to && hitMarkFlags.size() == 2 &&
           hitMarkFlags[0] && hitMarkFlags[1] && segmentDrawnFlags.size() == 2 && segmentDrawnFlags[0] &&
           segmentDrawnFlags[1];
}

// Rebuilds the beam from the present placement. With applyHits it is a played tick: avatars, items
// and destroyable obstacles are affected and end the beam, and finishPlayedTrace runs. Without it
// only the shape is wanted, for the editor, after loading, or before the first tick.
void Laser::traceBeam(bool applyHits) {
    World* world = this->world();
    // A beam that went straight out into nothing, from the same place at the same angle and as
    // far, comes out the same while no proxy has moved into the box of its ray: its points are kept
    // rather than traced again. The world is asked about the box as a trace asks it.
    bool somethingThere = false;
    if (applyHits && world && keepsStraightBeam(*world)) {
        const b2AABB box = firstRayBox(m_straightBeam.from, m_straightBeam.to);
        const bool nothingThere = world->boxUntouched(m_firstRayQuestion, box);
        // The question is replaced on every tick, whatever the answer was, so that the next tick
        // asks about the time from here on.
        m_firstRayQuestion = world->askAboutBox(box);
        if (nothingThere) {
            // Leaves the same record as a full trace of this beam: one cast and the same direction
            // and length.
            m_castCount = 1;
            noteBeamShape(m_straightBeam.direction, m_straightBeam.squaredLength);
            finishPlayedTrace(world);
            return;
        }
        // The box has been asked about in this trace and its question replaced, so the first ray
        // below must be cast without asking a second time.
        somethingThere = true;
    }
    // Dropped before each new trace and set again only at the end, if the single ray met nothing.
    m_straightBeam.holds = false;
    bool straightOut = false;
    beamPoints.clear();
    hitMarkFlags.clear();
    segmentDrawnFlags.clear();
    m_castCount = 0;
    const bool play = lasers::inPlay(world);
    // The one way points are added, so the three lists keep the same length. The drawn flag
    // belongs to the segment that ends at the point: the jump from a portal to its exit is
    // appended with false.
    auto append = [&](const b2Vec2& p, bool mark, bool drawn) {
        beamPoints.push_back(p);
        hitMarkFlags.push_back(mark);
        segmentDrawnFlags.push_back(drawn);
    };
    const float a = m_placementAngle;
    // A disabled laser or a placement that is not finite leaves the lists empty, without even a
    // start point.
    if (enabled && finite(m_placementPosition.x) && finite(m_placementPosition.y) && finite(a)) {
        b2Vec2 p(m_placementPosition.x, m_placementPosition.y);
        // Angle 0 gives (0, 1), and a quarter turn gives (-1, 0).
        b2Vec2 d(-std::sin(a), std::cos(a));
        append(p, true, true);
        // One ray more than there are bounces: 2 reflections allow 3 rays. A negative count gives
        // a limit of 0 or less, and only the start point remains.
        int32_t limit = maxReflections + 1;
        float squaredSum = 0.0f;
        b2World* physics = world ? world->physicsWorld() : nullptr;
        const b2Fixture* passedThrough = nullptr;
        for (int32_t counter = 0; counter < std::min(limit, kMaxCasts); ++counter) {
            LaserRayCastCallback callback;
            // The skip holds for one ray only; after the next bounce the same portal can be met
            // again.
            callback.skip = passedThrough;
            passedThrough = nullptr;
            const b2Vec2 end = p + range * d;
            // Box2D must not be given a ray of zero length. That can arise from rounding: at a
            // coordinate of 1000000 floats lie 0.0625 apart, so a range of 0.001 is lost in the
            // sum.
            if (physics && (end - p).LengthSquared() > 0.0f) {
                // A traced tick asks the world about the box of its first ray for the next one; a
                // ray in a box that no proxy touches has nothing to hit, and is not cast.
                bool nothingThere = false;
                if (counter == 0 && applyHits && world && !somethingThere) {
                    const b2AABB box = firstRayBox(p, end);
                    nothingThere = world->boxUntouched(m_firstRayQuestion, box);
                    m_firstRayQuestion = world->askAboutBox(box);
                }
                if (!nothingThere) {
                    physics->RayCast(&callback, p, end);
                }
            }
            ++m_castCount;
            const b2Vec2 from = p;
            // A ray that meets nothing ends at full range, and that end carries a hit mark as
            // well.
            p = callback.fixture ? callback.point : end;
            append(p, true, true);
            squaredSum += (p - from).LengthSquared();
            if (!callback.fixture) {
                straightOut = counter == 0 && physics && (end - from).LengthSquared() > 0.0f;
                break;
            }
            GameObject* owner = objectOfBody(callback.fixture->GetBody());
            const int32_t type = owner->typeId();
            // In play the contact is reported in the emitter's name, as if the emitter itself had
            // touched the object. This does not depend on applyHits.
            if (play && attachedObject && world && world->m_logic) {
                world->m_logic->processHitContact(attachedObject, owner);
            }
            if (applyHits) {
                if (type == ObjectType::Avatar) {
                    // The sound value grows with the damage: a life of 75 gives 0.25. Without the
                    // hook the life counts as full and the value is 0.
                    const float life = LaserHooks::damageAvatar ? LaserHooks::damageAvatar(owner) : 100.0f;
                    playHitSound(owner, p, 1.0f - life / 100.0f);
                    break;
                }
                if (type == ObjectType::Item) {
                    if (LaserHooks::hitItem) {
                        LaserHooks::hitItem(owner);
                    }
                    break;
                }
                // Obstacles that cannot be destroyed go on to the reflection test below.
                if (type == ObjectType::Obstacle && LaserHooks::obstacleDestroyable &&
                    LaserHooks::obstacleDestroyable(owner)) {
                    const float health =
                        LaserHooks::damageObstacle ? LaserHooks::damageObstacle(owner) : 1.0f;
                    playHitSound(owner, p, 1.0f - health);
                    break;
                }
            }
            // Only the portal's sensor is a passage. A solid fixture of a portal goes on to the
            // reflection below.
            if (type == ObjectType::Portal && callback.fixture->IsSensor()) {
                auto* portal = static_cast<Portal*>(owner);
                // The point where the beam enters a portal shows no glow; the flag was set by the
                // append above.
                hitMarkFlags.back() = false;
                if (Portal* exit = portal->linkedPortal) {
                    const Position out = exit->position();
                    p = b2Vec2(out.x, out.y);
                    append(p, false, false);
                    // The half turn makes the beam come out of the exit's front. If both portals
                    // have the same angle, a beam entering along (0, -1) leaves along (0, 1); if
                    // the exit is turned by half a circle against the entry, the direction stays
                    // as it was. The next ray starts at the exit's position, wherever on the entry
                    // the beam arrived.
                    const float delta = (exit->angle() + b2_pi) - portal->angle();
                    d = b2Vec2(std::cos(delta) * d.x - std::sin(delta) * d.y,
                               std::sin(delta) * d.x + std::cos(delta) * d.y);
                    // Going through a linked portal costs no reflection; kMaxCasts still bounds
                    // the loop.
                    ++limit;
                } else {
                    // Straight on through the passage the next ray starts on.
                    passedThrough = callback.fixture;
                }
                continue;
            }
            // Anything but an obstacle reflects at this point. An obstacle absorbs the beam unless
            // the hook says otherwise, and so does each one if no hook is set.
            const bool reflective = type != ObjectType::Obstacle ||
                                    (LaserHooks::obstacleReflective && LaserHooks::obstacleReflective(owner));
            if (!reflective) {
                break;
            }
            const b2Vec2& n = callback.normal;
            // Mirrors the direction at the surface: (0.6, -0.8) on a floor with normal (0, 1) has
            // the dot product -0.8 and becomes (0.6, 0.8).
            d = d - 2.0f * b2Dot(d, n) * n;
            if (!finite(d.x) || !finite(d.y)) {
                break;
            }
        }
        // The change detection needs a last segment: a beam of the start point alone leaves the
        // last trace's values.
        if (beamPoints.size() >= 2) {
            b2Vec2 u = beamPoints.back() - beamPoints[beamPoints.size() - 2];
            const float length = u.Length();
            if (length >= kTinyLength) {
                u *= 1.0f / length;
            }
            noteBeamShape(u, squaredSum);
            // Only a beam of one ray that met nothing is kept for the next tick; a beam that hit
            // something must be traced each time, since its hits have to be dealt again.
            if (straightOut && beamPoints.size() == 2) {
                m_straightBeam = StraightBeam{true, beamPoints[0], beamPoints[1], a, range, u, squaredSum};
            }
        }
    }
    if (applyHits) {
        finishPlayedTrace(world);
    }
}

// Ends a played tick for both ways through traceBeam, whether the beam was kept or traced. It must
// run after the hits, because it judges the hit sounds by the tick that playHitSound wrote into
// them.
void Laser::finishPlayedTrace(World* world) {
    if (!loopSound) {
        createLoopSound();
    }
    const float dx = m_placementPosition.x - m_previousPosition.x;
    const float dy = m_placementPosition.y - m_previousPosition.y;
    const float dz = m_placementPosition.z - m_previousPosition.z;
    // The loop sound follows how far the laser moved since its previous position was stored: a
    // step of 0.1 gives the value 2.
    updateLoopSound(20.0f * std::sqrt(dx * dx + dy * dy + dz * dz));
    const int32_t now = lasers::worldTick(world);
    platform::EventSystem* system = eventSystem();
    // A hit sound that was not renewed in this tick belongs to an object the beam has left, so it
    // is stopped and forgotten.
    std::erase_if(hitSounds, [&](const auto& entry) {
        if (entry.second.tick >= now) {
            return false;
        }
        if (system) {
            system->stop(entry.second.event, false);
        }
        return true;
    });
    if (world) {
        // One number is drawn per played trace, also for a kept beam, so skipping a cast does not
        // shift the world's random sequence.
        flicker = world->m_random.nextUnit();
    }
}

// Empties the previous points together with the current ones, so a laser going to sleep leaves no
// beam to blend from.
void Laser::clearBeam() {
    beamPoints.clear();
    hitMarkFlags.clear();
    segmentDrawnFlags.clear();
    storePreviousTransform();
    updateBeamGraphics(1.0f, 0.0f);
}

// Takes pairs off the back until only the first ones, as many as from says, are left; 0 removes
// them all.
void Laser::removeHitSprites(size_t from) {
    WorldRenderer* layer = lasers::renderLayer(world());
    while (hitSpritePairs.size() > from) {
        // Copied and not bound by reference, since pop_back destroys the entry on the next line.
        auto [first, second] = hitSpritePairs.back();
        hitSpritePairs.pop_back();
        for (engine::Sprite* sprite : {first, second}) {
            if (!sprite) {
                continue;
            }
            if (layer) {
                layer->removeNode(reinterpret_cast<engine::Node*>(sprite));
            }
            sprite->release();
        }
    }
}

// alpha weighs the current trace and beta the previous one; 1 and 0 show the current state alone.
// The glow sprites are a pool: existing pairs are moved to the new places, missing ones are made
// and surplus ones removed.
void Laser::updateBeamGraphics(float alpha, float beta) {
    BeamFrameInput input;
    input.current = &beamPoints;
    input.previous = &previousBeamPoints;
    input.hitMarks = &hitMarkFlags;
    input.drawn = &segmentDrawnFlags;
    input.changed = beamChanged;
    input.alpha = alpha;
    input.beta = beta;
    if (attachedObject) {
        // The start of the beam is taken from where the emitter's node is drawn, not from the
        // physics position, so that the beam does not come loose from the picture between ticks.
        // The offset is turned and scaled in metres, then converted to points.
        input.followsEmitter = true;
        const Position at = attachedObject->nodePosition();
        const float theta = attachedObject->nodeAngle();
        const float s = attachedObject->scale();
        const float ox = attachOffset.x;
        const float oy = attachOffset.y;
        input.emitterStart = engine::Point(
            at.x * pointsPerMetre + (ox * s * std::cos(theta) - oy * s * std::sin(theta)) * pointsPerMetre,
            at.y * pointsPerMetre + (oy * s * std::cos(theta) + ox * s * std::sin(theta)) * pointsPerMetre);
    }
    const BeamFrame frame = blendBeam(input);
    WorldRenderer* layer = lasers::renderLayer(world());
    size_t used = 0;
    for (const engine::Point& q : frame.glows) {
        if (used >= hitSpritePairs.size() || !hitSpritePairs[used].first || !hitSpritePairs[used].second) {
            engine::Sprite* first = makeGlowSprite();
            engine::Sprite* second = makeGlowSprite();
            if (!first || !second) {
                // A glow whose sprites cannot be made is left out.
                for (engine::Sprite* sprite : {first, second}) {
                    if (sprite) {
                        sprite->release();
                    }
                }
                continue;
            }
            if (layer) {
                layer->addNode(reinterpret_cast<engine::Node*>(first), m_layer, kLaserDrawOrder, -1);
                layer->addNode(reinterpret_cast<engine::Node*>(second), m_layer, kLaserDrawOrder, -1);
            }
            if (used < hitSpritePairs.size()) {
                hitSpritePairs[used] = {first, second};
            } else {
                hitSpritePairs.emplace_back(first, second);
            }
        }
        for (engine::Sprite* sprite : {hitSpritePairs[used].first, hitSpritePairs[used].second}) {
            sprite->setPosition(q);
            if (layer) {
                layer->unregisterNode(reinterpret_cast<engine::Node*>(sprite));
            }
        }
        ++used;
    }
    // Now the list holds exactly the pairs placed above, each with both sprites, which is why the
    // scaling loop needs no null checks.
    removeHitSprites(used);
    const bool stopped = lasers::timeStopped(world());
    const float phi = flicker * alpha + previousFlicker * beta;
    for (auto& [first, second] : hitSpritePairs) {
        // A blended flicker of 0.5 gives the scales 1.1 and 2.1.
        first->setScale(phi * 0.2f + 1.0f);
        second->setScale(phi * 0.2f + 2.0f);
    }
    if (!beamNode) {
        return;
    }
    beamNode->setGeometry(frame.points, frame.drawn);
    beamNode->flicker = phi;
    // While time is stopped, red and green are halved and blue stays full, which tints the beam
    // blue.
    beamNode->color[0] = stopped ? 127 : 255;
    beamNode->color[1] = stopped ? 127 : 255;
    beamNode->color[2] = 255;
    if (layer) {
        layer->unregisterNode(beamNode);
    }
}

// Fetches the event and sets it up but does not start it; setActive and setEnabled do that. If
// audio is not ready or the event cannot be had, loopSound stays empty and the next played trace
// tries again.
void Laser::createLoopSound() {
    GameData* data = GameData::instance();
    if (!data->eventProject || !data->eventSystem) {
        return;
    }
    platform::EventHandle event;
    if (data->eventProject->getEventByProjectID(kLoopSoundEvent, platform::EventMode::Default, &event) !=
            platform::AudioResult::Ok ||
        !event) {
        return;
    }
    loopSound = event;
    data->eventSystem->setCallback(
        event,
        [](platform::EventHandle stolen, int32_t type, void* self) {
            // The callback gets this laser as a raw pointer, so it must be taken off before the
            // laser is destroyed; dropLoopSound does that.
            if (type == platform::EventCallbackStolen) {
                static_cast<Laser*>(self)->releaseSoundEvent(&stolen);
            }
        },
        this);
    data->eventSystem->setPitch(event, 0.0f, platform::PitchUnits::Semitones);
    updateLoopSound(0.0f);
}

// Also moves the sound to the laser's place. Depth is left out and the velocity given as zero.
void Laser::updateLoopSound(float value) {
    platform::EventSystem* system = eventSystem();
    if (!loopSound || !system) {
        return;
    }
    system->setParameterByIndex(loopSound, 0, value);
    const platform::AudioVector where{m_placementPosition.x, m_placementPosition.y, 0.0f};
    const platform::AudioVector still{0.0f, 0.0f, 0.0f};
    system->set3DAttributes(loopSound, &where, &still);
}

// Keeps one sound per struck object. A beam that rests on an object renews the tick of its sound
// and moves it, where a new event on each tick would pile up. The value is passed on from the
// second hit, once the sound is listed.
void Laser::playHitSound(const GameObject* object, const b2Vec2& at, float value) {
    const int32_t now = lasers::worldTick(world());
    for (auto& [owner, sound] : hitSounds) {
        if (owner != object) {
            continue;
        }
        sound.tick = now;
        if (platform::EventSystem* system = eventSystem()) {
            system->setParameterByIndex(sound.event, 0, value);
            const platform::AudioVector where{at.x, at.y, 0.0f};
            const platform::AudioVector still{0.0f, 0.0f, 0.0f};
            system->set3DAttributes(sound.event, &where, &still);
        }
        return;
    }
    platform::EventHandle event;
    playSoundEventAtPoint(kHitSoundEvent, at.x, at.y, &event);
    // Without an event nothing is listed, so the next hit tries to start one again.
    if (event) {
        hitSounds.emplace_back(object, HitSound{event, now});
    }
}

void Laser::stopHitSounds(bool immediate) {
    if (platform::EventSystem* system = eventSystem()) {
        for (auto& [owner, sound] : hitSounds) {
            // The callback comes off before the stop, so that none can change hitSounds while this
            // loop walks it.
            system->setCallback(sound.event, nullptr, nullptr);
            system->stop(sound.event, immediate);
        }
    }
    hitSounds.clear();
}

void Laser::dropLoopSound() {
    if (!loopSound) {
        return;
    }
    if (platform::EventSystem* system = eventSystem()) {
        system->stop(loopSound, true);
        system->setCallback(loopSound, nullptr, nullptr);
    }
    // The handle is forgotten even if there is no audio system to stop it with.
    loopSound = {};
}

// The order and widths must match readRecord: int, byte, float, short. The emitter is written as
// its number in the save map, or -1 if there is none or it is not being saved. The offset is not
// written; for obstacles readRecord gets it from the hook again.
int32_t Laser::writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    buffer.appendInt(maxReflections);
    buffer.appendByte(enabled ? 1 : 0);
    buffer.appendFloat(range);
    int32_t index = -1;
    if (attachedObject) {
        if (auto it = saveMap.find(attachedObject); it != saveMap.end()) {
            index = it->second;
        }
    }
    buffer.appendShort(static_cast<int16_t>(index));
    return 0;
}

// Returns 0 on success and 1 for an unknown version or a buffer that ran out. Version 1 carries
// its own position and angle at the front; for version 2 the placement must have been set before
// this call.
int32_t Laser::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects, const ObjectSet&) {
    if (version != 1 && version != 2) {
        return 1;
    }
    if (version == 1) {
        const float x = CheckedRead::coordinate(buffer);
        const float y = CheckedRead::coordinate(buffer);
        const float a = CheckedRead::value(buffer);
        if (buffer.failed()) {
            return 1;
        }
        m_placementPosition = Position{x, y, 0.0f};
        m_placementAngle = a;
    }
    createBody(m_placementPosition, m_placementAngle);
    createBeamNode();
    const int32_t reflections = buffer.readInt();
    const bool on = buffer.readByte() != 0;
    const float metres = buffer.readFloat();
    const int32_t index = buffer.readShort();
    // One check covers the four reads above, and the settings are assigned only after it, so a
    // short record does not leave half of them changed.
    if (buffer.failed()) {
        return 1;
    }
    // Kept as read: a negative count casts no ray at all and is written back unchanged.
    maxReflections = reflections;
    enabled = on;
    range = finite(metres) && metres > kMinRange ? metres : kMinRange;
    // An index outside the object list is taken as no emitter: the laser goes after the load.
    attachedObject = index >= 0 && static_cast<size_t>(index) < objects.size()
                         ? objects[static_cast<size_t>(index)]
                         : nullptr;
    // Only obstacles are asked for a beam origin. For another emitter, or without an answer, the
    // laser follows with the offset it already has.
    if (attachedObject && attachedObject->typeId() == ObjectType::Obstacle) {
        b2Vec2 offset(0.0f, 0.0f);
        if (LaserHooks::emitterOffset && LaserHooks::emitterOffset(attachedObject, offset)) {
            attachOffset = offset;
            attachAngleOffset = 0.0f;
            followAttachedObject();
            storePlacementFromBody();
        }
    }
    followAttachedObject();
    traceBeam(false);
    return 0;
}

// Closes the gaps in place while walking the list: from A, B, C with B asleep, C moves to index 1
// and the list is cut to 2. kept never passes i, so no entry is overwritten before it is read.
// While time is stopped the lasers stay listed but neither move nor trace, so their beams stand
// still and deal no hits.
void updateActiveLasers(World& world) {
    ObjectList& active = world.m_lasers.active;
    size_t kept = 0;
    // A laser put to sleep leaves the list; the others trace in list order.
    for (size_t i = 0; i < active.size(); ++i) {
        auto* laser = static_cast<Laser*>(active[i]);
        const bool inKeep = world.m_layerKeep.contains(laser);
        if (!inKeep) {
            world.deactivateLayerObject(laser, false);
            laser->clearBeam();
            continue;
        }
        active[kept++] = laser;
        if (!world.m_timeStopped) {
            laser->followAttachedObject();
            laser->traceBeam(true);
        }
    }
    active.resize(kept);
}

// Refreshes the beams without dealing damage. Storing after the trace makes previous and current
// points equal, so the new shape appears without a blend.
void updateAllLaserBeams(World& world) {
    for (GameObject* object : world.m_lasers.all) {
        auto* laser = static_cast<Laser*>(object);
        laser->traceBeam(false);
        laser->storePreviousTransform();
        laser->updateBeamGraphics(1.0f, 0.0f);
    }
}

// Gives the first match in list order. A null object matches the first laser that has no emitter.
Laser* findLaserAttachedTo(World& world, const GameObject* object) {
    for (GameObject* candidate : world.m_lasers.all) {
        auto* laser = static_cast<Laser*>(candidate);
        if (laser->attachedObject == object) {
            return laser;
        }
    }
    return nullptr;
}

// To be called for an object that is being removed, so that no laser keeps a pointer to it. The
// first laser riding on it is removed with it, unless a read is under way; those still linked
// afterwards only lose their emitter.
void removeLaserLinksTo(World& world, GameObject* object) {
    if (object->typeId() == ObjectType::Laser) {
        // A laser leaves the list first, so the searches below cannot come across it.
        std::erase(world.m_lasers.all, object);
    }
    // While a level, group or template is read, whoever removes objects walks its own list, which
    // holds the laser too: it goes in its turn, and taking it along here would free it twice.
    const bool reading = (world.m_level && world.m_level->loading) || LevelFile::sMergingObjects;
    if (Laser* laser = reading ? nullptr : findLaserAttachedTo(world, object)) {
        world.removeObject(laser, true);
    }
    for (GameObject* candidate : world.m_lasers.all) {
        auto* laser = static_cast<Laser*>(candidate);
        if (laser->attachedObject == object) {
            laser->attachedObject = nullptr;
        }
    }
}

void removeDetachedLasers(World& world) {
    // A copy is walked because removing a laser can take it out of the world's list during the
    // loop.
    const ObjectList all = world.m_lasers.all;
    for (GameObject* object : all) {
        if (!static_cast<Laser*>(object)->attachedObject) {
            world.removeObject(object, true);
        }
    }
}

namespace {

// A new laser riding on the emitter at the beam origin of its definition (none known: its centre).
Laser* newAttachedLaser(World& world, GameObject* emitter, const b2Vec2& offset) {
    auto* laser = new Laser(&world, Position{});
    laser->attachedObject = emitter;
    laser->attachOffset = offset;
    laser->attachAngleOffset = 0.0f;
    laser->followAttachedObject();
    // The laser was made at the origin. Without this its first trace would measure the way from
    // there to the emitter as movement.
    laser->storePlacementFromBody();
    return laser;
}

} // namespace

// Returns null, with nothing created, if the object has no known beam origin. The hook is asked
// first so that no laser has to be thrown away again.
Laser* placeEmitterLaser(World& world, GameObject* emitter, bool on) {
    b2Vec2 offset(0.0f, 0.0f);
    if (!emitter || !LaserHooks::emitterOffset || !LaserHooks::emitterOffset(emitter, offset)) {
        return nullptr;
    }
    Laser* laser = newAttachedLaser(world, emitter, offset);
    laser->setEnabled(on);
    world.addObject(laser, true, true);
    return laser;
}

// Sources and copies are matched by index, and the surplus of the longer list is ignored. Only
// copies that are obstacles and whose source carries a laser get one.
void duplicateLasersForCopies(World& world, const std::vector<GameObject*>& sources,
                              const std::vector<GameObject*>& copies) {
    const size_t count = std::min(sources.size(), copies.size());
    for (size_t i = 0; i < count; ++i) {
        GameObject* copy = copies[i];
        if (!copy || copy->typeId() != ObjectType::Obstacle) {
            continue;
        }
        Laser* source = findLaserAttachedTo(world, sources[i]);
        if (!source) {
            continue;
        }
        b2Vec2 offset(0.0f, 0.0f);
        if (LaserHooks::emitterOffset) {
            LaserHooks::emitterOffset(copy, offset);
        }
        Laser* laser = newAttachedLaser(world, copy, offset);
        laser->setEnabled(source->enabled);
        laser->setRange(source->range);
        // Assigned directly, since setMaxReflections would turn a negative count, which readRecord
        // keeps as read, into 0.
        laser->maxReflections = source->maxReflections;
        // The laser is listed where its obstacle is: an emitter's copy is no level object, and
        // neither is its laser.
        const bool levelObject = world.m_levelObjectIndex.contains(copy);
        world.addObject(laser, levelObject, true);
    }
}

} // namespace q
