/*
 * Runs GLProgram against a real context, from compiling and linking to uploading uniforms, and
 * checks which calls reach the driver. build takes a program through the required order of
 * sources, attribute binding, link and uniform lookup. GlCallLog records the calls made while it
 * exists, so tests create or clear it just before the part they count, and glGetUniformfv reads
 * back what the driver holds. The main rule under test is that a uniform is sent only when its
 * bytes have changed.
 */
#include "tests/support/GlCallLog.h"
#include "tests/support/GlTestContext.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/math/MatrixStack.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace engine;

namespace {

// The CC_ matrices are used without being declared, so initWithSources has to supply the
// declarations. All three feed gl_Position, since a linker may drop an unused uniform and its
// location would then be -1.
const char* const kVertexAllMatrices = R"(
attribute vec4 a_position;
void main() {
    gl_Position = CC_PMatrix * CC_MVMatrix * a_position + CC_MVPMatrix * a_position;
}
)";

// Adds the four vectors into a varying that kFragmentValue outputs, which keeps each of them in
// use after linking.
const char* const kVertexTimeAndRandom = R"(
attribute vec4 a_position;
varying vec4 v_value;
void main() {
    gl_Position = a_position;
    v_value = CC_Time + CC_SinTime + CC_CosTime + CC_Random01;
}
)";

const char* const kFragmentValue = R"(
varying vec4 v_value;
void main() {
    gl_FragColor = v_value;
}
)";

// Both uniforms affect the colour, so they survive linking and have locations the cache tests can
// set.
const char* const kFragmentWhite = R"(
uniform float u_scale;
uniform vec4 u_tint;
void main() {
    gl_FragColor = vec4(u_scale) * u_tint;
}
)";

const char* const kFragmentUTexture = R"(
uniform sampler2D u_texture;
void main() {
    gl_FragColor = texture2D(u_texture, vec2(0.5));
}
)";

const char* const kFragmentCCTexture = R"(
uniform sampler2D CC_Texture0;
void main() {
    gl_FragColor = texture2D(CC_Texture0, vec2(0.5));
}
)";

class GLProgramTest : public GlTest {
protected:
    // Programs are released before the base fixture shuts down, while the context it set up can
    // still delete them.
    void TearDown() override {
        for (GLProgram* program : programs)
            program->release();
        GlTest::TearDown();
    }

    // A linked program with its uniforms looked up; released after the test.
    GLProgram* build(const char* vertexSource, const char* fragmentSource) {
        // Stored at once, so the reference made by new is released even if a later step fails.
        auto* program = new GLProgram();
        programs.push_back(program);
        // EXPECT is used because ASSERT returns without a value and cannot be used in a function
        // that returns a pointer.
        EXPECT_TRUE(program->initWithSources(vertexSource, fragmentSource));
        // An attribute binding takes effect only at the next link, so it comes before link.
        // Uniform locations exist only after linking, so updateUniforms comes last.
        program->bindAttribute(AttributeNamePosition, VertexAttribPosition);
        EXPECT_TRUE(program->link());
        program->updateUniforms();
        return program;
    }

    void draw() {
        // Four corners in clip space, two floats each, drawn as a strip that covers the viewport.
        // The pointer is handed over as client memory, so no array buffer may be bound, and the
        // data must still exist when drawArrays reads it.
        static const GLfloat vertices[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glStateEnableVertexAttribs(VertexAttribFlagPosition);
        gl.vertexAttribPointer(VertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        gl.drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    // Holds one reference to each program, given up in TearDown.
    std::vector<GLProgram*> programs;
};

TEST_F(GLProgramTest, TwoDrawsWithTheSameMatricesUploadEachMatrixOnce) {
    GLProgram* program = build(kVertexAllMatrices, kFragmentWhite);
    int p = program->uniformLocation(GLProgram::UniformPMatrix);
    int mv = program->uniformLocation(GLProgram::UniformMVMatrix);
    int mvp = program->uniformLocation(GLProgram::UniformMVPMatrix);
    ASSERT_NE(p, -1);
    ASSERT_NE(mv, -1);
    ASSERT_NE(mvp, -1);

    GlCallLog log;
    // Both rounds apply the uniforms, yet only the first may send them: three uploads in all, not
    // six.
    for (int i = 0; i < 2; ++i) {
        program->use();
        program->applyBuiltinUniforms();
        draw();
    }
    EXPECT_EQ(log.count("drawArrays"), 2);
    EXPECT_EQ(log.count("uniformMatrix4fv"), 3);
    // Matches the whole recorded call, location and count included, so the matrices are told apart
    // although they share one GL function.
    auto sent = [&](int location) {
        return std::count(log.calls.begin(), log.calls.end(),
                          "uniformMatrix4fv(" + std::to_string(location) + ",1)");
    };
    EXPECT_EQ(sent(p), 1);
    EXPECT_EQ(sent(mv), 1);
    EXPECT_EQ(sent(mvp), 1);

    // Moving the model-view sends it and the combined matrix, not the projection.
    log.clear();
    // Acts on the model-view stack, which is the current one here. The projection is unchanged and
    // must not be sent again.
    translateMatrix(1.0f, 0.0f, 0.0f);
    program->applyBuiltinUniforms();
    EXPECT_EQ(sent(p), 0);
    EXPECT_EQ(sent(mv), 1);
    EXPECT_EQ(sent(mvp), 1);

    // The uploaded combined matrix is projection × model-view.
    selectMatrixStack(MatrixModeProjection);
    Matrix4 ortho;
    matrixOrthographic(&ortho, 0, 10, 0, 10, -1, 1);
    // The expected product below uses ortho alone, so the projection stack must hold the identity
    // before this multiplication.
    multiplyMatrix(&ortho);
    program->applyBuiltinUniforms();
    Matrix4 expected;
    Matrix4 modelView;
    getMatrix(MatrixModeModelView, &modelView);
    matrixMultiply(&expected, &ortho, &modelView);
    GLfloat uploaded[16];
    // Reads the matrix back from the driver, which checks the uploaded values and not only that a
    // call was made.
    glGetUniformfv(program->getProgram(), mvp, uploaded);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(uploaded[i], expected.m[i]) << i;
}

TEST_F(GLProgramTest, UniformCacheSendsOnlyChangedBytes) {
    GLProgram* program = build(kVertexAllMatrices, kFragmentWhite);
    // A uniform call acts on the current program, so this has to come before the setters.
    program->use();
    int scale = program->getUniformLocation("u_scale");
    ASSERT_NE(scale, -1);
    // NaN never equals itself, so a comparison by value would send it again each time; comparing
    // bytes recognises it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The steps build on each other: each value is compared with the one the step before left in
    // the cache, so their order matters.
    struct Step {
        float value;
        bool sent;
    } steps[] = {
        {1.0f, true},   {1.0f, false}, {2.0f, true},
        {0.0f, true},   {-0.0f, true},               // compared byte-wise: −0 differs from 0
        {-0.0f, false}, {nan, true},   {nan, false}, // the same NaN bytes
    };
    GlCallLog log;
    for (const Step& step : steps) {
        log.clear();
        program->setUniformFloat(scale, step.value);
        EXPECT_EQ(log.count("uniform1f"), step.sent ? 1 : 0) << step.value;
    }

    int tint = program->getUniformLocation("u_tint");
    log.clear();
    program->setUniformVec4(tint, 1, 2, 3, 4);
    program->setUniformVec4(tint, 1, 2, 3, 4);
    const float same[4] = {1, 2, 3, 4};
    program->setUniformVec4Array(tint, same, 1); // the same bytes through the array form
    program->setUniformVec4(tint, 1, 2, 3, 5);
    // Only the first and the last call are sent. The two between them carry the same 16 bytes as
    // the first, while the last changes one component from 4 to 5.
    EXPECT_EQ(log.count("uniform4fv"), 2);
}

TEST_F(GLProgramTest, UniformAtLocationMinusOneIsNeitherSentNorCached) {
    GLProgram* program = build(kVertexAllMatrices, kFragmentWhite);
    program->use();
    // This is what a name unknown to the program gives, so the setters must accept -1 quietly.
    EXPECT_EQ(program->getUniformLocation("u_absent"), -1);
    GlCallLog log;
    const float values[8] = {};
    program->setUniformInt(-1, 3);
    program->setUniformFloat(-1, 1.0f);
    program->setUniformVec4(-1, 1, 2, 3, 4);
    program->setUniformVec4Array(-1, values, 2);
    program->setUniformMatrix4(-1, values);
    EXPECT_TRUE(log.calls.empty());
    // A location not cached yet would report a change.
    float one = 1.0f;
    EXPECT_FALSE(program->updateUniformCache(-1, &one, sizeof one));
    // The return value means the bytes are new and should be sent. An unseen location counts as
    // changed, whereas -1 must not, or callers would go on to upload.
    EXPECT_TRUE(program->updateUniformCache(12345, &one, sizeof one));
}

TEST_F(GLProgramTest, SamplerIsSetToUnitZeroWhateverItsName) {
    struct Case {
        const char* fragment;
        const char* samplerName;
    } cases[] = {{kFragmentCCTexture, "CC_Texture0"}, {kFragmentUTexture, "u_texture"}};
    for (const Case& c : cases) {
        // Set up by hand and not through build, which would call updateUniforms before the log
        // exists.
        auto* program = new GLProgram();
        programs.push_back(program);
        ASSERT_TRUE(program->initWithSources(kVertexAllMatrices, c.fragment));
        ASSERT_TRUE(program->link());
        GlCallLog log;
        program->updateUniforms();
        int sampler = glGetUniformLocation(program->getProgram(), c.samplerName);
        ASSERT_NE(sampler, -1) << c.samplerName;
        EXPECT_EQ(program->uniformLocation(GLProgram::UniformSampler), sampler);
        // The full list is compared: the program has to be made current first, as uniform1i acts
        // on the current one, and nothing else that the log records may happen.
        EXPECT_EQ(log.calls,
                  (std::vector<std::string>{"useProgram(" + std::to_string(program->getProgram()) + ")",
                                            "uniform1i(" + std::to_string(sampler) + ",0)"}))
            << c.samplerName;
    }
}

// The time hook captures nothing, so the test sets its clock and counts its reads through globals.
float g_time = 0.0f;
int g_timeReads = 0;

TEST_F(GLProgramTest, TimeUniformsFollowTheTimeSourceAndRandomValuesStayInRange) {
    engineHooks().shaderTime = [] {
        ++g_timeReads;
        return g_time;
    };
    g_timeReads = 0;
    g_time = 2.0f;

    GLProgram* plain = build(kVertexAllMatrices, kFragmentWhite);
    EXPECT_FALSE(plain->usesTime());
    plain->use();
    plain->applyBuiltinUniforms();
    // A program that uses no time uniform must not ask for the time at all.
    EXPECT_EQ(g_timeReads, 0);

    GLProgram* timed = build(kVertexTimeAndRandom, kFragmentValue);
    EXPECT_TRUE(timed->usesTime());
    timed->use();
    GlCallLog log;
    timed->applyBuiltinUniforms();
    // One read serves the time, sine and cosine vectors, so all three describe the same instant.
    // The four uploads are those three and the random vector.
    EXPECT_EQ(g_timeReads, 1);
    EXPECT_EQ(log.count("uniform4fv"), 4);

    // With a time of 2 the first row is 2 / 10, 2, 2 * 2 and 2 * 4. In the other two rows the
    // first three values are 2 / 8, 2 / 4 and 2 / 2, and only the last one is a sine or cosine.
    struct Expected {
        GLProgram::Uniform uniform;
        float values[4];
    } expected[] = {
        {GLProgram::UniformTime, {0.2f, 2.0f, 4.0f, 8.0f}},
        {GLProgram::UniformSinTime, {0.25f, 0.5f, 1.0f, std::sin(2.0f)}},
        {GLProgram::UniformCosTime, {0.25f, 0.5f, 1.0f, std::cos(2.0f)}},
    };
    for (const Expected& e : expected) {
        GLfloat values[4];
        glGetUniformfv(timed->getProgram(), timed->uniformLocation(e.uniform), values);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(values[i], e.values[i]) << e.uniform << "." << i;
    }
    GLfloat random[4];
    glGetUniformfv(timed->getProgram(), timed->uniformLocation(GLProgram::UniformRandom01), random);
    for (float r : random) {
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
    }

    // Unchanged time is not resent; the random values are new each draw.
    log.clear();
    timed->applyBuiltinUniforms();
    EXPECT_EQ(log.count("uniform4fv"), 1);
}

TEST_F(GLProgramTest, CompileFailureIsReportedAndFails) {
    // The first case fails on an undeclared name in the vertex shader, the second on a missing
    // closing brace in the fragment shader, so each stage has its own failure.
    struct Case {
        const char* vertex;
        const char* fragment;
        const char* what;
    } cases[] = {
        {"void main() { gl_Position = undeclared; }", kFragmentWhite,
         "A vertex shader could not be compiled"},
        {kVertexAllMatrices, "void main() { gl_FragColor = 1; ", "A fragment shader could not be compiled"},
    };
    for (const Case& c : cases) {
        // Logs, boxes and the fatal flag outlast a case, so they are cleared for the checks below
        // to see only this one's report.
        logLines.clear();
        messageBoxes.clear();
        setGLFatalError(false);
        auto* program = new GLProgram();
        EXPECT_FALSE(program->initWithSources(c.vertex, c.fragment));
        EXPECT_TRUE(glFatalErrorOccurred());
        ASSERT_EQ(logLines.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(logLines[0].rfind(std::string(c.what) + ":\n", 0), 0u) << logLines[0];
        // The 2 stands for the colon and line break after the title; anything longer is text from
        // the driver.
        EXPECT_GT(logLines[0].size(), std::string(c.what).size() + 2); // the driver's info log follows
        ASSERT_EQ(messageBoxes.size(), 1u);
        EXPECT_EQ(messageBoxes[0].rfind("OpenGL error: " + std::string(c.what), 0), 0u) << messageBoxes[0];
        // Released after a failed initialisation, so the destructor has to cope with a program
        // that was never linked.
        program->release();
    }
}

TEST_F(GLProgramTest, LinkFailureIsReportedAndFails) {
    auto* program = new GLProgram();
    programs.push_back(program);
    // Compiles, but a program needs a main function to link.
    ASSERT_TRUE(program->initWithSources("attribute vec4 a_position; vec4 f() { return a_position; }",
                                         kFragmentWhite));
    // Shows that compiling raised no error, so the flag seen after link comes from the link step.
    EXPECT_FALSE(glFatalErrorOccurred());
    EXPECT_FALSE(program->link());
    EXPECT_TRUE(glFatalErrorOccurred());
    ASSERT_EQ(messageBoxes.size(), 1u);
    EXPECT_EQ(messageBoxes[0].rfind("OpenGL error: A shader program could not be linked", 0), 0u);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0].rfind("A shader program could not be linked:\n", 0), 0u);
}

TEST_F(GLProgramTest, ResetForgetsWithoutDeleting) {
    GLProgram* program = build(kVertexAllMatrices, kFragmentWhite);
    // Kept aside because reset sets the program's own copy to 0, and the test still has to ask the
    // driver about it.
    GLuint name = program->getProgram();
    program->reset();
    EXPECT_EQ(program->getProgram(), 0u);
    // Every location goes back to 0, not to the -1 that marks an absent uniform.
    for (int u = 0; u < GLProgram::UniformCount; ++u)
        EXPECT_EQ(program->uniformLocation(static_cast<GLProgram::Uniform>(u)), 0);
    EXPECT_TRUE(glIsProgram(name));
    // After reset the object no longer knows the name and cannot delete it on release, so the test
    // does.
    glStateDeleteProgram(name);
}

} // namespace
