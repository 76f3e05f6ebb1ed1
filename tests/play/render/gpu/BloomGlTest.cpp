/*
 * Checks on a live GL context when the bloom's resize allocates its textures and when it leaves
 * them alone. One test reads size and format back from GL and compares the sizes with the object's
 * own getters; the other logs the GL calls of repeated resizes.
 */
#include "tests/support/GlCallLog.h"
#include "tests/support/GlTestContext.h"

#include "play/render/BloomPostProcess.h"

#include <memory>

namespace {

class BloomGlTest : public GlTest {};

TEST_F(BloomGlTest, LevelSizesForAFullHdScreen) {
    std::unique_ptr<BloomPostProcess> bloom(BloomPostProcess::create());
    ASSERT_NE(bloom, nullptr);
    ASSERT_TRUE(bloom->resize(1920, 1080, 0, 1.0f));
    // Level 0 keeps the screen size, levels 1 to 4 take a quarter of each side (1920 / 4 = 480),
    // levels 5 and 6 an eighth (1080 / 8 = 135).
    const int expected[BloomPostProcess::kLevels][2] = {{1920, 1080}, {480, 270}, {480, 270}, {480, 270},
                                                        {480, 270},   {240, 135}, {240, 135}};
    for (int level = 0; level < BloomPostProcess::kLevels; ++level) {
        GLint width = 0;
        GLint height = 0;
        GLint format = 0;
        glBindTexture(GL_TEXTURE_2D, bloom->texture(level));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(width, expected[level][0]) << "level " << level;
        EXPECT_EQ(height, expected[level][1]) << "level " << level;
        EXPECT_EQ(format, GL_RGBA16F) << "level " << level;
        EXPECT_EQ(bloom->levelWidth(level), expected[level][0]);
        EXPECT_EQ(bloom->levelHeight(level), expected[level][1]);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(BloomGlTest, AnUnchangedSizeOnlyUpdatesTheScale) {
    std::unique_ptr<BloomPostProcess> bloom(BloomPostProcess::create());
    ASSERT_NE(bloom, nullptr);
    ASSERT_TRUE(bloom->resize(640, 360, 0, 1.0f));
    // Created after the first resize, so that the allocations made there stay out of the log.
    GlCallLog calls;
    EXPECT_TRUE(bloom->resize(640, 360, 0, 1.5f));
    EXPECT_TRUE(calls.calls.empty());
    EXPECT_FLOAT_EQ(bloom->scale(), 1.5f);
    // A new size allocates every level again and binds the previous framebuffer back.
    EXPECT_TRUE(bloom->resize(320, 180, 0, 1.0f));
    // The log must be empty up to the 320 x 180 resize, so this counts one allocation per level.
    EXPECT_EQ(calls.count("texImage2D"), BloomPostProcess::kLevels);
    EXPECT_EQ(calls.calls.back(), "bindFramebuffer(36160,0)");
}

} // namespace
