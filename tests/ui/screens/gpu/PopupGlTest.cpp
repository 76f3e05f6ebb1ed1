#include "tests/support/GlTestContext.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/SceneTestSupport.h"

#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "ui/reader/LayoutFileCache.h"
#include "ui/reader/LayoutReader.h"
#include "ui/screens/PopupLayer.h"

using namespace engine;
using namespace engine::ui;

namespace {

// The sample data's message popup over a grey screen, drawn at the game's window size of
// 1136 × 640 points into an offscreen framebuffer.
class PopupGlTest : public GlTest {
protected:
    static constexpr int kWidth = 1136;
    static constexpr int kHeight = 640;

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

    Log log;
    GLuint m_framebuffer = 0;
    GLuint m_colorBuffer = 0;
};

class Creator : public Object {
public:
    void onPopup(Object*, uint32_t) {}
};

TEST_F(PopupGlTest, OpenPopupWithTwoButtonsOverTheDimmedScreen) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B{90, 90, 90, 255}));
    Creator creator;
    PopupLayer* popup =
        PopupLayer::create("Leave the level?", "Your progress in this level will be lost.", &creator,
                           static_cast<LayoutControlSelector>(&Creator::onPopup), true);
    ASSERT_NE(popup, nullptr);
    popup->addButton("Leave", 0);
    popup->addButton("Stay", 2);
    popup->linkButtons(2);
    scene->addChild(popup);
    Director::instance()->runWithScene(scene);
    for (int i = 0; i < 20; ++i) {
        float dt = 1.0f / 60.0f;
        Director::instance()->mainLoop(&dt);
    }
    ASSERT_EQ(popup->menuAnimationDirection(), MenuAnimator::kIdle);
    EXPECT_TRUE(golden::matchesGolden("popup_open", golden::readFramebuffer(kWidth, kHeight), 3, 0.01));
}

} // namespace
