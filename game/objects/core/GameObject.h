#pragma once

#include "engine/core/math/Point.h"
#include "game/objects/core/ObjectTypes.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

class ByteBuffer;
class World;

namespace engine {
class Sprite;
}

namespace q {

class GameObject;

// A position in metres with the depth value kept beside it.
struct Position {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool operator==(const Position&) const = default;
};

struct Scale {
    float x = 1.0f;
    float y = 1.0f;
    bool operator==(const Scale&) const = default;
};

// Write state of one level save: each saved object to its index in the file. Only looked up, never
// walked, so its order does not matter.
using SaveMap = std::unordered_map<const GameObject*, int32_t>;
// Read state of one level read: the objects the object list created, in file order, and the same
// objects as a set for membership tests.
using ObjectTable = std::vector<GameObject*>;
using ObjectSet = std::set<const GameObject*>;

// Flag word bits.
namespace ObjectFlag {
inline constexpr uint32_t Bullet = 0x1;
inline constexpr uint32_t Gravity = 0x2;
inline constexpr uint32_t Dynamic = 0x4;
inline constexpr uint32_t Category8 = 0x8;
inline constexpr uint32_t Sensor = 0x10;
inline constexpr uint32_t CollideWith0 = 0x20;
inline constexpr uint32_t CollideWith1 = 0x40;
inline constexpr uint32_t CollideWith2 = 0x80;
inline constexpr uint32_t CollideWith3 = 0x100;
inline constexpr uint32_t RoundCollision = 0x200;
inline constexpr uint32_t Mask20 = 0x20000;
inline constexpr uint32_t Category40 = 0x100000;
inline constexpr uint32_t Defaults = 0x1E2;
} // namespace ObjectFlag

// The root of every object that can be placed in a level. It owns an optional Box2D body (whose
// user data points back here) and an optional display sprite, keeps the placement it is built at
// and returned to by reset(), the placement last given by the editor and the body transform of the
// previous fixed step, and a flag word from which its collision filter follows.
//
// Positions and lengths are metres, angles radians counter-clockwise; the sprite lives in points
// (64 to the metre) and its rotation is degrees, negated. The body is destroyed through the
// current ObjectHost's Box2D world, never deleted; the sprite is taken out of the host's render
// layer and released once. Without a host (tests, tools) both are simply let go.
//
// Concrete classes add writeRecord and readRecord: their record in the level file's chunk of their
// type. The base has none and answers 1 (failure) to both.
class GameObject {
public:
    explicit GameObject(b2Body* body = nullptr);
    // An object made for the world, which it knows from its first step on: a placed element builds
    // its body and sprites in its constructor.
    explicit GameObject(World* world) : GameObject() { m_world = world; }
    virtual ~GameObject();

    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // The process-wide serial counter, read and incremented by every constructor; never reset.
    static int32_t serialCounter() { return s_serialCounter; }

    // The world the object belongs to, as a body knows its physics world: set when the world adds
    // the object (or reads it from a level file), and taken along by a copy. Null for an object
    // made on its own (tests, tools), whose operations then act as without a world.
    World* world() const { return m_world; }
    void setWorld(World* world) { m_world = world; }

    virtual void loadDefaults() {}
    virtual void disconnectAll() {}
    virtual GameObject* clone() const;
    virtual void createBody(const Position& position, float angle);
    virtual void destroyBody();
    virtual void destroyNode();
    virtual Position position() const;
    virtual float angle() const;
    virtual void setPosition(const Position& position);
    virtual void setAngle(float angle);
    virtual Position nodePosition() const;
    virtual float nodeAngle() const;
    virtual void setNodePosition(const Position& position);
    virtual void setNodeAngle(float angle);
    virtual void endContact(GameObject*, b2Contact*) {}
    virtual void preSolve(GameObject*, b2Contact*, const b2Manifold*) {}
    virtual void setPlacementPosition(const Position& position);
    virtual void setPlacementAngle(float angle);
    virtual void setPlacementScale(float x, float y);
    virtual void setPlacement(const Position& position, float angle);
    virtual void setTransform(const Position& position, float angle);
    virtual void setScale(float scale);
    virtual float scale() const { return m_currentScale.x; }
    virtual void setActive(bool active);
    // Only asked of objects with a body.
    virtual bool isActive() const;
    virtual void setDynamic(bool dynamic);
    virtual bool isDynamic() const { return (m_flags & ObjectFlag::Dynamic) != 0; }
    virtual void setZOrder(int32_t z) { setZOrderImpl(z); }
    virtual int32_t zOrder() const { return m_zOrder; }
    virtual float boundingRadius() const { return m_boundingRadius; }
    virtual float computeBoundingRadius();
    virtual std::string name() const { return "Unknown object"; }
    virtual void releaseSoundEvent(void*) {}
    virtual void setVisible(bool visible);
    virtual bool isVisible() const;
    virtual void setOpacity(float opacity);
    virtual void setEditorOpacity(float opacity) { setOpacity(opacity); }
    virtual float opacity() const;
    virtual void setFrozen(bool frozen);
    virtual int32_t tag(b2Body*) const { return m_tag; }
    virtual void setTag(b2Body*, int32_t tag) { m_tag = tag; }
    virtual int32_t typeId() const { return ObjectType::Base; }
    virtual int32_t kind() const { return 0; }
    virtual void handleContact(GameObject*, void*) {}
    virtual void onJointDestroyed(b2Joint*) {}
    virtual void reset();
    // The reset of a level (re)start. checkpointRestart: play resumes at a checkpoint other than the
    // first (objects that keep their state across such a restart look at it). Plain reset() unless
    // a class says otherwise.
    virtual void resetAtRestart(bool checkpointRestart) {
        (void)checkpointRestart;
        reset();
    }
    virtual void storePlacementFromBody();
    virtual void setPlacementAll(const Position& position, float angle, float scaleX, float scaleY);
    virtual void storePreviousTransform();
    // For objects without a body in play that place their own display: blends it between the state
    // stored by storePreviousTransform (weight oneMinusAlpha) and the current one (weight alpha).
    // Nothing by default; the world's display interpolation calls it every frame.
    virtual void blendDisplay(float alpha, float oneMinusAlpha) {
        (void)alpha;
        (void)oneMinusAlpha;
    }
    // What an active decoration does of its own once per tick, during the world's activation pass
    // (eyes blink). Nothing by default.
    virtual void stepDuringActivation() {}
    // The force and torque that pushing elements (force objects, fans, magnets) leave for the
    // object, which applies and clears them in its own next step. Which elements add to what is
    // pending and which replace it is the pushers' rule (game/elements/forces); an object that takes
    // no pushes keeps nothing: it answers zero and ignores the setter.
    virtual b2Vec2 pendingForce() const { return b2Vec2_zero; }
    virtual float pendingTorque() const { return 0.0f; }
    virtual void setPendingForce(const b2Vec2& force, float torque) {
        (void)force;
        (void)torque;
    }
    virtual void setLayer(int32_t layer, bool moveInWorld);
    virtual void toggleMirror();
    virtual bool canMove() const { return true; }
    virtual bool canRotate() const { return true; }
    virtual bool canClone() const { return true; }
    virtual bool canDelete() const { return true; }
    virtual bool canScale() const { return true; }
    virtual bool canChangeLayer() const { return true; }
    virtual bool canMirror() const { return true; }
    virtual bool editorCapabilityA() const { return true; }
    virtual bool canGroup() const { return true; }
    // Whether the object may be written into a saved object group (not the end point or a border
    // marker).
    virtual bool canSaveInGroup() const { return true; }
    virtual bool editorCapabilityB() const { return true; }
    virtual float minScale() const { return 0.25f; }
    virtual float maxScale() const { return 1.0f; }
    virtual void applyCollisionFilter(const b2Filter& filter);
    // The on/off switch the level logic's enabler turns: whether the object is on now; none for an
    // object it cannot switch. setLogicSwitch turns it; restoring is set when a level restart gives
    // back the state taken at the start.
    virtual std::optional<bool> logicSwitch() const { return std::nullopt; }
    virtual void setLogicSwitch(bool on, bool restoring) {
        (void)on;
        (void)restoring;
    }
    // Whether a scenery graphic shows in play (the level logic shows and hides it); other objects
    // answer true and ignore the switch.
    virtual bool isShownInPlay() const { return true; }
    virtual void setShownInPlay(bool shown) { (void)shown; }
    // A power-up picked up earlier in the attempt: the world's activation leaves it out of play
    // (it stays asleep, its proxies untouched). Only items answer true.
    virtual bool isCollected() const { return false; }

    // The object's record in its type's chunk: 0 on success, non-zero on failure.
    virtual int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const;
    virtual int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                               const ObjectSet& created);

    b2Filter makeCollisionFilter() const;
    // Destroys and recreates the body at the current transform, keeping its motion. A parked body
    // is left parked: it is made from the object's state when it is unparked anyway.
    void rebuildBody();
    // A body can wait. parkBody destroys the body and remembers its transform and tag; until
    // unparkBody makes it anew there (through createBody, so a class's createBody builds the whole
    // body from the object's state) the object stands where its body stood: position() and angle()
    // answer the kept transform and every move changes it. The world parks the bodies of objects the
    // camera has not reached, so that the physics steps do not walk them. Destroying the body
    // (destroyBody) ends the parking.
    void parkBody();
    // Makes the parked body; false when the object was not parked.
    bool unparkBody();
    bool bodyParked() const { return m_bodyParked; }
    void restoreFromPlacement();
    // Places the sprite at the position and angle and tells the render layer it moved.
    void syncNodeTransform(const Position& position, float angle);
    // Tells the render layer that the sprite moved, turned or changed size: it refreshes its bounds.
    void notifyNodeMoved();
    void setZOrderImpl(int32_t z);
    Position displayPosition() const;

    // The common record of the object list: int32 flags, float x, float y, float scale, float
    // angle, byte layer (21 bytes).
    void writeCommon(ByteBuffer& buffer) const;
    // Versions 4 and 5 read the whole record, 2 and 3 only the layer byte; any other version: 1.
    int32_t readCommon(int32_t version, ByteBuffer& buffer);
    void writeBodyParams(ByteBuffer& buffer) const;
    void readBodyParams(ByteBuffer& buffer);
    int32_t readBodyFlagsAndParams(ByteBuffer& buffer);

    int32_t serial() const { return m_serial; }
    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }
    b2Body* body() const { return m_body; }
    engine::Sprite* sprite() const { return m_sprite; }
    // Takes one reference to the sprite.
    void setSprite(engine::Sprite* sprite);
    // The editor's icon of an object that play shows nothing of: a sprite of the named frame laid on
    // the body (its position and turn) with the anchor point, made the object's sprite. Null, and
    // nothing changed, without a body or when the frame is not loaded.
    engine::Sprite* makeBodyIcon(const std::string& frameName, const engine::Point& anchor);
    int32_t layer() const { return m_layer; }
    bool frozen() const { return m_frozen; }
    int32_t dormantProxy() const { return m_dormantProxy; }
    int32_t activeProxy() const { return m_activeProxy; }
    void setDormantProxy(int32_t proxy) { m_dormantProxy = proxy; }
    void setActiveProxy(int32_t proxy) { m_activeProxy = proxy; }
    const Position& placementPosition() const { return m_placementPosition; }
    float placementAngle() const { return m_placementAngle; }
    const Scale& placementScale() const { return m_placementScale; }
    const Scale& currentScale() const { return m_currentScale; }
    const Position& editorPosition() const { return m_editorPosition; }
    float editorAngle() const { return m_editorAngle; }
    const Position& previousPosition() const { return m_previousPosition; }
    float previousAngle() const { return m_previousAngle; }
    float bodyParam(int index) const { return m_bodyParams[index]; }
    void setBodyParam(int index, float value) { m_bodyParams[index] = value; }
    // The marks of the world's keep sets (KeepSet), one per kind of set; a new object and a copy
    // start unmarked.
    uint64_t keepMark(int32_t kind) const { return m_keepMarks[kind]; }
    void setKeepMark(int32_t kind, uint64_t mark) { m_keepMarks[kind] = mark; }

protected:
    // Copies transforms, scales, tag, radius, flags, body parameters, layer and z order, then
    // detaches: no body, no sprite, no proxies, frozen, and a serial of its own.
    void copyFrom(const GameObject& other);
    void setDefaults();
    float computeBaseBoundingRadius();
    void moveBody(const b2Vec2& position, float angle);
    // The body's transform, or the parked one.
    b2Vec2 bodyPosition() const;
    float bodyAngle() const;

    int32_t m_serial = 0;
    float m_boundingRadius = 0.0f;
    int32_t m_tag = 0;
    int32_t m_dormantProxy = -1;
    int32_t m_activeProxy = -1;
    bool m_frozen = true;
    float m_placementAngle = 0.0f;
    Position m_placementPosition;
    Scale m_placementScale;
    float m_editorAngle = 0.0f;
    Position m_editorPosition;
    Scale m_currentScale;
    float m_previousAngle = 0.0f;
    Position m_previousPosition;
    Scale m_previousScale;
    uint32_t m_flags = 0;
    b2Body* m_body = nullptr;
    float m_bodyParams[5] = {};
    int32_t m_layer = 0;
    int32_t m_zOrder = 0;
    engine::Sprite* m_sprite = nullptr;
    // The parked body's transform and tag (parkBody).
    bool m_bodyParked = false;
    b2Vec2 m_parkedPosition{0.0f, 0.0f};
    float m_parkedAngle = 0.0f;
    int32_t m_parkedTag = 0;

private:
    template <typename T> friend T* objectAs(GameObject* object);

    World* m_world = nullptr;
    // Not copied by copyFrom: a copy belongs to no keep set until one finds it.
    uint64_t m_keepMarks[3] = {0, 0, 0};

    static inline int32_t s_serialCounter = 0;
    // The last class the object was looked up as (objectAs) and the answer.
    const std::type_info* m_castClass = nullptr;
    void* m_castResult = nullptr;
};

// Reads one byte and sets `bit` of the flag word when it is non-zero, clears it when it is zero.
void readFlagBit(ByteBuffer& buffer, uint32_t& flags, uint32_t bit);

inline constexpr float pointsPerMetre = 64.0f;
inline constexpr float radiansToDegrees = 57.29578f;
inline constexpr float degreesToRadians = 0.017453292f;

// The object as a T, or null: what dynamic_cast answers, for the world's steps, which ask it of the
// same objects every tick. An object of class T itself is told by its type alone; otherwise the
// answer is searched once and kept with the object until it is asked as another class (the class
// of an object never changes once it is made; not for use while it is being made or destroyed).
template <typename T> T* objectAs(GameObject* object) {
    if (!object) {
        return nullptr;
    }
    if constexpr (std::is_base_of_v<GameObject, T>) {
        // The addresses of the two type records, not their names: comparing those costs a string
        // compare whenever the classes differ. A class with two records (one per shared library)
        // falls through to the kept answer below, which is as good.
        if (&typeid(*object) == &typeid(T)) {
            return static_cast<T*>(object);
        }
    }
    if (object->m_castClass != &typeid(T)) {
        object->m_castResult = dynamic_cast<T*>(object);
        object->m_castClass = &typeid(T);
    }
    return static_cast<T*>(object->m_castResult);
}

// The level object a body belongs to, from its user data; null for none.
inline GameObject* objectOfBody(const b2Body* body) {
    return body ? reinterpret_cast<GameObject*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}

// The level object a fixture's body belongs to; null for none. The answer is kept in the
// fixture's user data, which serves nothing else, so that the next ask reads the fixture alone
// and not its body as well. A body's user data is set when its object is made, before anything
// asks, and stays; an answer of none is not kept, and the next ask reads the body again.
inline GameObject* objectOfFixture(b2Fixture* fixture) {
    uintptr_t& kept = fixture->GetUserData().pointer;
    if (kept == 0) {
        kept = fixture->GetBody()->GetUserData().pointer;
    }
    return reinterpret_cast<GameObject*>(kept);
}

} // namespace q
