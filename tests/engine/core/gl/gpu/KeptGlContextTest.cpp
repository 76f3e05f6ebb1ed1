/*
 * Checks that a GL context handed from one test to the next looks newly made. The test changes a
 * wide range of state through the engine's gl table, swaps the fixture's context as the next
 * set-up would, and then queries each changed value. The order of the queries matters, because
 * some of them read what an earlier one has selected or checked.
 */
#include "tests/support/GlTestContext.h"

#include "engine/core/gl/GL.h"

#include <array>
#include <memory>

using engine::gl;

namespace {

class KeptGlContextTest : public GlTest {};

// Whatever a test leaves in the kept context, the next test that takes it over finds the state of a
// new context: nothing bound, nothing enabled, the defaults of the window's size, the window's
// buffers cleared and no error pending.
TEST_F(KeptGlContextTest, TheNextTestFindsTheStateOfANewContext) {
    GLuint framebuffer = 0;
    GLuint texture = 0;
    gl.genTextures(1, &texture);
    gl.activeTexture(GL_TEXTURE1);
    gl.bindTexture(GL_TEXTURE_2D, texture);
    gl.enable(GL_BLEND);
    gl.enable(GL_SCISSOR_TEST);
    gl.enable(GL_DEPTH_TEST);
    gl.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.depthFunc(GL_GREATER);
    gl.viewport(1, 2, 3, 4);
    gl.scissor(5, 6, 7, 8);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.pixelStorei(GL_PACK_ALIGNMENT, 8);
    // A clear obeys the scissor test, so it is switched off here to colour the whole window and
    // not just the 7 by 8 box. The clear also comes before the framebuffer is bound, so it reaches
    // the window's own buffer.
    gl.disable(GL_SCISSOR_TEST);
    gl.clearColor(1, 0.5f, 0, 1);
    gl.clear(GL_COLOR_BUFFER_BIT);
    gl.enable(GL_SCISSOR_TEST);
    gl.genFramebuffers(1, &framebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.enable(0x1234); // an error left pending

    // The next test's set-up.
    context.reset();
    // The old context is destroyed before the new one is made. Assigning without the reset would
    // construct the second while the first was still alive.
    context = std::make_unique<GlTestContext>();
    ASSERT_TRUE(context->isOpen()) << context->error();

    // Asked first, so that an error raised by the queries below can't be mistaken for the one left
    // pending.
    EXPECT_EQ(gl.getError(), static_cast<GLenum>(GL_NO_ERROR));
    // The value starts at −1, so a query that writes nothing isn't taken for an expected 0.
    auto integer = [](GLenum name) {
        GLint value = -1;
        gl.getIntegerv(name, &value);
        return value;
    };
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    // Texture bindings belong to a unit. The texture was bound on unit 1, so that unit has to be
    // selected to see whether it was let go.
    gl.activeTexture(GL_TEXTURE1);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    gl.activeTexture(GL_TEXTURE0);
    for (GLenum capability : {GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST})
        EXPECT_FALSE(gl.isEnabled(capability)) << capability;
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ZERO);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 4);
    EXPECT_EQ(integer(GL_PACK_ALIGNMENT), 4);
    std::array<GLint, 4> box{};
    gl.getIntegerv(GL_VIEWPORT, box.data());
    EXPECT_EQ(box, (std::array<GLint, 4>{0, 0, 64, 64}));
    gl.getIntegerv(GL_SCISSOR_BOX, box.data());
    EXPECT_EQ(box, (std::array<GLint, 4>{0, 0, 64, 64}));
    std::array<GLfloat, 4> clearColor{};
    gl.getFloatv(GL_COLOR_CLEAR_VALUE, clearColor.data());
    EXPECT_EQ(clearColor, (std::array<GLfloat, 4>{0, 0, 0, 0}));
    // Starts at 1 in each channel, so a read that fails doesn't pass as a cleared pixel.
    std::array<unsigned char, 4> pixel{1, 1, 1, 1};
    gl.readPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(pixel, (std::array<unsigned char, 4>{0, 0, 0, 0}));

    // GL ignores names that don't exist, so this works whether or not the hand-over has already
    // deleted them.
    gl.deleteFramebuffers(1, &framebuffer);
    gl.deleteTextures(1, &texture);
}

} // namespace
