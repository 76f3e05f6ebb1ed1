/*
 * Runs one self-drawing particle system and two batched ones through a set number of simulation
 * steps and compares the drawn window with a stored picture. The fixture builds the scene and
 * keeps its systems in a list, which simulate() steps directly, while frame() is used only for
 * drawing. The random generator is seeded before the scene is built, so that the particles can
 * come out the same on each run.
 */
#include "tests/support/SceneGlTest.h"

#include "engine/core/containers/Dictionary.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/particles/ParticleRandom.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "engine/scene/textures/DrawCallCount.h"
#include "engine/scene/textures/TextureAtlas.h"
#include "engine/scene/textures/TextureCache.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

const std::string kFolder = std::string(QUILLOW_FIXTURES) + "/particles/";

class ParticleGlTest : public SceneGlTest {
protected:
    void TearDown() override {
        SceneGlTest::TearDown();
        // The cache goes last, after the base teardown, so that textures loaded by one test are
        // not carried into the next.
        TextureCache::destroyInstance();
    }

    static ParticleSystemQuad* load(const char* name, ParticleBatchNode* batch, uint32_t count) {
        auto* system = new ParticleSystemQuad();
        system->autorelease();
        Dictionary* dictionary = Dictionary::createWithContentsOfFile(kFolder + name);
        EXPECT_TRUE(system->initWithDictionaryInBatch(dictionary, batch, Rect(), 1.0f, count));
        return system;
    }

    // A self-drawing gravity fountain on the left (the embedded dot texture), and two radius
    // emitters drawn through one batch node of the same texture on the right.
    Scene* particleScene() {
        Scene* scene = Scene::create();
        fountain = load("embedded-gzip.plist", nullptr, 60);
        fountain->setPosition(Point(60, 20));
        scene->addChild(fountain);

        // The fountain has to be loaded first, because the batch is created on its texture.
        batch = ParticleBatchNode::create(fountain->getTexture(), 8);
        scene->addChild(batch);
        ParticleSystemQuad* big = load("radius.plist", batch, 100);
        big->setStartRadius(40.0f);
        big->setPosition(Point(170, 90));
        // The higher z orders this system after the small one, although it is added first.
        batch->addChildWithZ(big, 1);
        ParticleSystemQuad* small = load("radius.plist", batch, 60);
        small->setStartRadius(15.0f);
        small->setStartColor(Color4F{0.2f, 0.6f, 1.0f, 1.0f});
        small->setPosition(Point(170, 90));
        batch->addChildWithZ(small, 0);
        systems = {fountain, big, small};
        return scene;
    }

    // The game's fixed step: save, simulate, then build the quads once.
    void simulate(int steps) {
        // All systems finish a step before the next one starts; 45 steps of 1/30 s make 1.5
        // seconds.
        for (int i = 0; i < steps; ++i)
            for (ParticleSystem* system : systems) {
                system->savePreviousState();
                system->update(1.0f / 30.0f);
            }
        for (ParticleSystem* system : systems)
            system->updateQuads(1.0f, 0.0f);
    }

    ParticleSystemQuad* fountain = nullptr;
    ParticleBatchNode* batch = nullptr;
    std::vector<ParticleSystem*> systems;
};

TEST_F(ParticleGlTest, FixedStepsMatchTheGoldenPictureInTwoDrawCalls) {
    ParticleRandom::seed(7);
    director()->runWithScene(particleScene());
    // Frames of no time: the scheduled updates add nothing to the fixed steps below.
    frame(0.0f);
    simulate(45);
    frame(0.0f);
    // One call for the fountain and one for the batch, however many systems the batch holds.
    EXPECT_EQ(drawCallCount, 2u);
    // 100 + 60: the atlas counts the full capacity of both batched systems, and the fountain's 60
    // stay outside it.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 160u);
    EXPECT_GT(fountain->getParticleCount(), 20u);
    EXPECT_TRUE(golden::matchesGolden("particles_after_45_steps", picture()));
}

} // namespace
