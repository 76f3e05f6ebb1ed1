#pragma once

#include "engine/core/math/KeptCosSin.h"
#include "game/elements/markers/MarkerObject.h"
#include "game/objects/core/GameObject.h"
#include "services/util/XmlAttributes.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

class World;

namespace q {

class ParticleEffect;

// A level element without a body in play that may ride another object: riding moves its
// placement, so it keeps where it was placed (by the editor, a record or a copy) apart, and every
// reset brings it back there.
class RidingElement : public MarkerObject {
public:
    // Made for the world (null for one made on its own), which it knows before its body is built.
    explicit RidingElement(World* world) : MarkerObject(world) {}

    void createBody(const Position& position, float angle) override;
    void storePlacementFromBody() override;
    const Position& homePosition() const { return m_home; }
    float homeAngle() const { return m_homeAngle; }

protected:
    // The placement becomes the home transform again.
    void returnHome();

    Position m_home;
    float m_homeAngle = 0.0f;
};

// The axis of a level element turned by `angle`: its local up, (cos(angle + pi/2), sin(angle + pi/2)).
b2Vec2 elementAxis(float angle);
// The same from the cosine and sine kept for the element, worked out again only when its angle changed.
b2Vec2 elementAxis(float angle, engine::KeptCosSin<double>& kept);

// Hands a push to the object as its pending force and torque, by the rule of the pushed: obstacles,
// portals, gravity changers, time scapes and area and button triggers add the force to what is
// pending; avatars and items have theirs replaced by it (so of two pushes in one tick the later
// wins). The torque always adds. Other objects take nothing.
void depositForce(GameObject& target, const b2Vec2& force, float torque);

// The cosine and sine of a rider's turn as last worked out, for the bits of the turn.
using RidingTurn = engine::KeptCosSin<float>;

// The rotation by `angle` as b2Rot(angle) makes it, from the turn kept for it.
b2Rot keptRotation(float angle, RidingTurn& turn);

// The offset (x, y) turned by the leader's rotation since its placement (its angle minus its
// placement angle), added to the leader's position; the leader's z. The turn's cosine and sine are
// worked out again only when the turn changed to the bit (a rider on a leader at rest keeps them).
Position ridingPosition(const GameObject& leader, float offsetX, float offsetY, RidingTurn& turn);

// Whether a pusher may act on the object found in its area: an avatar whose body is not static, or
// an item or obstacle whose body is dynamic.
bool isPushable(const GameObject& object);

// A pushable object a pusher found: the object, where its body is (its position) and its type.
struct FoundPushable {
    GameObject* object;
    b2Vec2 at;
    int32_t type;
};

// depositForce on a found object, by the type found with it: an avatar or an item has its force
// replaced, an obstacle adds to its own; the torque always adds.
void depositForce(const FoundPushable& found, const b2Vec2& force, float torque);

// The pushable objects (isPushable) whose bodies overlap the shape placed at the transform, each
// once, sensors included; none without a physics world. Their order is not fixed (in a tick the
// pushers share one read of the broad phase, elsewhere each walks its tree): a pusher's push on one
// object does not depend on the others. The list is the world's own, kept for the next call: it
// holds until then.
const std::vector<FoundPushable>& collectPushable(World& world, const b2Shape& shape, const b2Transform& at);

// Moves the element's entry in its world's layer activity tree (the active one when it has an entry
// there, else the dormant one) to its position ± its bounding radius; nothing without a world.
void moveLayerProxy(GameObject& object);
// The object of a record's index into the level's object table: null for a negative index; false
// (a damaged record) for an index past the table.
bool objectOfIndex(int32_t index, const ObjectTable& objects, GameObject*& object);
// The index a record writes for the object: its place in the save, -1 for none.
int16_t indexOfObject(const GameObject* object, const SaveMap& saveMap);

// The element `name` under "general" of "tools.xml", or null.
XmlNode* forcesToolDefinition(const char* name);
// A particle effect of the first emitter of the named effect at the transform in the layer, added to
// the world (not in the level list); null when there is no such effect or no world.
ParticleEffect* makeElementEffect(World* world, const char* effectName, const Position& position, float angle,
                                  int32_t layer);
// Removes an effect made by makeElementEffect from the world (it is deleted there); the pointer is
// cleared in any case.
void removeElementEffect(World* world, ParticleEffect*& effect);

} // namespace q
