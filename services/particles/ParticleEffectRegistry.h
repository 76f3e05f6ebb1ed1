#pragma once

#include "services/util/XmlAttributes.h"

#include <cstdint>
#include <map>
#include <string>

namespace engine {
class Dictionary;
}

// The particle effects of the game world, from "particle_effects.xml": every child of the root is
// an effect whose children are its emitters (or, when the first child is "normal", variants whose
// children are). The registry loads each emitter's property list once and works out how many
// emitters of each effect may live at the same time on this device. One per process.
class ParticleEffectRegistry {
public:
    // The registry of the game's particle_effects.xml, for the device's performance class; made on
    // first use.
    static ParticleEffectRegistry* instance();
    // Forgets the registry, so that the next instance() reads the document again (tests).
    static void destroyInstance();

    // Builds from the document's root with the performance class (0 poor, 1 medium, other: high).
    // On a poor device the "explosion" part of an effect (its first child of that name) is taken out
    // of the document.
    ParticleEffectRegistry(XmlNode* root, int32_t performanceClass);
    ~ParticleEffectRegistry();
    ParticleEffectRegistry(const ParticleEffectRegistry&) = delete;
    ParticleEffectRegistry& operator=(const ParticleEffectRegistry&) = delete;

    // The property list of the path (folder + "/" + filename), null when none was loaded.
    engine::Dictionary* system(const std::string& path) const;

    // The loaded property lists by the hash of their path.
    std::map<uint32_t, engine::Dictionary*> systems;
    // Per effect element: its emitters × its live limit, and × its limit before the light.
    std::map<const XmlNode*, int32_t> liveLimits;
    std::map<const XmlNode*, int32_t> liveLimitsBeforeLight;
};

// The hash under which a property list is kept.
uint32_t particlePathHash(const std::string& path);

// Where a spawn by name puts its effect: the game's world, handed by the caller.
class EffectSpawnTarget {
public:
    // Whether one more of the effect may run now.
    virtual bool canSpawnEffect(const XmlNode* effect) = 0;
    // Makes, starts and registers the effect object of one emitter element.
    virtual void spawnEmitter(const XmlNode* effect, const XmlNode* emitter, float x, float y) = 0;

protected:
    ~EffectSpawnTarget() = default;
};

// Spawns the emitters of the named effect (the first child of the root with that name) at the
// position into the target, from the last emitter to the first; false when there is no such effect
// or the target refuses it.
bool spawnParticleEffect(EffectSpawnTarget& target, const std::string& name, float x, float y);

// Resource folders.
std::string audioPath(const std::string& name);
std::string shaderPath(const std::string& name);
std::string fontPath(const std::string& name);
