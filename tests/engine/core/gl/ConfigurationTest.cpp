#include "engine/core/gl/Configuration.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace engine;

namespace {

class ConfigurationTest : public ::testing::Test {
protected:
    void TearDown() override { Configuration::purge(); }
};

TEST_F(ConfigurationTest, EngineKeysAndDefaultsBeforeAnyGL) {
    Configuration* config = Configuration::instance();
    EXPECT_EQ(Configuration::instance(), config);
    EXPECT_STREQ(config->getCString("engine.version"), "engine 2.2.5");
    EXPECT_FALSE(config->getBool("engine.compiled_with_profiler", true));
    EXPECT_TRUE(config->getBool("engine.compiled_with_gl_state_cache", false));

    // The keys the director reads are absent and fall back to its defaults.
    EXPECT_EQ(config->getNumber("engine.fps", 60.0), 60.0);
    EXPECT_FALSE(config->getBool("engine.display_fps", false));
    EXPECT_STREQ(config->getCString("engine.texture.pixel_format_for_png", "rgba8888"), "rgba8888");
    EXPECT_FALSE(config->getBool("engine.texture.pvrv2_has_alpha_premultiplied", false));

    // A value of another type gives the default; a text reads as a boolean by its contents.
    EXPECT_EQ(config->getCString("engine.compiled_with_profiler", "x"), std::string("x"));
    EXPECT_EQ(config->getNumber("engine.compiled_with_gl_state_cache", -1.0), -1.0);
    EXPECT_TRUE(config->getBool("engine.version", false));

    // No extension string yet: every extension test is false, even for the empty name.
    EXPECT_FALSE(config->checkForGLExtension(""));
    EXPECT_FALSE(config->checkForGLExtension("GL_EXT_texture_compression_s3tc"));
    EXPECT_FALSE(config->supportsDXT());
    EXPECT_EQ(config->getMaxTextureSize(), 0);
}

TEST_F(ConfigurationTest, PurgeMakesANewInstanceOnNextUse) {
    Configuration* first = Configuration::instance();
    first->retain();
    Configuration::purge();
    EXPECT_EQ(first->retainCount(), 1u);
    first->release();
    EXPECT_STREQ(Configuration::instance()->getCString("engine.version"), "engine 2.2.5");
}

TEST(NextPowerOfTwoTest, Table) {
    struct Case {
        uint32_t in, out;
    } cases[] = {
        {0, 0},           {1, 1}, {2, 2}, {3, 4}, {5, 8}, {64, 64}, {65, 128}, {0x80000000u, 0x80000000u},
        {0x80000001u, 0}, // wraps
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextPowerOfTwo(c.in), c.out) << c.in;
}

} // namespace
