#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>

class RandomGenerator;
class World;

// How an avatar flies: the forces and the steering torque applied to its body every fixed tick,
// and the easing of its speed factor with a detector for being stuck. The avatar fills the inputs
// (fly strength, speed factors, the extra forces of level elements) and calls these operations.
// Units are Box2D's; a tick is 1/60 s.
struct AvatarFlightControl {
    // The fixed-step tick of the avatar's world and the x of its screen wall (the camera) in metres;
    // installed by the world (without them, or without a world: tick 0 and a wall at x 0).
    static inline std::function<int32_t(const World* world)> tickSource;
    static inline std::function<float(const World* world)> screenWallSource;

    // Applies this tick's force and steering torque; returns the steered target angle. The world
    // is the avatar's (null for one on its own).
    float applyFlightForces(const World* world, b2Body* body, float targetSpeed, float targetAngle,
                            float targetAngularSpeed, float referenceX, bool noThrust);
    // Applies the steering torque; returns the target angle moved to within half a turn of the
    // body's angle.
    float steer(b2Body* body, float targetAngle, float targetAngularSpeed, bool noSteering);
    // Once per tick before the forces: true when the speed factor changed.
    bool updateSpeedFactor(const World* world, b2Body* body);
    // The settings of another avatar's record, with the running state reset.
    void copySettings(const AvatarFlightControl& other);

    int32_t restTicks = 0;
    bool stuck = false;
    float speedFactor = 1.0f;
    float targetSpeedFactor = 1.0f;
    float baseSpeedFactor = 1.0f;
    float flyStrength = 0.0f;
    bool easing = false;
    int32_t easeStartTick = 0;
    b2Vec2 restPosition{0.0f, 0.0f};
    int32_t restBlockA = 0;
    int32_t restBlockB = 0;
    int16_t disabled = 0;
    bool active = false;
    bool boostDecay = false;
    int32_t boostTick = 0;
    b2Vec2 extraForce{0.0f, 0.0f};
    float extraAngularAcceleration = 0.0f;
    float edgePush = 0.0f;
    float verticalBias = 0.0f;
    float extraAccelerationX = 0.0f;
    int32_t activeSinceTick = 0;
    int32_t boostSinceTick = 0;
    float baseThrust = 0.0f;
    float thrustPerStrength = 0.0f;
};

// The position with a tiny random offset (at most 0.0005 on either axis, or one float step where
// the steps are larger), drawn from the generator in a fixed order so that a replay repeats it.
// At least one axis moves: a copy never starts exactly on its source.
void jitterPosition(b2Vec2& out, const b2Vec2& position, RandomGenerator& random);
// The arithmetic of that offset: each axis moves by unit × 0.0005 in the direction of its sign
// (-1, 0 or 1), with the unit in [0, 1]; an axis with a sign moves by at least one float step, also
// where that offset would round away.
b2Vec2 jitteredPosition(const b2Vec2& position, int32_t signX, float unitX, int32_t signY, float unitY);
