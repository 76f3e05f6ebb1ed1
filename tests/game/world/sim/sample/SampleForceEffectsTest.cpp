// The magnets and fans of the story levels show their effects: read from a sample level with the
// sample data set's definitions and particle sheet, reset and played for a second, each magnet's
// picture and each blowing fan's air stream is a particle system with live particles in a batch
// of the render layer's. The sheet's frames are read without a GL context.
#include "tests/support/SpriteTestSupport.h"

#include "engine/core/files/FileUtils.h"
#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/elements/effects/ParticleEffect.h"
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/Magnet.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/GameRegistration.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/particles/ParticleEffectRegistry.h"

#include "tests/support/SampleDawnDefinitions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

const std::string sampleFolder = QUILLOW_SAMPLE_DATA;

// Hands out one particle batch per texture and blend pair and files the systems in it, as the
// game's render layer does; the batches are the scene the layer would draw.
class SceneBatchingRenderer : public NullWorldRenderer {
public:
    ~SceneBatchingRenderer() override {
        for (auto& [key, batch] : m_batches)
            batch->release();
    }
    engine::ParticleBatchNode* prepareParticleBatch(engine::Texture2D* texture, int32_t, int32_t,
                                                    uint32_t source, uint32_t destination) override {
        engine::ParticleBatchNode*& batch = m_batches[{texture, source, destination}];
        if (!batch) {
            batch = engine::ParticleBatchNode::create(texture, 500);
            batch->setBlendFunc(engine::BlendFunc{source, destination});
            batch->retain();
        }
        return batch;
    }
    void addParticleSystem(engine::ParticleSystem* system, int32_t, int32_t z) override {
        if (auto* batch = system->getBatchNode())
            batch->addChildWithZAndTag(system, z, 0);
    }
    void removeParticleSystem(engine::ParticleSystem* system) override {
        system->removeFromParentWithCleanup(true);
    }

    bool holds(const engine::Node* node) const {
        for (const auto& [key, batch] : m_batches)
            if (node && node->getParent() == batch)
                return true;
        return false;
    }

private:
    std::map<std::tuple<engine::Texture2D*, uint32_t, uint32_t>, engine::ParticleBatchNode*> m_batches;
};

class SampleForceEffectsTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        ASSERT_TRUE(loadSampleDawnDefinitions(sampleFolder));
        engine::SpriteFrameCache::instance()->addFramesFromFile("particles/particle-sheet.plist");
    }
    void TearDown() override {
        engine::SpriteFrameCache::destroyInstance();
        ParticleEffectRegistry::destroyInstance();
        unloadSampleDawnDefinitions();
        SceneGraphTest::TearDown();
    }
};

// What a picture of the effect needs: a system, filed in one of the layer's batches, shown, with
// particles alive.
void expectShown(const SceneBatchingRenderer& renderer, const q::ParticleEffect* effect, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_NE(effect, nullptr) << "no effect";
    const engine::ParticleSystemQuad* system = effect->particleSystem();
    ASSERT_NE(system, nullptr) << "no particle system";
    EXPECT_TRUE(renderer.holds(system)) << "not in a batch of the render layer";
    EXPECT_TRUE(system->isVisible());
    EXPECT_TRUE(effect->emitting);
    EXPECT_GT(system->getParticleCount(), 0u) << "no particle alive";
}

// Level 1 has a magnet and a fan near its start, in view from the first frame.
TEST_F(SampleForceEffectsTest, TheMagnetAndTheFanOfLevelOneShowTheirEffectsInPlay) {
    std::ifstream in(sampleFolder + "/levels/level1.dat", std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(file.empty()) << "level-make writes the level";
    SceneBatchingRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo());
    world.setStepClock(&clock);
    ByteBuffer bytes(file.data(), file.size());
    ASSERT_EQ(world.m_level->load(bytes, false), 0);
    world.reset(ResetNewAttempt);
    world.setState(PlayState::Playing);
    for (int32_t frame = 0; frame < 60; ++frame)
        world.update(1.0f / 60.0f);
    ASSERT_FALSE(world.m_magnets.all.empty());
    ASSERT_FALSE(world.m_blowVacuums.all.empty());
    for (q::GameObject* object : world.m_magnets.all) {
        auto* magnet = static_cast<q::Magnet*>(object);
        EXPECT_TRUE(magnet->enabled());
        expectShown(renderer, magnet->effect(), "magnet");
    }
    for (q::GameObject* object : world.m_blowVacuums.all) {
        auto* fan = static_cast<q::BlowVacuum*>(object);
        EXPECT_TRUE(fan->blowing());
        expectShown(renderer, fan->effect(), "fan");
    }
}

} // namespace
