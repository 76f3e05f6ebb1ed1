#pragma once
// The state hash that qsim prints and that replays and tests compare: FNV-1a over the bytes of
// every body's position, angle and velocities, in the Box2D world's body order (which follows the
// order of creation).
#include <box2d/box2d.h>

#include <cstdint>
#include <cstring>

namespace tools {

inline void mixStateHash(uint64_t& hash, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        hash ^= (bits >> (8 * i)) & 0xFFu;
        hash *= 0x100000001B3ull;
    }
}

inline uint64_t stateHash(b2World* world, int32_t& bodies) {
    uint64_t hash = 0xCBF29CE484222325ull;
    bodies = 0;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        const b2Vec2& p = body->GetPosition();
        const b2Vec2& v = body->GetLinearVelocity();
        for (float value : {p.x, p.y, body->GetAngle(), v.x, v.y, body->GetAngularVelocity()}) {
            mixStateHash(hash, value);
        }
        ++bodies;
    }
    return hash;
}

} // namespace tools
