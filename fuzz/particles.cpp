// The particle-list reader on arbitrary text: the property-list parser, the particle settings of
// both emitter modes, and embedded "textureImageData" (base64, then gzip or zlib, then an image).
// The loaded system then runs a few steps and builds its quads, which must stay bounded in time
// whatever the settings (a life of 0, a negative or infinite rate). GL is the no-op table.
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/files/DictMaker.h"
#include "engine/core/files/SAXParser.h"
#include "engine/scene/particles/ParticleRandom.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/TextureCache.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Image::setMaxSide(1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::DictMaker maker(engine::SAXResult::Dictionary);
    engine::SAXParser parser;
    if (parser.init("UTF-8")) {
        parser.setDelegator(&maker);
        parser.parseData(reinterpret_cast<const char*>(data), size);
    }
    if (engine::Dictionary* dictionary = maker.takeRootDictionary()) {
        engine::ParticleRandom::seed(1);
        auto* system = new engine::ParticleSystemQuad();
        if (system->initWithDictionaryInBatch(dictionary, nullptr, engine::Rect(), 1.0f, 64)) {
            system->setTotalParticles(64);
            for (int step = 0; step < 8; ++step) {
                system->savePreviousState();
                system->update(0.25f);
                system->updateQuads(0.5f, 0.5f);
            }
            if (system->getParticleCount() > system->getTotalParticles())
                __builtin_trap();
        }
        system->release();
        dictionary->release();
    }
    engine::TextureCache::destroyInstance();
    engine::PoolManager::instance()->pop();
    return 0;
}
