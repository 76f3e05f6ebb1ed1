// The rubber band outlines the rectangle between its position and the opposite corner whichever way
// the finger went, read back from the framebuffer.
#include "tests/support/SceneGlTest.h"

#include "editor/tools/AreaSelectTool.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/primitives/DrawingPrimitives.h"

#include <cstdlib>

namespace {

// Sets the primitive colour to white before its child, the band, draws: the band takes the colour
// current when it draws.
class WhiteInk : public engine::Node {
public:
    void draw() override { engine::setDrawColor(1.0f, 1.0f, 1.0f, 1.0f); }
};

class AreaSelectToolGlTest : public SceneGlTest {
protected:
    // Whether the pixel at (x, y), y upward from the bottom, is lit.
    static bool lit(const golden::Image& image, int x, int y) {
        const uint8_t* p = &image.rgb[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3];
        return p[0] > 128 && p[1] > 128 && p[2] > 128;
    }

    golden::Image draw(engine::Node* content) {
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(content);
        if (director()->getRunningScene())
            director()->replaceScene(scene);
        else
            director()->runWithScene(scene);
        frame();
        frame(); // the replaced scene goes at the start of a frame
        return picture();
    }
};

TEST_F(AreaSelectToolGlTest, TheOutlineRunsBetweenTheStartAndTheFingerInEveryDirection) {
    // The rectangle from (40, 30) to (160, 110) in each of the four drag directions: the start
    // corner is the node's position, the size reaches the finger.
    const struct {
        const char* name;
        float x, y, w, h;
    } cases[] = {
        {"down-right from the bottom-left", 40.5f, 30.5f, 120.0f, 80.0f},
        {"up-left from the top-right", 160.5f, 110.5f, -120.0f, -80.0f},
        {"left from the bottom-right", 160.5f, 30.5f, -120.0f, 80.0f},
        {"down from the top-left", 40.5f, 110.5f, 120.0f, -80.0f},
    };
    for (const auto& c : cases) {
        auto* ink = new WhiteInk;
        ink->autorelease();
        AreaSelectTool* band = AreaSelectTool::create();
        ASSERT_NE(band, nullptr);
        band->setPosition(engine::Point(c.x, c.y));
        band->setContentSize(engine::Size(c.w, c.h));
        ink->addChild(band);
        const golden::Image image = draw(ink);
        EXPECT_TRUE(lit(image, 100, 30)) << c.name << ": bottom side";
        EXPECT_TRUE(lit(image, 100, 110)) << c.name << ": top side";
        EXPECT_TRUE(lit(image, 40, 70)) << c.name << ": left side";
        EXPECT_TRUE(lit(image, 160, 70)) << c.name << ": right side";
        EXPECT_FALSE(lit(image, 100, 70)) << c.name << ": the inside stays empty";
        EXPECT_FALSE(lit(image, 20, 70)) << c.name << ": nothing left of it";
        EXPECT_FALSE(lit(image, 200, 70)) << c.name << ": nothing right of it";
        EXPECT_FALSE(lit(image, 100, 10)) << c.name << ": nothing below it";
        EXPECT_FALSE(lit(image, 100, 130)) << c.name << ": nothing above it";
    }
}

TEST_F(AreaSelectToolGlTest, AZeroSizedBandDrawsAtMostAPoint) {
    AreaSelectTool* band = AreaSelectTool::create();
    ASSERT_NE(band, nullptr);
    band->setPosition(engine::Point(100.5f, 80.5f));
    auto* ink = new WhiteInk;
    ink->autorelease();
    ink->addChild(band);
    const golden::Image image = draw(ink);
    int litPixels = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            litPixels += lit(image, x, y) ? 1 : 0;
        }
    }
    EXPECT_LE(litPixels, 1);
}

} // namespace
