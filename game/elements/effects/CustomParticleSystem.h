#pragma once

#include "engine/scene/particles/ParticleSystemQuad.h"

namespace q {

// A quad particle system that initialises and moves its particles by its own rules: it keeps the
// engine's particle pool, emission counter, batch drawing and interpolation, and replaces the
// birth and the motion of a particle. Random values come from the particle systems' own 15-bit
// generator, never from the world's.
class CustomParticleSystem : public engine::ParticleSystemQuad {
public:
    // Emission while active (one particle per 1 / rate seconds until the pool is full), then, while
    // visible, ageing: a live particle moves, a dead one gives its place to the last.
    void update(float dt) override;

    const engine::ParticleRecord& particle(uint32_t index) const { return m_particles[index]; }

protected:
    virtual void initCustomParticle(engine::ParticleRecord& particle) = 0;
    virtual void moveParticle(engine::ParticleRecord& particle, float dt) = 0;

    // Where the emitter is for a new particle: its origin in the world (free) or its position
    // divided by its scale (relative).
    engine::Point emitterStart();
    // 0..1 and -1..1.
    static float unitRandom();
    static float signedRandom();
};

} // namespace q
