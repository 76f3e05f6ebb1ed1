#include "tests/support/GlTestContext.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SceneTestSupport.h"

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
class LayoutDemoGlTest : public GlTest {
protected:
    static constexpr int kWidth = 568;
    static constexpr int kHeight = 320;

    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(glHasFramebuffers());
        gl.genFramebuffers(1, &m_framebuffer);
        gl.bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        gl.genRenderbuffers(1, &m_colorBuffer);
        gl.bindRenderbuffer(GL_RENDERBUFFER, m_colorBuffer);
        gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
        ASSERT_EQ(gl.checkFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        Director::instance()->setView(new RecordingView(&log, kWidth, kHeight));
        Director::instance()->setProjection(Director::kProjection2D);
        FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
        ParticleRandom::seed(7);
        LayoutReader::resolutionScale = 1.0f;
    }

    void TearDown() override {
        if (context && context->isOpen()) {
            Director::instance()->end();
            Director::instance()->mainLoop(nullptr);
            gl.deleteRenderbuffers(1, &m_colorBuffer);
            gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
            gl.deleteFramebuffers(1, &m_framebuffer);
        }
        clearLayoutFileCache();
        GlTest::TearDown();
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

    Log log;
    float m_time = 0.0f;
    GLuint m_framebuffer = 0;
    GLuint m_colorBuffer = 0;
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
    EXPECT_TRUE(
        golden::matchesGolden("layout_demo_intro", golden::readFramebuffer(kWidth, kHeight), 3, 0.01));
    playUntil(3.0f, particles);
    EXPECT_TRUE(golden::matchesGolden("layout_demo_loop", golden::readFramebuffer(kWidth, kHeight), 3, 0.01));
}

} // namespace
