/*
 * Builds the offscreen target before the director gets its view, and takes both down in the
 * opposite order while the GL context is still open.
 */
#include "tests/support/SceneGlTest.h"

#include "engine/scene/textures/Image.h"

void SceneGlTest::SetUp() {
    GlTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it has to be checked
    // for here before GL is touched.
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(engine::glHasFramebuffers());
    engine::gl.genFramebuffers(1, &m_framebuffer);
    engine::gl.bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    engine::gl.genRenderbuffers(1, &m_colorBuffer);
    engine::gl.bindRenderbuffer(GL_RENDERBUFFER, m_colorBuffer);
    engine::gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, m_width, m_height);
    engine::gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
    ASSERT_EQ(engine::gl.checkFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    director()->setView(new RecordingView(&log, m_width, m_height));
    director()->setProjection(engine::Director::kProjection2D);
}

void SceneGlTest::TearDown() {
    // TearDown also runs after a failed SetUp, when there may be no open context to clean up in.
    if (context && context->isOpen()) {
        director()->end();
        // end() only asks for the shutdown; this further frame carries it out, and the view
        // deletes itself then.
        director()->mainLoop(nullptr);
        if (m_colorBuffer)
            engine::gl.deleteRenderbuffers(1, &m_colorBuffer);
        if (m_framebuffer) {
            engine::gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
            engine::gl.deleteFramebuffers(1, &m_framebuffer);
        }
    }
    GlTest::TearDown();
}

engine::Texture2D* SceneGlTest::textureFromPixels(const std::vector<unsigned char>& rgba, int wide, int high,
                                                  bool premultiplied) {
    auto* image = new engine::Image();
    // The image takes 8 bits per channel, so rgba should hold wide × high × 4 bytes: 2 × 2 texels
    // need 16. A failed expectation marks the test failed but still returns a texture.
    EXPECT_TRUE(
        image->initWithRawData(rgba.data(), static_cast<int>(rgba.size()), wide, high, 8, premultiplied));
    auto* texture = new engine::Texture2D();
    EXPECT_TRUE(texture->initWithImage(image));
    image->release();
    return texture;
}
