#include "game/objects/avatar/AvatarFlightControl.h"

#include "services/bytes/RandomGenerator.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kPi = 3.1415927f;
constexpr float kTurn = 6.2831855f;

int32_t currentTick(const World* world) {
    return AvatarFlightControl::tickSource ? AvatarFlightControl::tickSource(world) : 0;
}

// One axis of the jitter. Far from the origin a float cannot hold a small offset (at 5 m its step
// is about 5e-7 m, from 8,192 m on almost 1 mm), and a copy that rounded back onto its source would
// start inside it: an axis with a direction moves by at least one step that way.
float jitteredCoordinate(float coordinate, int32_t sign, float unit) {
    const float moved = coordinate + unit * 0.0005f * static_cast<float>(sign);
    if (sign == 0 || moved != coordinate) {
        return moved;
    }
    return std::nextafter(coordinate, sign > 0 ? INFINITY : -INFINITY);
}

} // namespace

float AvatarFlightControl::applyFlightForces(const World* world, b2Body* body, float d, float targetAngle,
                                             float targetAngularSpeed, float referenceX, bool noThrust) {
    const b2Vec2 v = body->GetLinearVelocity();
    const float m = body->GetMass();
    const float s = flyStrength;
    const float h = speedFactor;
    const int32_t tick = currentTick(world);

    // The acceleration that leaves the body at the eased speed after this step's damping. Box2D
    // damps a step's velocity by 1 / (1 + h d); undoing that with 1 / (1 - h d) instead would
    // overshoot by 1 / (1 - (h d)^2) every step, which under strong damping grows the speed
    // without bound.
    const float f = d > v.x ? 0.075f : 0.025f;
    float a = (((1.0f - f) * v.x + f * d) * (1.0f + body->GetLinearDamping() * kStep) - v.x) / kStep;
    a = std::max(a, 0.0f);
    if (!active) {
        a *= 0.4f;
        if (disabled) {
            a *= 0.1f;
        }
    }
    if (d != 0.0f) {
        const float r = 1.0f - (d - v.x) / d;
        a *= std::clamp(std::max(s, r), 0.0f, 1.0f);
    }

    float boost = h > 1.0f ? h * 1.2f : 1.0f;
    if (s == 0.0f && boostTick > 0 && boostDecay && boost > 1.0f) {
        boost = (1.0f - static_cast<float>(tick - boostTick) / 10.0f) * boost;
        if (boost < 1.0f) {
            boost = 1.0f;
        }
    }
    float thrust = baseThrust * boost * m;
    if (s > 0.0f && !disabled) {
        const float h2 = h == 1.0f ? 1.0f : (h > 1.0f ? h * 1.1f : 2.0f - h);
        thrust += ((thrustPerStrength * s + baseThrust) * (h2 - 1.0f) + thrustPerStrength * s) * m;
    }
    if (noThrust) {
        thrust = 0.0f;
    }

    const float wall = screenWallSource ? screenWallSource(world) : 0.0f;
    const float span = referenceX - wall;
    const float u = span != 0.0f ? std::clamp((referenceX - body->GetPosition().x) / span, 0.0f, 1.0f) : 0.0f;
    float e = edgePush < 0.0f ? std::sqrt(1.0f - u) * (edgePush * a + edgePush * 20.0f) : edgePush * 10.0f;
    e *= std::min(s + 0.1f, 1.0f);

    float bias = 0.0f;
    if (s == 0.0f) {
        bias = verticalBias < 0.0f ? verticalBias * 10.0f * m : 0.0f;
    } else {
        bias = verticalBias * 10.0f * s * m;
    }

    const b2Vec2 force((extraAccelerationX + e) * m + a * m + extraForce.x, extraForce.y + bias + thrust);
    if (body->GetType() == b2_dynamicBody) {
        body->SetAwake(true);
        body->ApplyForce(force, body->GetPosition(), true);
    }
    extraForce.SetZero();

    const float steered = steer(body, targetAngle / 1.5f, targetAngularSpeed, noThrust);
    if (tick > activeSinceTick + 5) {
        active = true;
    }
    if (tick > boostSinceTick + 3) {
        boostDecay = false;
    }
    return steered;
}

float AvatarFlightControl::steer(b2Body* body, float t, float w, bool noSteering) {
    const float alpha = body->GetAngle();
    const auto n = static_cast<int32_t>(std::abs(t - alpha) / kPi);
    if (n >= 1) {
        const int32_t k = (n + 1) / 2;
        t = t > alpha ? t - static_cast<float>(k) * kTurn : t + static_cast<float>(k) * kTurn;
    }
    float g = active ? (t - alpha) * 20.0f : 0.0f;
    if (!disabled && !noSteering) {
        if (w != 0.0f) {
            g = (w - body->GetAngularVelocity()) * 4.0f;
        }
        g += extraAngularAcceleration;
        const float factor = speedFactor < 1.0f ? 1.0f / speedFactor : 1.0f;
        // m |local centre|² plus the rotational inertia about the centre: Box2D's inertia about
        // the body origin.
        const float torque = body->GetInertia() * g * factor;
        if (body->GetType() == b2_dynamicBody) {
            body->SetAwake(true);
            body->ApplyTorque(torque, true);
        }
    }
    extraAngularAcceleration = 0.0f;
    return t;
}

bool AvatarFlightControl::updateSpeedFactor(const World* world, b2Body* body) {
    targetSpeedFactor = baseSpeedFactor;
    const b2Vec2 p = body->GetPosition();
    const bool atRest = body->GetLinearVelocity().LengthSquared() < 0.001f &&
                        std::abs(body->GetAngularVelocity()) < 0.001f &&
                        (restPosition - p).LengthSquared() < 0.001f && restBlockA == 0 && restBlockB == 0;
    if (atRest) {
        ++restTicks;
        if (restTicks >= 10 && stuck && flyStrength > 0.0f && !disabled) {
            targetSpeedFactor = baseSpeedFactor + 0.1f;
        }
        if (restTicks > 1 && flyStrength > 0.0f) {
            stuck = true;
        }
    } else {
        restTicks = 0;
        stuck = false;
    }
    if (targetSpeedFactor == speedFactor) {
        return false;
    }
    if (!easing && currentTick(world) < easeStartTick) {
        return false;
    }
    easing = true;
    speedFactor += (targetSpeedFactor - speedFactor) * 0.1f;
    if (std::abs(speedFactor - targetSpeedFactor) < 0.0001f) {
        speedFactor = targetSpeedFactor;
        easing = false;
    }
    return true;
}

void AvatarFlightControl::copySettings(const AvatarFlightControl& other) {
    speedFactor = other.speedFactor;
    baseSpeedFactor = other.baseSpeedFactor;
    restBlockB = other.restBlockB;
    flyStrength = other.flyStrength;
    active = other.active;
    boostDecay = other.boostDecay;
    baseThrust = other.baseThrust;
    thrustPerStrength = other.thrustPerStrength;
    targetSpeedFactor = other.baseSpeedFactor;
    restTicks = 0;
    stuck = false;
    easing = false;
    easeStartTick = 0;
    restPosition.SetZero();
    restBlockA = 0;
    disabled = 0;
    activeSinceTick = 0;
    boostSinceTick = 0;
    boostTick = -1;
    extraForce.SetZero();
    extraAngularAcceleration = 0.0f;
    edgePush = 0.0f;
    verticalBias = 0.0f;
    extraAccelerationX = 0.0f;
}

b2Vec2 jitteredPosition(const b2Vec2& position, int32_t signX, float unitX, int32_t signY, float unitY) {
    return b2Vec2(jitteredCoordinate(position.x, signX, unitX), jitteredCoordinate(position.y, signY, unitY));
}

void jitterPosition(b2Vec2& out, const b2Vec2& position, RandomGenerator& random) {
    // The draws in their fixed order: the x sign, the x unit, the y sign, the y unit. At least one
    // sign is not 0: without an x offset the y sign is -1 or 1.
    const int32_t signX = static_cast<int32_t>(random.nextInt(3)) - 1;
    const float unitX = random.nextUnit();
    int32_t signY = 0;
    if (signX == 0) {
        signY = random.nextRaw() % 2 == 0 ? 1 : -1;
    } else {
        signY = static_cast<int32_t>(random.nextInt(3)) - 1;
    }
    const float unitY = random.nextUnit();
    out = jitteredPosition(position, signX, unitX, signY, unitY);
}
