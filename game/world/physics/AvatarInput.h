#pragma once

#include <cstdint>

// What the input recorder writes into an avatar: the action input, the two steering inputs and
// the tick of the latest action press. The avatar class mixes it in; an avatar without it gets no
// input.
class AvatarInput {
public:
    virtual ~AvatarInput() = default;
    virtual float actionInput() const = 0;
    virtual void setActionInput(float value) = 0;
    // horizontal: positive towards +x; vertical: positive upwards.
    virtual void setSteeringInput(float horizontal, float vertical) = 0;
    virtual void setPressTick(int32_t tick) = 0;
};
