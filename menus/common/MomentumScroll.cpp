#include "menus/common/MomentumScroll.h"

#include <cmath>

float MomentumScroll::frameInput(float keyInput, float wheelInput) {
    return std::fabs(wheelInput) > std::fabs(keyInput) ? wheelInput : keyInput;
}

float MomentumScroll::step(float input, float dt) {
    // The limit holds both ways: a fast wheel upwards is held back as one downwards is.
    if (std::fabs(velocity) < kVelocityLimit)
        velocity += input * dt * kPush;
    const float moved = velocity * dt * kSpeed;
    velocity -= velocity * dt * kDamping;
    return moved;
}
