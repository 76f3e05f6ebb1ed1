// The properties every level object has through its base: dynamic, opacity, the collision bits of
// its flag word, the body's material, and the second body of obstacles with a turret anchor and of
// button triggers.
#include "game/elements/forces/GravityChanger.h"
#include "game/elements/forces/TimeScape.h"
#include "game/elements/lasers/Portal.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/TriggerButton.h"
#include "game/objects/core/GameObject.h"
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "game/player/Item.h"
#include "game/world/sim/PropertyBindings.h"

#include <array>

namespace q {

namespace {

// Rows carry every value as a float, so a flag reads as 1 or 0. It comes from the flag word and
// not from the body, so an object without a body answers too.
template <uint32_t Bit> float everyObjectBit(const GameObject& object) {
    return (object.flags() & Bit) != 0 ? 1.0f : 0.0f;
}

// Changes the flag word alone and leaves the other bits as they were: with flags 5 and Bit 4, off
// gives 1 and on gives 5. Setters whose bit also matters to the body call this first and then
// update the body themselves.
template <uint32_t Bit> void setEveryObjectBit(GameObject& object, float on) {
    object.setFlags(on != 0.0f ? (object.flags() | Bit) : (object.flags() & ~Bit));
}

// A collision bit: the filter is built again from the flag word and written to every fixture,
// whether the bit changed or not.
template <uint32_t Bit> void setCollisionBit(GameObject& object, float on) {
    setEveryObjectBit<Bit>(object, on);
    // The bit has to be in the flag word by now, because the new filter is made from it. Without a
    // body there is nothing to write to, and the bit simply stays stored.
    if (object.body()) {
        object.applyCollisionFilter(object.makeCollisionFilter());
    }
}

void setRoundCollision(GameObject& object, float on) {
    setEveryObjectBit<ObjectFlag::RoundCollision>(object, on);
    // Only a body that exists is made again: an object without one (a logic object) gets none.
    if (object.body()) {
        object.rebuildBody();
    }
}

// Restitution, friction and damping reach Box2D only through an enabled body. Their setters store
// the body parameter before asking, so the value is kept either way. Density and the bullet flag
// ask only whether a body exists.
bool activeBody(const GameObject& object) {
    return object.body() && object.body()->IsEnabled();
}

// Index is the slot that the setters below write: 0 density, 1 friction, 2 restitution, 3 linear
// damping, 4 angular damping. Reading the stored slot keeps damping in its per-tick unit.
template <int Index> float materialValue(const GameObject& object) {
    return object.bodyParam(Index);
}

void setDensity(GameObject& object, float density) {
    object.setBodyParam(0, density);
    if (b2Body* body = object.body()) {
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            fixture->SetDensity(density);
        }
        // Box2D does not recompute a body's mass when a fixture's density changes, so without this
        // call the body would go on moving with its old mass.
        body->ResetMassData();
    }
}

void setRestitution(GameObject& object, float restitution) {
    object.setBodyParam(2, restitution);
    if (activeBody(object)) {
        for (b2Fixture* fixture = object.body()->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            // Box2D mixes restitution when a contact begins, so contacts that already exist keep
            // their old value. The same holds for friction below.
            fixture->SetRestitution(restitution);
        }
    }
}

void setFriction(GameObject& object, float friction) {
    object.setBodyParam(1, friction);
    if (activeBody(object)) {
        for (b2Fixture* fixture = object.body()->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            fixture->SetFriction(friction);
        }
    }
}

// The stored damping is per tick; Box2D's is per second.
void setLinearDamping(GameObject& object, float damping) {
    object.setBodyParam(3, damping);
    if (activeBody(object)) {
        // At 60 ticks a second, a stored damping of 0.05 becomes 3.0 on the body, while the row
        // still reads back 0.05.
        object.body()->SetLinearDamping(60.0f * damping);
    }
}

void setAngularDamping(GameObject& object, float damping) {
    object.setBodyParam(4, damping);
    if (activeBody(object)) {
        object.body()->SetAngularDamping(60.0f * damping);
    }
}

void setBullet(GameObject& object, float on) {
    setEveryObjectBit<ObjectFlag::Bullet>(object, on);
    if (b2Body* body = object.body()) {
        body->SetBullet(on != 0.0f);
    }
}

// The classes whose body the material rows edit. An obstacle, the common case of a value source's
// target, is known by its type id without a cast (no other class has that id).
bool hasMaterialBody(const GameObject& object) {
    // The cast to Obstacle still matters after the type test: it accepts an obstacle that carries
    // another type id.
    return object.typeId() == ObjectType::Obstacle || dynamic_cast<const Obstacle*>(&object) ||
           dynamic_cast<const Item*>(&object) || dynamic_cast<const Portal*>(&object) ||
           dynamic_cast<const GravityChanger*>(&object) || dynamic_cast<const TimeScape*>(&object) ||
           dynamic_cast<const SignalSystem::TriggerButton*>(&object);
}

// Trigger areas join here for damping and the bullet flag, but not for friction, whose row asks
// hasMaterialBody.
bool hasDampedBody(const GameObject& object) {
    return hasMaterialBody(object) || dynamic_cast<const SignalSystem::TriggerArea*>(&object);
}

// ---- The second body (129) ----

const Obstacle* anchoredObstacle(const GameObject& object) {
    // Stricter than hasMaterialBody: the type id must match as well. It does not tell whether the
    // anchor body exists; retypeSecondBody copes with a null one.
    return object.typeId() == ObjectType::Obstacle ? dynamic_cast<const Obstacle*>(&object) : nullptr;
}

bool hasSecondBody(const GameObject& object) {
    return anchoredObstacle(object) || dynamic_cast<const SignalSystem::TriggerButton*>(&object);
}

// Reports the stored setting, not the body's present type: a frozen object can read 1 here while
// its body is static.
float secondBodyMoves(const GameObject& object) {
    if (const Obstacle* obstacle = anchoredObstacle(object)) {
        return obstacle->hasFlag(ObstacleFlag::MotorAnchorDynamic) ? 1.0f : 0.0f;
    }
    const auto* button = dynamic_cast<const SignalSystem::TriggerButton*>(&object);
    return button && button->baseDynamic ? 1.0f : 0.0f;
}

// A dynamic body without fixtures of mass gets unit mass, as the button's own bodies do.
void retypeSecondBody(b2Body* body, bool moves) {
    if (!body) {
        return;
    }
    // The type has to change before the mass is looked at, since SetType recomputes the mass from
    // the fixtures and SetMassData does nothing on a body that is not dynamic.
    body->SetType(moves ? b2_dynamicBody : b2_staticBody);
    if (moves && body->GetMass() <= 0.0f) {
        b2MassData data;
        data.mass = 1.0f;
        data.center = b2Vec2(0.0f, 0.0f);
        // With zero rotational inertia the body can be pushed along, but torque does not turn it.
        data.I = 0.0f;
        body->SetMassData(&data);
    }
}

void setSecondBodyMoves(GameObject& object, float on) {
    const bool moves = on != 0.0f;
    if (anchoredObstacle(object)) {
        auto& obstacle = static_cast<Obstacle&>(object);
        obstacle.setFlag(ObstacleFlag::MotorAnchorDynamic, moves);
        // The flag keeps the wish and the body gets what applies now: switched on while frozen,
        // the flag is set but the anchor stays static.
        retypeSecondBody(obstacle.motor.anchor, moves && !obstacle.frozen());
        return;
    }
    // Unlike the obstacle branch, a button whose setting already matches is left alone, so a
    // repeated value does not retype its body or reset its mass.
    if (auto* button = dynamic_cast<SignalSystem::TriggerButton*>(&object);
        button && button->baseDynamic != moves) {
        button->baseDynamic = moves;
        retypeSecondBody(button->body(), moves && !button->frozen());
    }
}

constexpr float kNoUpperBound = 1.0e9f;

// A row without an owner test is meant for every object; the others name the classes they apply
// to. The array size must follow the rows: one too many does not compile, and one too few leaves
// an empty row at the end.
const std::array<ValuePropertyRow, 17> kEveryObjectValueRows = {{
    {.id = 0,
     .read = [](const GameObject& o) { return o.isDynamic() ? 1.0f : 0.0f; },
     .write = [](GameObject& o, float on) { o.setDynamic(on != 0.0f); },
     .kind = PropertyValueKind::Flag},
    {.id = 1,
     .read = [](const GameObject& o) { return o.opacity(); },
     .write = [](GameObject& o, float opacity) { o.setEditorOpacity(opacity); },
     .lowest = 0.0f,
     .highest = 1.0f},
    {.id = 82,
     .read = everyObjectBit<ObjectFlag::Gravity>,
     .write = setEveryObjectBit<ObjectFlag::Gravity>,
     .kind = PropertyValueKind::Flag},
    {.id = 2,
     .read = everyObjectBit<ObjectFlag::Category8>,
     .write = setCollisionBit<ObjectFlag::Category8>,
     .kind = PropertyValueKind::Flag},
    {.id = 3,
     .read = everyObjectBit<ObjectFlag::Sensor>,
     .write = setCollisionBit<ObjectFlag::Sensor>,
     .kind = PropertyValueKind::Flag},
    {.id = 4,
     .read = everyObjectBit<ObjectFlag::CollideWith0>,
     .write = setCollisionBit<ObjectFlag::CollideWith0>,
     .kind = PropertyValueKind::Flag},
    {.id = 5,
     .read = everyObjectBit<ObjectFlag::CollideWith1>,
     .write = setCollisionBit<ObjectFlag::CollideWith1>,
     .kind = PropertyValueKind::Flag},
    {.id = 6,
     .read = everyObjectBit<ObjectFlag::CollideWith2>,
     .write = setCollisionBit<ObjectFlag::CollideWith2>,
     .kind = PropertyValueKind::Flag},
    {.id = 83,
     .read = everyObjectBit<ObjectFlag::CollideWith3>,
     .write = setCollisionBit<ObjectFlag::CollideWith3>,
     .kind = PropertyValueKind::Flag},
    {.id = 177,
     .read = everyObjectBit<ObjectFlag::RoundCollision>,
     .write = setRoundCollision,
     .kind = PropertyValueKind::Flag,
     .variant = PropertyVariant::ChangeOnly},
    // Box2D takes no negative density.
    {.id = 100, .read = materialValue<0>, .write = setDensity, .lowest = 0.0f, .highest = kNoUpperBound},
    {.id = 106, .read = materialValue<2>, .write = setRestitution, .lowest = 0.0f, .highest = kNoUpperBound},
    {.id = 129,
     .owns = hasSecondBody,
     .read = secondBodyMoves,
     .write = setSecondBodyMoves,
     .kind = PropertyValueKind::Flag},
    {.id = 105,
     .owns = hasMaterialBody,
     .read = materialValue<1>,
     .write = setFriction,
     .lowest = 0.0f,
     .highest = kNoUpperBound},
    {.id = 107,
     .owns = hasDampedBody,
     .read = materialValue<3>,
     .write = setLinearDamping,
     .lowest = 0.0f,
     .highest = kNoUpperBound},
    {.id = 108,
     .owns = hasDampedBody,
     .read = materialValue<4>,
     .write = setAngularDamping,
     .lowest = 0.0f,
     .highest = kNoUpperBound},
    {.id = 109,
     .owns = hasDampedBody,
     .read = everyObjectBit<ObjectFlag::Bullet>,
     .write = setBullet,
     .kind = PropertyValueKind::Flag},
}};

} // namespace

PropertyRowFamily everyObjectPropertyRows() {
    // The second list, for link rows, is empty because these properties are all plain values and
    // none ties one object to another.
    return {kEveryObjectValueRows, {}};
}

} // namespace q
