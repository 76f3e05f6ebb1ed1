/*
 * Checks the built-in shader programs and the cache that owns them. One test links each program
 * and compares its attribute and uniform locations with a table, and another counts program
 * creations to show that building waits for the first lookup. A third draws with each program into
 * a 4 by 4 texture and compares a pixel with the colour worked out on the CPU. The last follows
 * the reference counts while a program is replaced under its name.
 */
#include "tests/support/GlCallLog.h"
#include "tests/support/GlTestContext.h"

#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderCache.h"

#include <array>
#include <cmath>

using namespace engine;

namespace {

class ShaderCacheTest : public GlTest {};

// One row of the table of expectations. The locations are fixed numbers because the drawing code
// sets up attributes by index, whichever program is current.
struct Builtin {
    const char* name;
    int position, color, texCoord; // expected attribute locations, −1 for unused
    const char* sampler;           // the sampler uniform, or null
};

// ShaderPositionLengthTextureColor takes texture coordinates but has no sampler, since it uses
// them as a position and reads no texture.
const Builtin kBuiltins[] = {
    {ShaderPositionTextureColor, 0, 1, 2, "CC_Texture0"},
    {ShaderPositionTextureColorAlphaTest, 0, 1, 2, "CC_Texture0"},
    {ShaderPositionColor, 0, 1, -1, nullptr},
    {ShaderPositionTexture, 0, -1, 2, "CC_Texture0"},
    {ShaderPositionTextureUColor, 0, -1, 2, "CC_Texture0"},
    {ShaderPositionTextureA8Color, 0, 1, 2, "CC_Texture0"},
    {ShaderPositionUColor, 0, -1, -1, nullptr},
    {ShaderPositionLengthTextureColor, 0, 1, 2, nullptr},
    {ShaderControlSwitch, 0, 1, 2, "u_texture"},
};

TEST_F(ShaderCacheTest, AllBuiltinProgramsLinkWithTheirAttributesAndSampler) {
    ShaderCache* cache = ShaderCache::instance();
    EXPECT_EQ(ShaderCache::instance(), cache);
    EXPECT_TRUE(messageBoxes.empty());
    EXPECT_FALSE(glFatalErrorOccurred());
    for (const Builtin& b : kBuiltins) {
        SCOPED_TRACE(b.name);
        GLProgram* program = cache->findProgram(b.name);
        ASSERT_NE(program, nullptr);
        GLuint name = program->getProgram();
        GLint linked = GL_FALSE;
        glGetProgramiv(name, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        GLint shaders = -1;
        glGetProgramiv(name, GL_ATTACHED_SHADERS, &shaders);
        EXPECT_EQ(shaders, 2); // deleted after the link, freed with the program
        EXPECT_EQ(glGetAttribLocation(name, "a_position"), b.position);
        EXPECT_EQ(glGetAttribLocation(name, "a_color"), b.color);
        EXPECT_EQ(glGetAttribLocation(name, "a_texCoord"), b.texCoord);
        // A program without a sampler must report −1 for it, the value GL itself gives for a
        // uniform that doesn't exist.
        int sampler = b.sampler ? glGetUniformLocation(name, b.sampler) : -1;
        EXPECT_EQ(program->uniformLocation(GLProgram::UniformSampler), sampler);
        // The location the program stored must be the one GL reports, and the check after it rules
        // out that both are −1.
        EXPECT_EQ(program->uniformLocation(GLProgram::UniformMVPMatrix),
                  glGetUniformLocation(name, "CC_MVPMatrix"));
        EXPECT_NE(program->uniformLocation(GLProgram::UniformMVPMatrix), -1);
        EXPECT_FALSE(program->usesTime());
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The cache compiles nothing until a program is asked for, then that program alone, once: a start
// pays only for the programs its first frames draw with.
TEST_F(ShaderCacheTest, BuiltinProgramsAreBuiltAtTheirFirstUseOnce) {
    GlCallLog log;
    // Counts the programs created since the log was opened, so a build shows up as a step in this
    // number.
    const auto created = [&log] { return log.count("createProgram"); };
    ShaderCache* cache = ShaderCache::instance();
    EXPECT_EQ(created(), 0);
    GLProgram* sprite = cache->findProgram(ShaderPositionTextureColor);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(created(), 1);
    EXPECT_EQ(cache->findProgram(ShaderPositionTextureColor), sprite);
    EXPECT_EQ(created(), 1);
    // An unknown name gives null and builds nothing, so the count stays at 1.
    EXPECT_EQ(cache->findProgram("no such program"), nullptr);
    EXPECT_EQ(created(), 1);
    // Builds what is still missing and leaves the existing program alone: 1 + 8 gives 9, and the
    // lookup below still returns the same pointer.
    EXPECT_TRUE(cache->loadDefaultShaders()); // the other eight
    EXPECT_EQ(created(), 9);
    EXPECT_EQ(cache->findProgram(ShaderPositionTextureColor), sprite);
}

// Each built-in program draws a full-target quad of one vertex colour and one texel; the pixel read
// back shows what its fragment shader computed.
TEST_F(ShaderCacheTest, BuiltinProgramsComputeTheirColours) {
    ShaderCache* cache = ShaderCache::instance();

    GLuint target = 0;
    GLuint framebuffer = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    // Null data reserves the storage without filling it. The clear at the start of each case gives
    // the pixels their values.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 4, 4);

    const unsigned char texelBytes[4] = {100, 200, 50, 150};
    GLuint texel = 0;
    glGenTextures(1, &texel);
    glStateBindTexture2D(texel);
    // The default minifying filter reads mipmaps. This texture has only level 0, so without these
    // settings GL would treat it as incomplete and not return the texel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texelBytes);

    using Colour = std::array<float, 4>;
    // The vertex colour is the 255, 128, 64, 200 of the quad below in the range 0 to 1. Its
    // channels differ from one another, so a swapped channel would show.
    const Colour c = {255 / 255.f, 128 / 255.f, 64 / 255.f, 200 / 255.f}; // vertex colour
    const Colour t = {100 / 255.f, 200 / 255.f, 50 / 255.f, 150 / 255.f}; // texel
    const Colour u = {0.5f, 1.0f, 0.25f, 0.75f};                          // u_color
    const Colour clear = {0.1f, 0.2f, 0.3f, 0.4f};
    auto mul = [](const Colour& a, const Colour& b) {
        return Colour{a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]};
    };

    // The expected colour is the shader's formula done on the CPU. For c times t, red is 255 × 100
    // / 255 = 100 and alpha is 200 × 150 / 255, about 118. The alpha test compares the texel's
    // alpha with alphaValue, and a discarded fragment leaves the clear colour. At (0.8, 0.8) the
    // length is about 1.13, beyond the radius of 1, so that case gives zero.
    struct Case {
        const char* program;
        float texCoord;
        float alphaValue;
        Colour expected;
    } cases[] = {
        {ShaderPositionTextureColor, 0.0f, 0.0f, mul(c, t)},
        {ShaderPositionTextureColorAlphaTest, 0.0f, 0.5f, mul(t, c)},    // texel alpha 0.59 passes
        {ShaderPositionTextureColorAlphaTest, 0.0f, 150 / 255.f, clear}, // at most the value: discarded
        {ShaderPositionColor, 0.0f, 0.0f, c},
        {ShaderPositionTexture, 0.0f, 0.0f, t},
        {ShaderPositionTextureUColor, 0.0f, 0.0f, mul(t, u)},
        {ShaderPositionTextureA8Color, 0.0f, 0.0f, {c[0], c[1], c[2], c[3] * t[3]}},
        {ShaderPositionUColor, 0.0f, 0.0f, u},
        {ShaderPositionLengthTextureColor, 0.0f, 0.0f, {c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3]}},
        {ShaderPositionLengthTextureColor, 0.8f, 0.0f, {0, 0, 0, 0}}, // (0.8, 0.8) lies outside the circle
        {ShaderControlSwitch, 0.0f, 0.0f, mul(c, {t[0], t[1], t[2], t[3] * t[3]})}, // mask on the same unit
    };

    // Position, colour and texture coordinates lie together, so the three pointers below share the
    // stride sizeof(Vertex) and differ only in where they start.
    struct Vertex {
        float x, y;
        unsigned char r, g, b, a;
        float u, v;
    };
    // One and zero switch blending off, so the pixel holds the shader's output itself and not a
    // mix with the clear colour.
    glStateBlendFunc(GL_ONE, GL_ZERO);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.program) + " at " + std::to_string(k.texCoord));
        GLProgram* program = cache->findProgram(k.program);
        ASSERT_NE(program, nullptr);
        // Done again for each case, so that the pixel of the previous program can't stand in for a
        // draw that wrote nothing.
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        // Has to come before the uniforms are set, because GL writes them into the current
        // program.
        program->use();
        program->applyBuiltinUniforms();
        // Some programs lack u_color or CC_alpha_value. GL reports location −1 for a missing
        // uniform and ignores a write to it.
        program->setUniformVec4(program->getUniformLocation("u_color"), u[0], u[1], u[2], u[3]);
        program->setUniformFloat(program->getUniformLocation("CC_alpha_value"), k.alphaValue);
        const float tc = k.texCoord;
        // Top left, bottom left, top right, bottom right: the order in which a strip of two
        // triangles covers the square. All four corners carry the same colour and coordinates, so
        // interpolation changes nothing and any pixel will do.
        const Vertex quad[4] = {{-1, 1, 255, 128, 64, 200, tc, tc},
                                {-1, -1, 255, 128, 64, 200, tc, tc},
                                {1, 1, 255, 128, 64, 200, tc, tc},
                                {1, -1, 255, 128, 64, 200, tc, tc}};
        glStateEnableVertexAttribs(VertexAttribFlagPosColorTex);
        // The pointers refer to quad itself, not to a copy in a buffer object. GL reads it during
        // drawArrays, so it has to stay alive until then.
        gl.vertexAttribPointer(VertexAttribPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &quad[0].x);
        gl.vertexAttribPointer(VertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), &quad[0].r);
        gl.vertexAttribPointer(VertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &quad[0].u);
        gl.drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        unsigned char pixel[4] = {};
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        // A difference of 2 in 255 allows for rounding in the shader and the target; an expected
        // 118 accepts 116 to 120.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pixel[i], std::lround(k.expected[i] * 255.0f), 2) << "channel " << i;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    // This texture was bound through the cache, so it is deleted through it too, and the cache
    // doesn't keep a dead name. The target was bound directly and is deleted the same way.
    glStateDeleteTexture(texel);
    glDeleteTextures(1, &target);
}

TEST_F(ShaderCacheTest, ReplacingAProgramByNameReleasesTheOldOne) {
    ShaderCache* cache = ShaderCache::instance();
    GLProgram* old = cache->findProgram(ShaderPositionColor);
    ASSERT_NE(old, nullptr);
    // A second reference keeps the old program alive after the cache lets go, so that its count
    // can still be read.
    old->retain();
    EXPECT_EQ(old->retainCount(), 2u);

    auto* replacement = new GLProgram();
    ASSERT_TRUE(replacement->initWithSources(nullptr, nullptr));
    cache->addProgram(replacement, ShaderPositionColor);
    // Gives up the reference from new. The cache took its own in addProgram, which is the 1
    // counted below.
    replacement->release();
    EXPECT_EQ(cache->findProgram(ShaderPositionColor), replacement);
    EXPECT_EQ(replacement->retainCount(), 1u);
    EXPECT_EQ(old->retainCount(), 1u);

    // Read before the release, because the last release destroys the object that knows the name.
    GLuint oldName = old->getProgram();
    GlCallLog log;
    old->release();
    EXPECT_EQ(log.calls, std::vector<std::string>{"deleteProgram(" + std::to_string(oldName) + ")"});

    EXPECT_EQ(cache->findProgram("no such program"), nullptr);
}

} // namespace
