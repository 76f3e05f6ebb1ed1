// The world's spawned particle effects and their live counts.
#include "game/world/core/World.h"
#include "services/particles/ParticleEffectRegistry.h"

#include <algorithm>

// An effect without a registry or a liveLimits entry is unlimited. Otherwise the count must be
// below the limit: with a limit of 3, two live effects allow another and three refuse it.
bool World::canSpawnEffect(const XmlNode* effect) const {
    ParticleEffectRegistry* registry = ParticleEffectRegistry::instance();
    if (!registry) {
        return true;
    }
    auto limit = registry->liveLimits.find(effect);
    if (limit == registry->liveLimits.end()) {
        return true;
    }
    return liveEffectCount(effect) < limit->second;
}

int32_t World::liveEffectCount(const XmlNode* element) const {
    auto live = m_liveEffectCounts.find(element);
    return live == m_liveEffectCounts.end() ? 0 : live->second;
}

void World::addSpawnedEffect(q::GameObject* effect, const XmlNode* element) {
    // Inserting at the lower bound keeps the entries sorted by object address, which the binary
    // searches below rely on.
    m_spawnedEffects.insert(spawnedEffectAt(effect), {effect, element});
    ++m_liveEffectCounts[element];
    addObject(effect, false, false);
}

World::SpawnedEffects::iterator World::spawnedEffectAt(const q::GameObject* effect) {
    return std::lower_bound(m_spawnedEffects.begin(), m_spawnedEffects.end(), effect,
                            [](const auto& entry, const q::GameObject* key) { return entry.first < key; });
}

bool World::isSpawnedEffect(const q::GameObject* effect) const {
    auto it = std::lower_bound(m_spawnedEffects.begin(), m_spawnedEffects.end(), effect,
                               [](const auto& entry, const q::GameObject* key) { return entry.first < key; });
    // The lower bound may be the next higher address, so the key itself must match.
    return it != m_spawnedEffects.end() && it->first == effect;
}

void World::forgetSpawnedEffect(const q::GameObject* effect) {
    auto it = spawnedEffectAt(effect);
    // An object that is not listed leaves the counts untouched, so a repeated call does nothing.
    if (it == m_spawnedEffects.end() || it->first != effect) {
        return;
    }
    // The element is read through the iterator before the erase invalidates it.
    auto live = m_liveEffectCounts.find(it->second);
    if (live != m_liveEffectCounts.end() && live->second > 0) {
        --live->second;
    }
    m_spawnedEffects.erase(it);
}
