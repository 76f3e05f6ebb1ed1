#pragma once
// Until the avatar class exists: a ball of radius 0.5 m that takes the input recorder's inputs as
// forces (steering pushes it, the action lifts it), so that what a player gives changes the state
// that qsim hashes. qsim and the replay tests install it as the world's avatar.
#include "game/objects/core/GameObject.h"
#include "game/objects/core/ObjectHost.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/sim/InputRecorder.h"

#include <box2d/box2d.h>

namespace tools {

class StandInAvatar : public q::GameObject, public AvatarInput {
public:
    int32_t typeId() const override { return q::ObjectType::Avatar; }
    void createBody(const q::Position& p, float angle) override {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = b2Vec2(p.x, p.y);
        def.angle = angle;
        def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<q::GameObject*>(this));
        m_body = q::ObjectHost::current()->physicsWorld()->CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        m_body->CreateFixture(&circle, 1.0f);
        computeBoundingRadius();
    }

    float actionInput() const override { return action; }
    void setActionInput(float value) override { action = value; }
    void setSteeringInput(float h, float v) override {
        horizontal = h;
        vertical = v;
        if (m_body) {
            const float m = m_body->GetMass();
            m_body->ApplyForceToCenter(b2Vec2(12.0f * m * h, m * (12.0f * v + 15.0f * action)), true);
        }
    }
    void setPressTick(int32_t tick) override { pressTick = tick; }

    float action = 0.0f;
    float horizontal = 0.0f;
    float vertical = 0.0f;
    int32_t pressTick = -1;
};

} // namespace tools
