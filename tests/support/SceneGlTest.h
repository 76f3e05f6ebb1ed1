#pragma once

#include "tests/support/GlTestContext.h"
#include "tests/support/GoldenImage.h"

#include "tests/support/SceneTestSupport.h"

#include "engine/scene/textures/Texture2D.h"

#include <vector>

// GL tests of drawn scenes: the director draws into an offscreen framebuffer of the view's size
// (240 × 160 unless a test asks for another) through a view without a window, with the
// two-dimensional projection; the director is shut down after each test while the context still
// exists.
class SceneGlTest : public GlTest {
protected:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 160;

    explicit SceneGlTest(int width = kWidth, int height = kHeight) : m_width(width), m_height(height) {}

    void SetUp() override;
    void TearDown() override;

    static engine::Director* director() { return engine::Director::instance(); }
    static void frame(float dt = 1.0f / 60.0f) { director()->mainLoop(&dt); }
    golden::Image picture() const { return golden::readFramebuffer(m_width, m_height); }
    // A texture, owned by the caller, of wide × high RGBA texels given row by row.
    static engine::Texture2D* textureFromPixels(const std::vector<unsigned char>& rgba, int wide, int high,
                                                bool premultiplied = false);

    Log log;

private:
    int m_width;
    int m_height;
    GLuint m_framebuffer = 0;
    GLuint m_colorBuffer = 0;
};
