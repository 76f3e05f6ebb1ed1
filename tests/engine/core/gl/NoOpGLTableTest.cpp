/*
 * Checks the function table in use when no driver is loaded: every entry can be called, and its
 * answers let code written for a real context carry on. The fixture resets the global table before
 * and after each test, so a replaced entry does not leak out. Output buffers are filled with
 * marker values first, which shows both what a no-op writes and where it stops.
 */
#include "engine/core/gl/GL.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace engine;

namespace {

class NoOpGLTableTest : public ::testing::Test {
protected:
    void SetUp() override { resetGLFunctions(); }
    void TearDown() override { resetGLFunctions(); }
};

// A new entry added to the table without a no-op would be null here and crash a headless run.
TEST_F(NoOpGLTableTest, EveryEntryIsSet) {
    using Entry = void (*)();
    // The table is copied into an array of pointers below, which works only if its size is a whole
    // number of them.
    static_assert(sizeof(GLFunctions) % sizeof(Entry) == 0);
    Entry entries[sizeof(GLFunctions) / sizeof(Entry)];
    std::memcpy(entries, &gl, sizeof gl);
    for (size_t i = 0; i < std::size(entries); ++i)
        EXPECT_NE(entries[i], nullptr) << "entry " << i;
    EXPECT_FALSE(glHasFramebuffers());
}

TEST_F(NoOpGLTableTest, AnswersLikeAnIdleDriver) {
    EXPECT_EQ(gl.getError(), static_cast<GLenum>(GL_NO_ERROR));
    // Null is also what checkGLVersion takes as a missing context, so the no-op table does not
    // pass for a usable driver.
    EXPECT_EQ(gl.getString(GL_VERSION), nullptr);
    EXPECT_EQ(gl.isEnabled(GL_SCISSOR_TEST), GL_FALSE);
    EXPECT_EQ(gl.checkFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(gl.getUniformLocation(0, "u_color"), -1);
    EXPECT_EQ(gl.createProgram(), 0u);

    // Building a program succeeds with an empty log, so headless nodes get their shaders.
    GLint status = -1;
    // Starting from -1 shows that the query really wrote its answer.
    gl.getShaderiv(0, GL_COMPILE_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);
    gl.getProgramiv(0, GL_LINK_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);
    gl.getProgramiv(0, GL_INFO_LOG_LENGTH, &status);
    EXPECT_EQ(status, 0);
    // Filled with x, so the terminator has to come from the call; an untouched log would read past
    // its end as a string.
    char log[4] = {'x', 'x', 'x', 'x'};
    GLsizei length = -1;
    gl.getShaderInfoLog(0, sizeof log, &length, log);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(log[0], '\0');
}

// Getters write as many zeros as the name has values, and no more.
TEST_F(NoOpGLTableTest, GettersWriteZerosForEachValueOfTheName) {
    struct Case {
        GLenum name;
        size_t values;
    } cases[] = {{GL_MAX_TEXTURE_SIZE, 1},
                 {GL_SCISSOR_BOX, 4},
                 {GL_VIEWPORT, 4},
                 {GL_COLOR_CLEAR_VALUE, 4},
                 {GL_DEPTH_RANGE, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Six slots leave room beyond the longest answer of four. For GL_DEPTH_RANGE the result
        // must be 0, 0, 7, 7, 7, 7.
        std::vector<GLint> integers(6, 7);
        gl.getIntegerv(c.name, integers.data());
        std::vector<GLfloat> floats(6, 7.0f);
        gl.getFloatv(c.name, floats.data());
        for (size_t i = 0; i < integers.size(); ++i) {
            EXPECT_EQ(integers[i], i < c.values ? 0 : 7) << i;
            EXPECT_EQ(floats[i], i < c.values ? 0.0f : 7.0f) << i;
        }
    }

    GLuint names[4] = {9, 9, 9, 9};
    // Three names are asked for, so the fourth keeps its 9 until genFramebuffers is pointed at
    // that slot and turns it into 0.
    gl.genTextures(3, names);
    EXPECT_EQ(std::vector<GLuint>(names, names + 4), (std::vector<GLuint>{0, 0, 0, 9}));
    gl.genBuffers(2, names);
    gl.genFramebuffers(1, names + 3);
    EXPECT_EQ(names[3], 0u);

    // Two RGBA pixels: eight zero bytes, the ninth untouched.
    std::vector<unsigned char> pixels(9, 5);
    gl.readPixels(0, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(pixels, (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0, 0, 5}));
}

void GLAPIENTRY fakeClear(GLbitfield) {}

TEST_F(NoOpGLTableTest, ResetPutsBackTheNoOpsAndClearsTheFramebufferFlag) {
    // Taken right after SetUp's reset, so it holds the no-op that must come back.
    const GLFunctions noOps = gl;
    gl.clear = fakeClear;
    // The flag is set apart from the table entries, so the reset has to restore both.
    setGLHasFramebuffers(true);
    resetGLFunctions();
    EXPECT_EQ(gl.clear, noOps.clear);
    EXPECT_FALSE(glHasFramebuffers());
}

} // namespace
