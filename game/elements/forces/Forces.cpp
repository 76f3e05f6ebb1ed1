#include "game/elements/forces/Forces.h"

#include "game/elements/effects/ParticleEffect.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/World.h"
#include "game/world/physics/PhysicsQueries.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

#include <algorithm>
#include <cmath>

namespace q {

void RidingElement::createBody(const Position& position, float angle) {
    m_home = Position{position.x, position.y, 0.0f};
    m_homeAngle = angle;
    MarkerObject::createBody(position, angle);
}

void RidingElement::storePlacementFromBody() {
    GameObject::storePlacementFromBody();
    if (body()) {
        m_home = placementPosition();
        m_homeAngle = placementAngle();
    }
}

void RidingElement::returnHome() {
    m_placementPosition = m_home;
    m_placementAngle = m_homeAngle;
}

b2Vec2 elementAxis(float angle) {
    const double a = static_cast<double>(angle + 1.5707964f);
    return b2Vec2(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
}

b2Vec2 elementAxis(float angle, engine::KeptCosSin<double>& kept) {
    kept.turnTo(angle + 1.5707964f);
    return b2Vec2(static_cast<float>(kept.cos()), static_cast<float>(kept.sin()));
}

b2Rot keptRotation(float angle, RidingTurn& turn) {
    turn.turnTo(angle);
    b2Rot rotation;
    rotation.s = turn.sin();
    rotation.c = turn.cos();
    return rotation;
}

void depositForce(GameObject& target, const b2Vec2& force, float torque) {
    bool adds = false;
    switch (target.typeId()) {
    case ObjectType::Avatar:
    case ObjectType::Item:
        target.setPendingForce(force, target.pendingTorque() + torque);
        return;
    case ObjectType::Obstacle:
    case ObjectType::Portal:
    case ObjectType::GravityChanger:
    case ObjectType::TimeScape:
        adds = true;
        break;
    case ObjectType::Trigger:
        adds = target.kind() == 0 || target.kind() == 1;
        break;
    default:
        break;
    }
    if (adds) {
        target.setPendingForce(target.pendingForce() + force, target.pendingTorque() + torque);
    }
}

void depositForce(const FoundPushable& found, const b2Vec2& force, float torque) {
    GameObject& target = *found.object;
    if (found.type == ObjectType::Obstacle) {
        target.setPendingForce(target.pendingForce() + force, target.pendingTorque() + torque);
    } else {
        target.setPendingForce(force, target.pendingTorque() + torque);
    }
}

Position ridingPosition(const GameObject& leader, float offsetX, float offsetY, RidingTurn& turn) {
    const float d = leader.angle() - leader.placementAngle();
    turn.turnTo(d);
    const float c = turn.cos();
    const float s = turn.sin();
    const Position at = leader.position();
    return Position{at.x + (offsetX * c - offsetY * s), at.y + (offsetX * s + offsetY * c), at.z};
}

bool isPushable(const GameObject& object) {
    const b2Body* body = object.body();
    if (!body) {
        return false;
    }
    switch (object.typeId()) {
    case ObjectType::Avatar:
        return body->GetType() != b2_staticBody;
    case ObjectType::Item:
    case ObjectType::Obstacle:
        return body->GetType() == b2_dynamicBody;
    default:
        return false;
    }
}

namespace {
// Whether the body is the own body of a pushable object.
bool isPushableBody(const b2Body& body) {
    // No kind of object is pushed on a static body: told from the body alone, before its object is read.
    if (body.GetType() == b2_staticBody) {
        return false;
    }
    const GameObject* object = objectOfBody(&body);
    return object && object->body() == &body && isPushable(*object);
}
} // namespace

// A world's query for its pushers, kept from one tick to the next, with room from the start for as
// many objects as a pusher usually finds. It tests only the bodies it can push: the walls, the
// sensors and the still obstacles in a pusher's reach cost no overlap test.
constexpr size_t kFewPushed = 64;
struct PushQuery {
    ShapeOverlapQuery overlap;
    // The pushable bodies' proxies, read once for all the pushers of a tick.
    TakenProxies pushable;
    std::vector<FoundPushable> found;
};

const std::vector<FoundPushable>& collectPushable(World& world, const b2Shape& shape, const b2Transform& at) {
    static const std::vector<FoundPushable> none;
    b2World* physics = world.m_physicsWorld;
    if (!physics) {
        return none;
    }
    if (!world.m_pushQuery) {
        world.m_pushQuery = {new PushQuery(), [](PushQuery* query) { delete query; }};
        world.m_pushQuery->overlap.bodies.reserve(kFewPushed);
        world.m_pushQuery->found.reserve(kFewPushed);
        world.m_pushQuery->overlap.takes = isPushableBody;
    }
    PushQuery& query = *world.m_pushQuery;
    query.found.clear();
    // Each body comes once, and a pushable object is found through its own body only, so each
    // object comes once too.
    // In a tick, between the window and the step, the pushers share one read of the pushable
    // proxies; elsewhere each walks the broad phase's tree.
    const uint64_t stretch = world.stillStretch();
    const bool shared = stretch != 0;
    if (shared) {
        query.pushable.refresh(*physics, stretch, isPushableBody);
    }
    for (b2Body* body :
         shared ? query.overlap.run(query.pushable, shape, at) : query.overlap.run(*physics, shape, at)) {
        // A pushable object's body is its own: the body's position is the object's.
        GameObject* object = objectOfBody(body);
        query.found.push_back(FoundPushable{object, body->GetPosition(), object->typeId()});
    }
    return query.found;
}

void moveLayerProxy(GameObject& object) {
    World* world = object.world();
    if (!world || (object.activeProxy() < 0 && object.dormantProxy() < 0)) {
        return;
    }
    const Position p = object.position();
    const float r = object.boundingRadius();
    b2AABB box;
    box.lowerBound = b2Vec2(p.x - r, p.y - r);
    box.upperBound = b2Vec2(p.x + r, p.y + r);
    WorldLayer& layer = world->layerRecord(object.layer());
    if (object.activeProxy() >= 0) {
        layer.activeTree->MoveProxy(object.activeProxy(), box, b2Vec2_zero);
    } else {
        layer.dormantTree->MoveProxy(object.dormantProxy(), box, b2Vec2_zero);
    }
}

bool objectOfIndex(int32_t index, const ObjectTable& objects, GameObject*& object) {
    object = nullptr;
    if (index < 0) {
        return true;
    }
    if (static_cast<size_t>(index) >= objects.size()) {
        return false;
    }
    object = objects[static_cast<size_t>(index)];
    return true;
}

int16_t indexOfObject(const GameObject* object, const SaveMap& saveMap) {
    if (!object) {
        return -1;
    }
    auto it = saveMap.find(object);
    return it == saveMap.end() ? int16_t{-1} : static_cast<int16_t>(it->second);
}

XmlNode* forcesToolDefinition(const char* name) {
    return firstChildElement(firstChildElement(rootElement(&toolsDocument), "general"), name);
}

ParticleEffect* makeElementEffect(World* world, const char* effectName, const Position& position, float angle,
                                  int32_t layer) {
    XmlNode* effect = firstChildElement(rootElement(&particleEffectsDocument), effectName);
    XmlNode* emitter = firstChildElement(effect);
    if (!world || !emitter) {
        return nullptr;
    }
    auto* made = new ParticleEffect(world, emitter, position, angle, 1.0f, layer);
    world->addObject(made, false, true);
    made->tickInReset = true;
    return made;
}

void removeElementEffect(World* world, ParticleEffect*& effect) {
    if (!effect) {
        return;
    }
    // A world that lets go of all its objects deletes the effect itself.
    if (world && std::find(world->m_allObjects.begin(), world->m_allObjects.end(), effect) !=
                     world->m_allObjects.end()) {
        world->removeObject(effect, true);
    }
    effect = nullptr;
}

} // namespace q
