/*
 * Draws small scenes of colour layers through the director and judges the result by single pixels
 * or by the number of draw calls. Each test builds a scene, runs it and calls frame() before it
 * reads the picture or the counter, so a change to a layer shows up only after another frame.
 */
#include "tests/support/SceneGlTest.h"

#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/LayerGradient.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/textures/DrawCallCount.h"

#include <cstdlib>

using namespace engine;

namespace {

class LayerColorGlTest : public SceneGlTest {
protected:
    static bool near(const golden::Image& image, int x, int y, Color3B expected) {
        // y counts up from the bottom while the picture's rows start at the top, so y = kHeight -
        // 1 reads row 0. A pixel takes three bytes, and each channel may be off by 1.
        const uint8_t* p = &image.rgb[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3];
        return std::abs(p[0] - expected.r) <= 1 && std::abs(p[1] - expected.g) <= 1 &&
               std::abs(p[2] - expected.b) <= 1;
    }
};

TEST_F(LayerColorGlTest, GradientWithoutDirectionShowsThePlainColour) {
    Scene* scene = Scene::create();
    auto* gradient = new LayerGradient();
    gradient->initWithColorsAndVector(Color4B{200, 100, 50, 255}, Color4B{0, 255, 0, 255}, Point(0, 0));
    gradient->autorelease();
    scene->addChild(gradient);
    director()->runWithScene(scene);
    frame();

    golden::Image image = picture();
    for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}})
        EXPECT_TRUE(near(image, x, y, Color3B{200, 100, 50})) << x << "," << y;

    // With a direction the corners differ.
    gradient->setVector(Point(0, -1));
    frame();
    image = picture();
    EXPECT_TRUE(near(image, 0, kHeight - 1, Color3B{200, 100, 50}));
    EXPECT_TRUE(near(image, 0, 0, Color3B{0, 255, 0}));
}

TEST_F(LayerColorGlTest, DrawCallsAreCountedPerFrame) {
    Scene* scene = Scene::create();
    LayerColor* outer = LayerColor::createWithSize(Color4B{255, 0, 0, 255}, 50, 50);
    outer->addChild(LayerColor::createWithSize(Color4B{0, 255, 0, 255}, 10, 10));
    LayerColor* hidden = LayerColor::createWithSize(Color4B{0, 0, 255, 255}, 10, 10);
    hidden->setVisible(false);
    scene->addChild(outer);
    scene->addChild(hidden);
    director()->runWithScene(scene);
    frame();
    // The outer layer and its child make two; the hidden one adds none. The same count after
    // another frame shows that it starts anew instead of growing to 4.
    EXPECT_EQ(drawCallCount, 2u);
    frame();
    EXPECT_EQ(drawCallCount, 2u);
}

} // namespace
