/*
 * Loads the property list of each particle emitter named in the effects document, keeps it by the
 * hash of its path, and works out from the number loaded how many emitters of an effect may live
 * at once. The constructor does all the loading; system() afterwards only looks lists up. The
 * limit maps are keyed by the addresses of document elements, so they mean something only while
 * that document stays loaded. Spawning by name does not use the registry: it walks the same
 * document and leaves refusal and creation to the target.
 */
#include "services/particles/ParticleEffectRegistry.h"

#include "engine/core/base/EngineLog.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/files/FileUtils.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/user/DeviceProfile.h"

#include <cstring>
#include <memory>

namespace {

// Classes other than 0 and 1 get 1000 without a look at the attributes; 1000 is also the fallback
// handed to the attribute reads.
int32_t limitFor(const XmlNode* effect, int32_t performanceClass, const char* medium, const char* poor) {
    if (performanceClass == 1) {
        return xmlIntAttribute(effect, medium, 1000);
    }
    if (performanceClass == 0) {
        return xmlIntAttribute(effect, poor, 1000);
    }
    return 1000;
}

bool isNamed(const XmlNode* node, const char* name) {
    return node && std::strcmp(node->name(), name) == 0;
}

} // namespace

// Each byte is sign-extended first, so 0xE9 enters as 0xFFFFFFE9. The empty path gives 0 and "a"
// gives 0x9E377A1A. Only the hash is kept, so two paths with one hash would share a slot.
uint32_t particlePathHash(const std::string& path) {
    uint32_t h = 0;
    for (const char c : path) {
        const auto b = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        h ^= b + 0x9E3779B9u + (h << 6) + (h >> 2);
    }
    return h;
}

namespace {

std::unique_ptr<ParticleEffectRegistry>& registryInstance() {
    static std::unique_ptr<ParticleEffectRegistry> registry;
    return registry;
}

} // namespace

// The performance class is read once, when the registry is made; a later change has no effect
// until destroyInstance().
ParticleEffectRegistry* ParticleEffectRegistry::instance() {
    auto& registry = registryInstance();
    if (!registry) {
        registry = std::make_unique<ParticleEffectRegistry>(rootElement(&particleEffectsDocument),
                                                            DeviceProfile::instance().performanceClass);
    }
    return registry.get();
}

void ParticleEffectRegistry::destroyInstance() {
    registryInstance().reset();
}

ParticleEffectRegistry::ParticleEffectRegistry(XmlNode* root, int32_t performanceClass) {
    const std::string folder = xmlTextAttributeOr(root, "folder", "");
    engine::FileUtils* files = engine::FileUtils::instance();
    for (XmlNode* effect = firstChildElement(root); effect; effect = nextSiblingElement(effect)) {
        const int32_t live = limitFor(effect, performanceClass, "maxMedium", "maxPoor");
        const int32_t beforeLight =
            limitFor(effect, performanceClass, "maxMediumBeforeLight", "maxPoorBeforeLight");
        XmlNode* first = firstChildElement(effect);
        // This changes the shared document itself, so a later spawnParticleEffect no longer meets
        // the removed part either. The first child is fetched again because its name decides below
        // between variants and plain emitters.
        if (performanceClass == 0 && isNamed(first, "explosion")) {
            effect->remove_node(first);
            first = firstChildElement(effect);
        }
        int32_t loaded = 0;
        // The count restarts on each call, so with variants the limits below rest on the last
        // variant, while the lists of all variants stay loaded.
        auto loadEmitters = [&](const XmlNode* parent) {
            loaded = 0;
            for (const XmlNode* emitter = firstChildElement(parent); emitter;
                 emitter = nextSiblingElement(emitter)) {
                const char* filename = xmlTextAttributeOr(emitter, "filename", "");
                // These two names are neither loaded nor counted towards the limits, though a
                // spawn still hands their elements to the target.
                if (std::strcmp(filename, "custom-dust") == 0 ||
                    std::strcmp(filename, "custom-end-pipe") == 0) {
                    continue;
                }
                // This exact string is hashed, so system() must be given the same form, with no
                // leading slash when the folder is empty.
                const std::string path = folder.empty() ? filename : folder + "/" + filename;
                const std::string full = files->resolveDataName(path);
                engine::Dictionary* dictionary =
                    full.empty() ? nullptr : engine::Dictionary::createWithContentsOfFileNoAutorelease(full);
                if (!dictionary) {
                    // Left out: the effect counts only the emitters it can show.
                    engine::engineLog("Particle effect \"%s\": cannot load \"%s\".", effect->name(),
                                      path.c_str());
                    continue;
                }
                // A new slot starts as null. When the path was loaded before, the older list is
                // released, so the map holds one reference per slot, which the destructor gives
                // back.
                engine::Dictionary*& slot = systems[particlePathHash(path)];
                if (slot) {
                    slot->release();
                }
                slot = dictionary;
                ++loaded;
            }
        };
        if (!isNamed(first, "normal")) {
            loadEmitters(effect);
        } else {
            for (const XmlNode* variant = first; variant; variant = nextSiblingElement(variant)) {
                loadEmitters(variant);
            }
        }
        // With 3 emitters loaded and maxMedium 4, a medium device gets 12 and a high one 3 × 1000
        // = 3000. An effect with nothing loaded gets 0.
        liveLimits[effect] = loaded * live;
        liveLimitsBeforeLight[effect] = loaded * beforeLight;
    }
}

ParticleEffectRegistry::~ParticleEffectRegistry() {
    for (auto& [hash, dictionary] : systems) {
        dictionary->release();
    }
}

engine::Dictionary* ParticleEffectRegistry::system(const std::string& path) const {
    auto it = systems.find(particlePathHash(path));
    return it == systems.end() ? nullptr : it->second;
}

bool spawnParticleEffect(EffectSpawnTarget& target, const std::string& name, float x, float y) {
    const XmlNode* effect = firstChildElement(rootElement(&particleEffectsDocument), name.c_str());
    if (!effect || !target.canSpawnEffect(effect)) {
        return false;
    }
    // From the last emitter to the first.
    for (const XmlNode* child = lastChildElement(effect); child; child = previousSiblingElement(child)) {
        target.spawnEmitter(effect, child, x, y);
    }
    return true;
}

// This and the two functions below only put the folder in front; the name is not checked or
// changed.
std::string audioPath(const std::string& name) {
    return "audio/" + name;
}

std::string shaderPath(const std::string& name) {
    return "shaders/" + name;
}

std::string fontPath(const std::string& name) {
    return "fonts/" + name;
}
