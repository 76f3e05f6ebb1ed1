#include "tests/support/SceneGlTest.h"

#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/LayerGradient.h"
#include "engine/scene/node/Scene.h"

using namespace engine;

namespace {

class DemoSceneGlTest : public SceneGlTest {};

LayerColor* colourLayer(Color4B color, float width, float height, float x, float y) {
    LayerColor* layer = LayerColor::createWithSize(color, width, height);
    layer->setPosition(Point(x, y));
    return layer;
}

// A gradient over the window, from blue at the top left to a half-transparent orange at the bottom
// right, with colour layers inside it: a red one at z -1, drawn before the gradient and so seen only
// through its transparent end; a green one at z 0 turned by 30 degrees, holding a blue one of its own;
// and a yellow one at z 1 stretched along the diagonal.
Scene* demoScene() {
    Scene* scene = Scene::create();
    auto* gradient = new LayerGradient();
    gradient->initWithColorsAndVector(Color4B{30, 60, 160, 255}, Color4B{240, 140, 30, 90}, Point(1, -1));
    gradient->autorelease();
    scene->addChild(gradient);

    gradient->addChildWithZ(colourLayer(Color4B{220, 30, 30, 255}, 90, 60, 135, 15), -1);

    LayerColor* turned = colourLayer(Color4B{40, 200, 90, 255}, 80, 50, 30, 60);
    turned->setRotation(30.0f);
    turned->addChildWithZ(colourLayer(Color4B{40, 70, 230, 200}, 30, 20, 10, 10), 1);
    gradient->addChildWithZ(turned, 0);

    LayerColor* stretched = colourLayer(Color4B{250, 225, 40, 230}, 36, 36, 160, 95);
    stretched->setStretchFactor(1.6f);
    gradient->addChildWithZ(stretched, 1);
    return scene;
}

TEST_F(DemoSceneGlTest, MatchesTheGoldenPicture) {
    director()->runWithScene(demoScene());
    frame();
    frame();
    EXPECT_EQ(log.back(), "swap");
    EXPECT_TRUE(golden::matchesGolden("demo_layers", picture()));
}

} // namespace
