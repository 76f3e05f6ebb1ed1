// The particle effects in the tick, at a restart and on screen.
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "game/elements/effects/ParticleEffect.h"
#include "game/world/core/World.h"

#include <algorithm>

namespace {

bool finished(const q::ParticleEffect& effect) {
    const engine::ParticleSystemQuad* system = effect.particleSystem();
    return !system || (!system->isActive() && system->getParticleCount() == 0);
}

} // namespace

void World::stepParticleEffects() {
    // Placed effects step while active; spawned ones (in no activation tree) always, and leave once
    // their system has nothing left to show. The lists keep insertion order.
    m_finishedEffects.clear();
    m_listedEffects.clear();
    for (q::GameObject* object : m_activeParticleEffects) {
        m_listedEffects.add(object);
    }
    for (q::GameObject* object : m_particleEffects) {
        auto* effect = q::objectAs<q::ParticleEffect>(object);
        if (!effect) {
            continue;
        }
        if (isSpawnedEffect(object)) {
            effect->step();
            if (finished(*effect)) {
                m_finishedEffects.push_back(object);
            }
        } else if (m_listedEffects.contains(object)) {
            effect->step();
        }
    }
    for (q::GameObject* object : m_finishedEffects) {
        removeObject(object, true);
    }
    m_finishedEffects.clear();
}

void World::warmUpParticleEffects() {
    for (q::GameObject* object : m_particleEffects) {
        auto* effect = dynamic_cast<q::ParticleEffect*>(object);
        if (!effect || !effect->tickInReset) {
            continue;
        }
        // Run after the activation (which restarts an effect's emission), so that what the
        // activation switched on starts in full flow.
        for (int i = 0; i < 100; ++i) {
            effect->step();
        }
    }
}

void World::syncParticleEffects(float currentWeight, float previousWeight) {
    for (q::GameObject* object : m_particleEffects) {
        if (auto* effect = dynamic_cast<q::ParticleEffect*>(object)) {
            effect->syncDisplay(currentWeight, previousWeight);
        }
    }
}
