#pragma once
// Until the avatar class exists: a ball of radius 0.5 m that takes the input recorder's inputs as
// forces (steering pushes it, the action lifts it), so that what a player gives changes the state
// that qsim hashes. qsim and the replay tests install it as the world's avatar. It keeps the last
// inputs it was given; never given a body (the input recorder's test and benchmark), it does only that.
#include "game/objects/core/ObjectTypes.h"
#include "game/world/physics/AvatarInput.h"
#include "tools/common/StandInWorld.h"

#include <box2d/box2d.h>

namespace tools {

class StandInAvatar : public StandInBody, public AvatarInput {
public:
    StandInAvatar() : StandInBody(q::ObjectType::Avatar, 0.5f) {}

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
