#pragma once
// Pieces for building small worlds in code, shared by qsim, the world's tests and its benchmarks:
// a plain object with a body of one shape, and a row of checkpoints.
#include "game/elements/markers/Checkpoint.h"
#include "game/objects/core/GameObject.h"
#include "game/objects/core/ObjectHost.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/World.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <initializer_list>

namespace tools {

// An object of the given type whose body is one fixture of density 1: a dynamic ball, or a box.
class StandInBody : public q::GameObject {
public:
    // A dynamic ball of the given radius.
    StandInBody(int32_t type, float radius) : m_type(type), m_bodyType(b2_dynamicBody), m_radius(radius) {}
    // A box of the given half sizes.
    StandInBody(int32_t type, b2BodyType bodyType, float halfWidth, float halfHeight)
        : m_type(type), m_bodyType(bodyType), m_halfWidth(halfWidth), m_halfHeight(halfHeight) {}

    int32_t typeId() const override { return m_type; }
    void createBody(const q::Position& p, float angle) override {
        b2BodyDef def;
        def.type = m_bodyType;
        def.position = b2Vec2(p.x, p.y);
        def.angle = angle;
        def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<q::GameObject*>(this));
        m_body = q::ObjectHost::current()->physicsWorld()->CreateBody(&def);
        if (m_radius > 0.0f) {
            b2CircleShape circle;
            circle.m_radius = m_radius;
            m_body->CreateFixture(&circle, 1.0f);
        } else {
            b2PolygonShape shape;
            shape.SetAsBox(m_halfWidth, m_halfHeight);
            m_body->CreateFixture(&shape, 1.0f);
        }
        computeBoundingRadius();
    }

private:
    int32_t m_type;
    b2BodyType m_bodyType;
    float m_radius = 0.0f;
    float m_halfWidth = 0.0f;
    float m_halfHeight = 0.0f;
};

// A box obstacle: dynamic (half height 0.4 m, running as a dynamic body once woken) or static ground
// (half height 0.5 m).
class BoxBlock : public StandInBody {
public:
    BoxBlock(bool dynamic, float halfWidth)
        : StandInBody(q::ObjectType::Obstacle, dynamic ? b2_dynamicBody : b2_staticBody, halfWidth,
                      dynamic ? 0.4f : 0.5f) {
        if (dynamic) {
            setFlags(q::ObjectFlag::Defaults | q::ObjectFlag::Dynamic);
        }
    }
};

// A checkpoint of the given role at x, 2 m up, its spawn point at x, 1.25 m up; added to the world.
inline q::Checkpoint* addCheckpoint(World& world, float x, int32_t role = q::Checkpoint::Middle) {
    auto* cp = new q::Checkpoint(&world);
    cp->setPlacementAll(q::Position{x, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    cp->spawnX = x;
    cp->spawnY = 1.25f;
    cp->role = role;
    world.addObject(cp, true, false);
    return cp;
}

// Checkpoints at the given x in rising order: the first the start, the last the end (unless it is
// also the first), the ones between middle ones; the world's list sorted.
inline void addCheckpoints(World& world, std::initializer_list<float> xs) {
    const float first = *xs.begin();
    const float last = *(xs.end() - 1);
    for (float x : xs) {
        addCheckpoint(world, x,
                      x == first ? q::Checkpoint::Start
                                 : (x == last ? q::Checkpoint::End : q::Checkpoint::Middle));
    }
    world.sortCheckpoints();
}

} // namespace tools
