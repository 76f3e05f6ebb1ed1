/*
 * Checks that the state cache passes a request on to GL only when it changes what the cache
 * remembers. A GlCallLog records the calls that reach GL as text, and the tests compare that list
 * after each request. The same cache lives on through a test, so the order of the requests
 * matters: every expected list follows from the state the earlier ones left. Deleting a bound
 * object or invalidating makes the cache forget, and the next request must then reach GL even if
 * it repeats the last one.
 */
#include "tests/support/GlCallLog.h"
#include "tests/support/GlTestContext.h"

#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/math/MatrixStack.h"

using namespace engine;
using Calls = std::vector<std::string>;

namespace {

class GLStateCacheTest : public GlTest {};

TEST_F(GLStateCacheTest, BlendFunctionOneZeroDisablesBlendingOnce) {
    GlCallLog log;
    // The steps run in order on one cache. A row with an empty list repeats the row before it, and
    // the one from (1,0) to (770,771) needs both the enable and the new factors.
    struct Step {
        GLenum source, destination;
        Calls calls;
    } steps[] = {
        {GL_ONE, GL_ZERO, {"disable(3042)"}},
        {GL_ONE, GL_ZERO, {}},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, {"enable(3042)", "blendFunc(770,771)"}},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, {}},
        {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, {"enable(3042)", "blendFunc(1,771)"}}, // one factor differs
        {GL_ONE, GL_ZERO, {"disable(3042)"}},
    };
    for (const Step& step : steps) {
        // Clears the recorded calls but not the cache, so each step is judged against the state
        // left by the one before.
        log.clear();
        glStateBlendFunc(step.source, step.destination);
        EXPECT_EQ(log.calls, step.calls) << step.source << "," << step.destination;
    }

    // The last step left blending off, so this request has to reach GL. Asking GL itself then
    // shows that the calls had their effect, which the log alone can't.
    glStateBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0;
    GLint destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(GLStateCacheTest, TextureBindsReachGLOnlyWhenTheCacheCannotKnow) {
    GLuint textures[2];
    glGenTextures(2, textures);
    GlCallLog log;
    // GL chooses the texture names, so the expected text is built from the name it returned.
    const Calls bindFirst = {"activeTexture(33984)", "bindTexture(3553," + std::to_string(textures[0]) + ")"};

    glStateBindTexture2D(textures[0]);
    EXPECT_EQ(log.calls, bindFirst);
    log.clear();
    glStateBindTexture2D(textures[0]);
    EXPECT_TRUE(log.calls.empty());

    // GL still has the texture bound, but the cache no longer knows it, so both calls are made
    // again.
    glStateInvalidate();
    glStateBindTexture2D(textures[0]);
    EXPECT_EQ(log.calls, bindFirst);

    // Deleting another texture keeps the cache; deleting the bound one clears it.
    log.clear();
    glStateDeleteTexture(textures[1]);
    glStateBindTexture2D(textures[0]);
    EXPECT_EQ(log.calls, Calls{"deleteTextures(1)"});

    log.clear();
    // If the cache kept the deleted name and GL handed it out again, the bind below would be
    // skipped. GL resets the binding to 0 when a bound texture is deleted, so draws would then
    // sample no texture.
    glStateDeleteTexture(textures[0]);
    GLuint reused = 0;
    glGenTextures(1, &reused); // GL may hand out the same name again
    glStateBindTexture2D(reused);
    EXPECT_EQ(log.count("bindTexture"), 1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), reused);
    glDeleteTextures(1, &reused);
}

TEST_F(GLStateCacheTest, ProgramUseIsSkippedWhileCurrent) {
    GLuint first = glCreateProgram();
    GLuint second = glCreateProgram();
    GlCallLog log;
    glStateUseProgram(first);
    glStateUseProgram(first);
    glStateUseProgram(second);
    glStateUseProgram(second);
    EXPECT_EQ(log.calls, (Calls{"useProgram(" + std::to_string(first) + ")",
                                "useProgram(" + std::to_string(second) + ")"}));

    // Deleting another program keeps the cache; deleting the current one clears it.
    log.clear();
    glStateDeleteProgram(first);
    glStateUseProgram(second);
    EXPECT_EQ(log.count("useProgram"), 0);
    // GL only flags a program for deletion while it is current, so its name can still be used
    // below. Switching to program 0 at the end lets GL free it.
    glStateDeleteProgram(second);
    glStateUseProgram(second);
    EXPECT_EQ(log.count("useProgram"), 1);
    glStateUseProgram(0);
}

TEST_F(GLStateCacheTest, VertexAttributesChangeOnlyWhereTheWantedStateDiffers) {
    GlCallLog log;
    // The flags name the whole set wanted, not a change to it. Going from attributes 0, 1 and 2 to
    // position and texture coordinates therefore costs one call, which disables 1.
    struct Step {
        uint32_t flags;
        Calls calls;
    } steps[] = {
        {VertexAttribFlagPosition, {"enableVertexAttribArray(0)"}},
        {VertexAttribFlagPosColorTex, {"enableVertexAttribArray(1)", "enableVertexAttribArray(2)"}},
        {VertexAttribFlagPosColorTex, {}},
        {VertexAttribFlagPosition | VertexAttribFlagTexCoords, {"disableVertexAttribArray(1)"}},
        {VertexAttribFlagNone, {"disableVertexAttribArray(0)", "disableVertexAttribArray(2)"}},
    };
    for (const Step& step : steps) {
        log.clear();
        glStateEnableVertexAttribs(step.flags);
        EXPECT_EQ(log.calls, step.calls) << "flags " << step.flags;
    }
}

TEST_F(GLStateCacheTest, InvalidateForgetsEverythingAndFreesTheMatrixStacks) {
    GLuint program = glCreateProgram();
    glStateUseProgram(program);
    glStateBlendFunc(GL_ONE, GL_ZERO);
    glStateEnableVertexAttribs(VertexAttribFlagPosition);
    translateMatrix(1.0f, 2.0f, 3.0f); // no-op before set-up
    pushMatrix();
    translateMatrix(1.0f, 2.0f, 3.0f);

    glStateInvalidate();
    // The log starts after the invalidate. Each request below repeats what was set before it, so a
    // missing call would mean that the cache still remembered that state.
    GlCallLog log;
    glStateUseProgram(program);
    glStateBlendFunc(GL_ONE, GL_ZERO);
    glStateEnableVertexAttribs(VertexAttribFlagPosition);
    EXPECT_EQ(log.calls, (Calls{"useProgram(" + std::to_string(program) + ")", "disable(3042)",
                                "enableVertexAttribArray(0)"}));
    // The translation by 1, 2, 3 must not survive. Element 12 holds the x offset of a column-major
    // matrix and has to read 0 again.
    Matrix4 m;
    getMatrix(MatrixModeModelView, &m);
    EXPECT_EQ(m.m[12], 0.0f);
    glStateUseProgram(0);
    glDeleteProgram(program);
}

} // namespace
