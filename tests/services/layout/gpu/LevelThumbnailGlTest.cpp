/*
 * Takes thumbnails of a drawn world and compares them with the window's own picture of the same
 * scene. The world is eight flat colour blocks, so a shifted, mirrored or wrongly scaled capture
 * shows up as a wrong colour. Other cases check that the capture puts back the tint, the bloom
 * flag and the frame size, and that a flash blocks further captures for a while. The fixture runs
 * the world in a scene before each test, because the flash is looked up among that scene's
 * children.
 */
#include "tests/support/SceneGlTest.h"

#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/textures/Image.h"
#include "services/gamedata/GameData.h"
#include "services/layout/LevelThumbnail.h"
#include "services/layout/WorldRenderControl.h"
#include "services/start/StartState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using engine::Node;
using engine::Point;

namespace {

// Images are reference counted, so the smart pointer has to give its reference back instead of
// deleting. A unique_ptr does not call its deleter for null, so refused captures can be wrapped as
// well.
struct ImageRelease {
    void operator()(engine::Image* image) const { image->release(); }
};
using ImageRef = std::unique_ptr<engine::Image, ImageRelease>;

// The window is 16:9 and the thumbnails are 4:3, so part of the width has to be cut off: the small
// one shows 256 of 341 rendered columns.
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 360;

// A stand-in for the world render layer: four colour bands from the bottom, each split into a
// left and a right colour, and the tint and bloom states it saw while it was drawn.
class BandedWorld : public Node, public WorldRenderControl {
public:
    static BandedWorld* create() {
        auto* world = new BandedWorld();
        world->init();
        world->autorelease();
        static const engine::Color4B colours[4][2] = {
            {{255, 0, 0, 255}, {0, 255, 0, 255}},
            {{0, 0, 255, 255}, {255, 255, 0, 255}},
            {{255, 0, 255, 255}, {0, 255, 255, 255}},
            {{255, 255, 255, 255}, {128, 64, 0, 255}},
        };
        // Each block is 320 × 90. Positions count from the bottom, so band 1 on the right side
        // starts at (320, 90), while the pixel rows compared later count from the top.
        for (int band = 0; band < 4; ++band) {
            for (int side = 0; side < 2; ++side) {
                engine::LayerColor* block = engine::LayerColor::createWithSize(
                    colours[band][side], kFrameWidth / 2.0f, kFrameHeight / 4.0f);
                block->setPosition(Point(side * kFrameWidth / 2.0f, band * kFrameHeight / 4.0f));
                world->addChild(block);
            }
        }
        return world;
    }

    // The capture restores tint and bloom before it returns, so their values during the draw can
    // only be recorded here.
    void visit() override {
        tintWhileDrawn = tint;
        bloomWhileDrawn = bloomEnabled;
        Node::visit();
    }

    bool lightTintActive() const override { return true; }
    void setLightTintStrength(float strength) override { tint = strength; }
    float renderScaleFactor(int32_t) const override { return 1.0f; }
    void setRenderScaleFactor(int32_t, float) override {}
    void childBounds(Node*, float&, float&, float&, float&) override {}

    float tint = 1.0f;
    // -1 stands for "not drawn yet" and differs from the 0 that the test expects.
    float tintWhileDrawn = -1.0f;
    int32_t bloomWhileDrawn = -1;
};

class LevelThumbnailGlTest : public SceneGlTest {
protected:
    LevelThumbnailGlTest() : SceneGlTest(kFrameWidth, kFrameHeight) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        // A fatal failure only leaves the base SetUp, not this one. Without the check the code
        // would go on without a working director.
        if (HasFatalFailure())
            return;
        world = BandedWorld::create();
        scene = engine::Scene::create();
        scene->addChild(world);
        director()->runWithScene(scene);
        frame();
    }
    void TearDown() override {
        resetStartState();
        SceneGlTest::TearDown();
        resetGameData();
    }

    // The window's pixel (x, y from the top) as RGBA.
    std::vector<int> windowPixel(const golden::Image& window, int x, int y) const {
        // The window picture has three bytes per pixel, so 255 is filled in as alpha. The
        // thumbnail has four, and comparing them therefore also demands an opaque capture.
        const uint8_t* p = &window.rgb[(static_cast<size_t>(y) * window.width + x) * 3];
        return {p[0], p[1], p[2], 255};
    }
    static std::vector<int> imagePixel(const engine::Image* image, int x, int y) {
        const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    BandedWorld* world = nullptr;
    engine::Scene* scene = nullptr;
};

// The thumbnail is the window's picture scaled to cover the target height (and the extra height
// that is cut off evenly above and below), read from the left edge. Every sample away from the
// colour edges has the colour the window shows at the same place.
TEST_F(LevelThumbnailGlTest, ThumbnailShowsTheWindowScaledFromTheLeftEdge) {
    struct Case {
        const char* name;
        bool large;
        float extraHeight;
        int width, height;
        int renderWidth, renderHeight; // the offscreen render's size
        int skipped;                   // rows of the render left out, half below and half above
    };
    // The render keeps the window's shape: 640 × 192 / 360 is 341.3, rounded to 341. With 60 extra
    // points the height grows to 192 × 420 / 360 = 224 and the width to 398. The 32 rows beyond
    // the target are dropped, 16 at each end.
    const Case cases[] = {
        {"small", false, 0, 256, 192, 341, 192, 0},
        {"large", true, 0, 512, 384, 683, 384, 0},
        {"extra height", false, 60, 256, 192, 398, 224, 32},
    };
    const golden::Image window = picture();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        extraDesignHeight = test.extraHeight;
        ImageRef image(captureLevelThumbnail(world, false, test.large));
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->getWidth(), test.width);
        ASSERT_EQ(image->getHeight(), test.height);
        // The plain small thumbnail is also saved in the working directory, where it can be looked
        // at.
        if (!test.large && test.extraHeight == 0) {
            const std::string path = (std::filesystem::current_path() / "level-thumbnail.png").string();
            EXPECT_TRUE(image->saveToFile(path, false));
        }
        const float scaleX = static_cast<float>(test.renderWidth) / kFrameWidth;
        const float scaleY = static_cast<float>(test.renderHeight) / kFrameHeight;
        for (int y = 4; y < test.height; y += 8) {
            for (int x = 4; x < test.width; x += 8) {
                // The image row y from the top is render row skipped / 2 + y from the top.
                const float windowX = (x + 0.5f) / scaleX;
                // With extra height, row 4 is render row 16 + 4. Its middle, 20.5, divided by 224
                // / 360, falls on window row 32.
                const float windowY = (test.skipped / 2 + y + 0.5f) / scaleY;
                const float nearestEdgeX = std::abs(windowX - kFrameWidth / 2.0f);
                const float bandY = std::fmod(windowY, kFrameHeight / 4.0f);
                // Scaling blends colours where blocks meet, so samples within three thumbnail
                // pixels of an edge are left out. In the small case that is about 5.6 window
                // pixels.
                if (nearestEdgeX < 3 / scaleX || bandY < 3 / scaleY ||
                    kFrameHeight / 4.0f - bandY < 3 / scaleY)
                    continue;
                ASSERT_EQ(imagePixel(image.get(), x, y),
                          windowPixel(window, static_cast<int>(windowX), static_cast<int>(windowY)))
                    << "at " << x << "," << y;
            }
        }
        // The capture renders at another size, so the director's frame size must be back
        // afterwards.
        uint32_t width = 0;
        uint32_t height = 0;
        director()->getFrameSize(width, height);
        EXPECT_EQ(width, static_cast<uint32_t>(kFrameWidth)) << "the frame size is back";
        EXPECT_EQ(height, static_cast<uint32_t>(kFrameHeight));
    }
}

TEST_F(LevelThumbnailGlTest, WorldIsCapturedWithoutTintAndBloom) {
    bloomEnabled = 1;
    ImageRef image(captureLevelThumbnail(world, false, false));
    ASSERT_NE(image, nullptr);
    EXPECT_FLOAT_EQ(world->tintWhileDrawn, 0.0f);
    EXPECT_EQ(world->bloomWhileDrawn, 0);
    // Both are restored: the tint to 1, the bloom flag to the value it had before the capture.
    EXPECT_FLOAT_EQ(world->tint, 1.0f);
    EXPECT_EQ(bloomEnabled, 1);
}

// A flash holds further captures off until it has faded, one second later; captures without a
// flash never do.
TEST_F(LevelThumbnailGlTest, FlashLocksCapturesForASecond) {
    ImageRef plain(captureLevelThumbnail(world, false, false));
    ImageRef again(captureLevelThumbnail(world, false, false));
    EXPECT_NE(plain, nullptr);
    EXPECT_NE(again, nullptr);

    ImageRef flashed(captureLevelThumbnail(world, true, false));
    ASSERT_NE(flashed, nullptr);
    ASSERT_NE(scene->findChildByTag(kCaptureFlashTag), nullptr);
    EXPECT_EQ(scene->findChildByTag(kCaptureFlashTag)->getZOrder(), 1000);
    frame(0.5f);
    frame(0.4f);
    // At 0.9 s both kinds of capture are refused. The refused flash must not start the second
    // anew, or the last capture, 1.1 s after the first flash, would fail too.
    EXPECT_EQ(ImageRef(captureLevelThumbnail(world, true, false)), nullptr) << "0.9 s after the flash";
    EXPECT_EQ(ImageRef(captureLevelThumbnail(world, false, false)), nullptr);
    frame(0.2f);
    EXPECT_EQ(scene->findChildByTag(kCaptureFlashTag), nullptr);
    EXPECT_NE(ImageRef(captureLevelThumbnail(world, false, false)), nullptr);
}

TEST_F(LevelThumbnailGlTest, NullNodeGivesNothingAndLeavesTheViewAlone) {
    // A non-zero extra height would change the render size, so an unchanged frame size here shows
    // that a null node ends the call early.
    const float extra = 10.0f;
    extraDesignHeight = extra;
    EXPECT_EQ(captureLevelThumbnail(nullptr, true, false), nullptr);
    EXPECT_EQ(scene->findChildByTag(kCaptureFlashTag), nullptr);
    uint32_t width = 0;
    uint32_t height = 0;
    director()->getFrameSize(width, height);
    EXPECT_EQ(width, static_cast<uint32_t>(kFrameWidth));
    EXPECT_EQ(height, static_cast<uint32_t>(kFrameHeight));
}

} // namespace
