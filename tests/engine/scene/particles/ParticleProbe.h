#pragma once

#include "tests/support/SpriteTestSupport.h"

#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/particles/ParticleRandom.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "engine/scene/textures/TextureCache.h"

#include <string>
#include <utility>
#include <vector>

// A quad particle system whose records the tests can read.
class ParticleProbe : public engine::ParticleSystemQuad {
public:
    // Self-drawing, or in the batch node's block when one is given; autoreleased.
    static ParticleProbe* create(uint32_t count, engine::ParticleBatchNode* batch = nullptr) {
        auto* system = new ParticleProbe();
        EXPECT_TRUE(system->initWithTotalParticlesInBatch(count, batch, engine::Rect()));
        system->autorelease();
        return system;
    }

    const engine::ParticleRecord& particle(uint32_t index) const { return m_particles[index]; }
    using ParticleSystem::updateQuadWithParticle;
};

// A dictionary of the given keys and texts, as the property-list reader makes them; autoreleased.
inline engine::Dictionary* dictionaryOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    engine::Dictionary* dictionary = engine::Dictionary::create();
    for (const auto& [key, text] : entries)
        dictionary->setObject(engine::String::create(text), key);
    return dictionary;
}

// Particle tests without GL: a fixed seed for every test, and the texture cache emptied after it.
class ParticleTest : public FakeTextureTest {
protected:
    void SetUp() override {
        FakeTextureTest::SetUp();
        engine::ParticleRandom::seed(20260101);
    }
    void TearDown() override {
        engine::TextureCache::destroyInstance();
        FakeTextureTest::TearDown();
    }
};
