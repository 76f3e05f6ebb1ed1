/*
 * Compares what Configuration collects from a live context with what the driver itself answers.
 * gatherGPUInfo fills the gl.* keys, and each is then read through the typed getters and, where
 * there is one, the matching accessor. It needs a current context, which the GlTest base is there
 * to provide, and it expects Mesa's software renderer.
 */
#include "tests/support/GlTestContext.h"

#include "engine/core/gl/Configuration.h"
#include "engine/core/gl/GL.h"

#include <cstdlib>
#include <cstring>

using namespace engine;

namespace {

class ConfigurationGpuTest : public GlTest {};

// Needs a current context: without one glGetString may return null, from which no string can be
// built.
std::string glText(GLenum name) {
    return reinterpret_cast<const char*>(glGetString(name));
}

TEST_F(ConfigurationGpuTest, GatherGPUInfoReadsTheDriver) {
    Configuration* config = Configuration::instance();
    // Must run before the gl.* keys are read, as it is what asks the driver.
    config->gatherGPUInfo();

    EXPECT_EQ(config->getCString("gl.vendor"), glText(GL_VENDOR));
    EXPECT_EQ(config->getCString("gl.renderer"), glText(GL_RENDERER));
    EXPECT_EQ(config->getCString("gl.version"), glText(GL_VERSION));
    EXPECT_FALSE(glText(GL_VENDOR).empty());
    EXPECT_NE(glText(GL_RENDERER).find("llvmpipe"), std::string::npos) << "expected Mesa's software renderer";
    // The version text read as a number gives its leading number.
    EXPECT_DOUBLE_EQ(config->getNumber("gl.version"), std::atof(glText(GL_VERSION).c_str()));
    EXPECT_GE(config->getNumber("gl.version"), 2.0);

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    EXPECT_GT(maxSize, 0);
    // The limit is held to one driver value through both the accessor and the numeric key, so the
    // two cannot drift apart.
    EXPECT_EQ(config->getMaxTextureSize(), maxSize);
    EXPECT_EQ(config->getNumber("gl.max_texture_size"), maxSize);
    EXPECT_GT(config->getNumber("gl.max_texture_units"), 0.0);

    const std::string extensions = glText(GL_EXTENSIONS);
    // A plain substring search, like checkForGLExtension, so "vertex_array_object" matches
    // whatever prefix the driver puts before it.
    auto has = [&](const char* name) { return extensions.find(name) != std::string::npos; };
    struct Flag {
        const char* key;
        bool expected;
    } flags[] = {
        {"gl.supports_PVRTC", false}, // desktop drivers have none of these three
        {"gl.supports_ATC", false},
        {"gl.supports_BGRA8888", false},
        {"gl.supports_DXT", has("GL_EXT_texture_compression_s3tc")},
        {"gl.supports_NPOT", true},
        {"gl.supports_discard_framebuffer", has("GL_EXT_discard_framebuffer")},
        {"gl.supports_vertex_array_object", has("vertex_array_object")},
    };
    for (const Flag& flag : flags) {
        // The default passed in is the opposite of the expected value, so a key that was never set
        // fails instead of passing by luck.
        EXPECT_EQ(config->getBool(flag.key, !flag.expected), flag.expected) << flag.key;
    }
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsATC());
    EXPECT_FALSE(config->supportsBGRA8888());
    EXPECT_EQ(config->supportsDXT(), has("GL_EXT_texture_compression_s3tc"));

    EXPECT_TRUE(config->checkForGLExtension("GL_ARB_shader_objects"));
    EXPECT_TRUE(config->checkForGLExtension("shader_objects")); // a substring test
    EXPECT_FALSE(config->checkForGLExtension("GL_no_such_extension"));

    // The engine keys are still there.
    EXPECT_STREQ(config->getCString("engine.version"), "engine 2.2.5");
}

} // namespace
