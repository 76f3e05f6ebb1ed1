#include "tests/support/SceneGlTest.h"

#include "engine/core/containers/Array.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/particles/ParticleRandom.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "ui/reader/LayoutFileCache.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutReader.h"

using namespace engine;
using namespace engine::ui;

namespace {

// The sample data's demo screen drawn at half the game's window size (568 x 320 points, resolution
// scale 1) into an offscreen framebuffer, with the particles' random numbers seeded.
class LayoutDemoGlTest : public SceneGlTest {
protected:
    static constexpr int kWidth = 568;
    static constexpr int kHeight = 320;

    LayoutDemoGlTest() : SceneGlTest(kWidth, kHeight) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
        ParticleRandom::seed(7);
        LayoutReader::resolutionScale = 1.0f;
    }

    void TearDown() override {
        clearLayoutFileCache();
        SceneGlTest::TearDown();
    }

    // Frames of 1/60 s up to the time, the particle quads built after each, then one more drawing.
    void playUntil(float seconds, ParticleSystemQuad* particles) {
        for (; m_time + 0.5f / 60.0f < seconds; m_time += 1.0f / 60.0f) {
            float dt = 1.0f / 60.0f;
            Director::instance()->mainLoop(&dt);
            particles->updateQuads(1.0f, 0.0f);
        }
        float none = 0.0f;
        Director::instance()->mainLoop(&none);
    }

    float m_time = 0.0f;
};

TEST_F(LayoutDemoGlTest, DemoScreenDuringItsIntroAndItsLoop) {
    auto* reader = new LayoutReader(LayoutLoaderRegistry::shared());
    Node* demo = reader->readFile("demo", nullptr, Size(kWidth, kHeight));
    reader->release();
    ASSERT_NE(demo, nullptr);
    auto* particles = dynamic_cast<ParticleSystemQuad*>(demo->getChildren()->lastObject());
    ASSERT_NE(particles, nullptr);
    Scene* scene = Scene::create();
    scene->addChild(demo);
    Director::instance()->runWithScene(scene);

    playUntil(0.75f, particles);
    EXPECT_TRUE(golden::matchesGolden("layout_demo_intro", picture(), 3, 0.01));
    playUntil(3.0f, particles);
    EXPECT_TRUE(golden::matchesGolden("layout_demo_loop", picture(), 3, 0.01));
}

} // namespace
