// The world's spawned particle effects and their live counts.
#include "game/world/core/World.h"
#include "services/particles/ParticleEffectRegistry.h"

bool World::canSpawnEffect(const XmlNode* effect) const {
    ParticleEffectRegistry* registry = ParticleEffectRegistry::instance();
    if (!registry) {
        return true;
    }
    auto limit = registry->liveLimits.find(effect);
    if (limit == registry->liveLimits.end()) {
        return true;
    }
    auto live = m_liveEffectCounts.find(effect);
    return (live == m_liveEffectCounts.end() ? 0 : live->second) < limit->second;
}

void World::addSpawnedEffect(q::GameObject* effect, const XmlNode* element) {
    m_spawnedEffects[effect] = element;
    ++m_liveEffectCounts[element];
    addObject(effect, false, false);
}

void World::forgetSpawnedEffect(const q::GameObject* effect) {
    auto it = m_spawnedEffects.find(effect);
    if (it == m_spawnedEffects.end()) {
        return;
    }
    auto live = m_liveEffectCounts.find(it->second);
    if (live != m_liveEffectCounts.end() && --live->second <= 0) {
        m_liveEffectCounts.erase(live);
    }
    m_spawnedEffects.erase(it);
}
