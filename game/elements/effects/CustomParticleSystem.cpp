/*
 * Advances a pool of particles by one tick: births first, then ageing, motion and deaths. A
 * subclass supplies the birth and the motion through initCustomParticle and moveParticle, and
 * draws its random values and start point from the helpers here. The live particles fill the first
 * m_particleCount slots without gaps: a birth appends at the end, and a death is closed with the
 * last live particle.
 */
#include "game/elements/effects/CustomParticleSystem.h"

#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/particles/ParticleRandom.h"

#include <cmath>

namespace q {

float CustomParticleSystem::unitRandom() {
    return static_cast<float>(engine::ParticleRandom::next()) /
           static_cast<float>(engine::ParticleRandom::kMax);
}

float CustomParticleSystem::signedRandom() {
    return unitRandom() * 2.0f - 1.0f;
}

engine::Point CustomParticleSystem::emitterStart() {
    if (m_positionType == Free) {
        return convertToWorldSpace(engine::Point());
    }
    const float sx = getScaleX();
    const float sy = getScaleY();
    return engine::Point(sx != 0.0f ? m_position.x / sx : 0.0f, sy != 0.0f ? m_position.y / sy : 0.0f);
}

void CustomParticleSystem::update(float dt) {
    if (m_active && m_emissionRate != 0.0f) {
        const float rate = 1.0f / m_emissionRate;
        // A rate that is not finite and positive would never use up the counter.
        const bool canEmit = std::isfinite(rate) && rate > 0.0f;
        if (canEmit && m_particleCount < m_totalParticles) {
            // Time is added only while the pool has room, so a full pool saves up no births to
            // burst out later. At 50 births a second one costs 0.02 s: a counter of 0.05 gives two
            // births and keeps 0.01.
            m_emitCounter += dt;
            while (m_emitCounter > rate) {
                emitAttempted = true;
                initCustomParticle(m_particles[m_particleCount]);
                ++m_particleCount;
                m_emitCounter -= rate;
                if (m_particleCount >= m_totalParticles) {
                    break;
                }
            }
        }
        m_elapsed += dt;
        if (m_duration != kDurationInfinity && m_duration < m_elapsed) {
            stopSystem();
        }
    }
    // A hidden system still gives birth above, but its particles neither age nor move until it is
    // shown.
    if (!m_visible) {
        return;
    }
    uint32_t index = 0;
    while (index < m_particleCount) {
        engine::ParticleRecord& p = m_particles[index];
        p.timeToLive -= dt;
        if (p.timeToLive > 0.0f) {
            moveParticle(p, dt);
            ++index;
            continue;
        }
        const uint32_t deadAtlasIndex = p.atlasIndex;
        const uint32_t last = m_particleCount - 1;
        if (index != last) {
            // The index stays where it is after this move, so the particle brought in from the end
            // is aged in this same pass.
            m_particles[index] = m_particles[last];
        }
        if (m_batchNode) {
            m_batchNode->disableParticle(m_atlasIndex + deadAtlasIndex);
            // The vacated slot takes over the dead particle's atlas index. Births do not set that
            // index, so without this the next particle here would share a quad with the one just
            // moved.
            m_particles[last].atlasIndex = deadAtlasIndex;
        }
        --m_particleCount;
        if (m_particleCount == 0 && m_autoRemoveOnFinish) {
            unscheduleUpdate();
            if (m_parent) {
                m_parent->removeChildWithCleanup(this, true);
            }
            return;
        }
    }
    m_transformSystemDirty = false;
}

} // namespace q
