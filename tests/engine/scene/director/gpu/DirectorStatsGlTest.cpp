#include "tests/support/SceneGlTest.h"

#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/text/LabelAtlas.h"
#include "engine/scene/textures/DrawCallCount.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"

#include <cctype>
#include <string>

using namespace engine;

namespace {

// The director's statistics state, reached the way the director's own code does.
struct StatsAccess : Director {
    static constexpr bool Director::*displayStats = &StatsAccess::m_displayStats;
    static constexpr LabelAtlas* Director::*fpsLabel = &StatsAccess::m_fpsLabel;
    static constexpr LabelAtlas* Director::*secondsPerFrameLabel = &StatsAccess::m_secondsPerFrameLabel;
    static constexpr LabelAtlas* Director::*drawCountLabel = &StatsAccess::m_drawCountLabel;
};

class DirectorStatsGlTest : public SceneGlTest {
protected:
    void TearDown() override {
        Image::setMaxSide(m_savedMaxSide);
        SceneGlTest::TearDown();
    }

    static void showStats(bool on) { director()->*StatsAccess::displayStats = on; }
    static LabelAtlas* label(LabelAtlas* Director::*which) { return director()->*which; }

    // A scene with one grey layer (one draw call) and nothing in the lower-left corner.
    static void runScene() {
        Scene* scene = Scene::create();
        LayerColor* layer = LayerColor::createWithSize(Color4B{90, 90, 90, 255}, 40, 40);
        layer->setPosition(Point(180, 100));
        scene->addChild(layer);
        director()->runWithScene(scene);
    }

    // Pixels brighter than the background in the rectangle (x, y from the bottom left).
    int lit(const golden::Image& image, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += image.rgb[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3] > 100;
        return n;
    }

    uint32_t m_savedMaxSide = Image::getMaxSide();
};

// The view is 160 high, so the labels are at half size: cells of 6 × 16 with the glyphs in their
// lower half, the three lines 8.5 apart.
TEST_F(DirectorStatsGlTest, OverlayShowsThreeLinesInTheLowerLeftCorner) {
    showStats(true);
    runScene();
    frame();

    const golden::Image image = picture();
    EXPECT_TRUE(golden::matchesGolden("stats_overlay", image));
    EXPECT_GT(lit(image, 0, 0, 24, 8), 0);   // "00.0"
    EXPECT_GT(lit(image, 0, 9, 30, 17), 0);  // "0.000"
    EXPECT_GT(lit(image, 0, 17, 18, 26), 0); // "000"
    EXPECT_EQ(lit(image, 31, 0, 170, 60), 0);
    EXPECT_EQ(lit(image, 0, 27, 170, 160), 0);
    EXPECT_EQ(label(StatsAccess::drawCountLabel)->getScale(), 0.5f);
    EXPECT_EQ(label(StatsAccess::drawCountLabel)->getPosition().y, 17.0f);
    EXPECT_EQ(label(StatsAccess::secondsPerFrameLabel)->getPosition().y, 8.5f);
    EXPECT_EQ(label(StatsAccess::fpsLabel)->getPosition().y, 0.0f);

    // The statistics texture was built in RGBA4444, and the default format is back.
    Texture2D* texture = TextureCache::instance()->findTexture("cc_fps_images");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelFormat(), TexturePixelFormat::RGBA4444);
    EXPECT_EQ(Texture2D::getDefaultPixelFormat(), TexturePixelFormat::RGBA8888);
}

TEST_F(DirectorStatsGlTest, LabelsChangeOnlyAfterHalfASecond) {
    showStats(true);
    runScene();
    frame(0.3f);
    EXPECT_EQ(label(StatsAccess::fpsLabel)->getText(), "00.0");
    EXPECT_EQ(label(StatsAccess::drawCountLabel)->getText(), "000");
    // The labels' own draw calls are not left counted for the next frame.
    EXPECT_EQ(drawCallCount, 0u);

    frame(0.3f);
    // Two frames in 0.6 s; the layer's one draw call of this frame.
    EXPECT_EQ(label(StatsAccess::fpsLabel)->getText(), "3.3");
    EXPECT_EQ(label(StatsAccess::drawCountLabel)->getText(), "   1");
    const std::string& seconds = label(StatsAccess::secondsPerFrameLabel)->getText();
    ASSERT_GE(seconds.size(), 5u);
    EXPECT_EQ(seconds[seconds.size() - 4], '.') << seconds;
    EXPECT_EQ(drawCallCount, 0u);

    // The padding spaces show nothing: only the last digit of the draw count is drawn.
    const golden::Image image = picture();
    EXPECT_EQ(lit(image, 0, 17, 18, 26), 0);
    EXPECT_GT(lit(image, 18, 17, 24, 26), 0);
}

TEST_F(DirectorStatsGlTest, NothingIsShownWhileTheStatisticsAreOff) {
    runScene();
    frame();
    // The labels are not even made: they wait for the statistics to be shown.
    EXPECT_EQ(label(StatsAccess::fpsLabel), nullptr);
    EXPECT_EQ(TextureCache::instance()->findTexture("cc_fps_images"), nullptr);
    EXPECT_EQ(lit(picture(), 0, 0, 170, 160), 0);
    EXPECT_EQ(drawCallCount, 1u);
}

TEST_F(DirectorStatsGlTest, UndecodableImageLeavesNoLabels) {
    Image::setMaxSide(16);
    director()->createStatsLabel();
    EXPECT_EQ(label(StatsAccess::fpsLabel), nullptr);
    EXPECT_EQ(label(StatsAccess::secondsPerFrameLabel), nullptr);
    EXPECT_EQ(label(StatsAccess::drawCountLabel), nullptr);
    // The old labels' texture is gone from the cache, and the default format is restored.
    EXPECT_EQ(TextureCache::instance()->findTexture("cc_fps_images"), nullptr);
    EXPECT_EQ(Texture2D::getDefaultPixelFormat(), TexturePixelFormat::RGBA8888);

    showStats(true);
    runScene();
    frame(0.3f);
    frame(0.3f);
    EXPECT_EQ(lit(picture(), 0, 0, 170, 160), 0);
    EXPECT_EQ(drawCallCount, 0u);
}

} // namespace
