#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/textures/Color4F.h"

#include <cstdint>

namespace engine {

// One slot of a particle system's pool. Copied as a whole when the last live particle takes the
// place of a dead one.
struct ParticleRecord {
    // Free and relative position types: relative to startPosition.
    Point position;
    // Where the emitter was at birth: the node's origin in world space (free) or its position
    // (relative).
    Point startPosition;
    Point previousPosition;
    Color4F color;
    Color4F previousColor;
    Color4F deltaColor; // per second
    float size = 0.0f;
    float previousSize = 0.0f;
    float deltaSize = 0.0f; // per second
    float rotation = 0.0f;  // degrees
    float previousRotation = 0.0f;
    float deltaRotation = 0.0f; // degrees per second
    float timeToLive = 0.0f;    // seconds; dead at 0 or less
    // The particle's quad within its system's block of a batch node's atlas.
    uint32_t atlasIndex = 0;
    // Gravity mode.
    Point direction;
    float radialAccel = 0.0f;
    float tangentialAccel = 0.0f;
    // Radius mode (radians, radians per second).
    float angle = 0.0f;
    float degreesPerSecond = 0.0f;
    float radius = 0.0f;
    float deltaRadius = 0.0f;
};

static_assert(sizeof(ParticleRecord) == 136);

} // namespace engine
