#include "tests/support/SceneGlTest.h"

#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/transitions/TransitionFade.h"

using namespace engine;

namespace {

class TransitionFadeGlTest : public SceneGlTest {
protected:
    // The pixel at (x, y) from the top left.
    static std::vector<int> pixel(const golden::Image& image, int x, int y) {
        const uint8_t* p = &image.rgb[static_cast<size_t>((y * image.width + x) * 3)];
        return {p[0], p[1], p[2]};
    }
};

// Red on the left half, white on the right.
Scene* outgoingScene() {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::createWithSize(Color4B{255, 0, 0, 255}, 120, 160));
    LayerColor* right = LayerColor::createWithSize(Color4B{255, 255, 255, 255}, 120, 160);
    right->setPosition(Point(120, 0));
    scene->addChild(right);
    return scene;
}

// Blue over the whole window.
Scene* incomingScene() {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B{0, 0, 255, 255}));
    return scene;
}

TEST_F(TransitionFadeGlTest, OldSceneUnderHalfBlackAtAQuarterSecond) {
    const float dt = 1.0f / 60.0f;
    director()->runWithScene(outgoingScene());
    frame(dt);
    director()->replaceScene(TransitionFade::create(1.0f, incomingScene()));
    frame(dt); // switches to the fade; its colour starts transparent
    golden::Image start = picture();
    EXPECT_EQ(pixel(start, 10, 10), (std::vector<int>{255, 0, 0}));

    frame(dt); // the fade's first step counts no time
    for (int i = 0; i < 15; ++i)
        frame(dt); // 0.25 s

    golden::Image quarter = picture();
    const std::vector<int> red = pixel(quarter, 10, 10);
    const std::vector<int> white = pixel(quarter, 200, 100);
    EXPECT_NEAR(red[0], 128, 2);
    EXPECT_EQ(red[1], 0);
    EXPECT_NEAR(white[0], 128, 2);
    EXPECT_NEAR(white[2], 128, 2);
    EXPECT_TRUE(golden::matchesGolden("transition_fade_quarter", quarter));
}

} // namespace
