#include "tests/support/SceneGlTest.h"

#include "engine/scene/node/Camera.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"

#include <cmath>
#include <cstdlib>

using namespace engine;

namespace {

class CameraGlTest : public SceneGlTest {
protected:
    // A grey card of 120 × 80 centred in the window, with a red corner at its top left and a blue
    // bar along its bottom, whose content is shifted by the offset.
    static Node* card(const Point& contentOffset) {
        Node* node = Node::create();
        node->setContentSize(Size(120.0f, 80.0f));
        node->setAnchorPoint(Point(0.5f, 0.5f));
        node->setPosition(Point(kWidth / 2.0f, kHeight / 2.0f));
        auto add = [&](Color4B color, float x, float y, float w, float h) {
            LayerColor* layer = LayerColor::createWithSize(color, w, h);
            layer->setPosition(Point(x + contentOffset.x, y + contentOffset.y));
            node->addChild(layer);
        };
        add(Color4B{128, 128, 128, 255}, 0, 0, 120, 80);
        add(Color4B{255, 0, 0, 255}, 0, 60, 30, 20);
        add(Color4B{0, 0, 255, 255}, 0, 0, 120, 10);
        return node;
    }

    golden::Image draw(Node* node) {
        Scene* scene = Scene::create();
        scene->addChild(node);
        if (director()->getRunningScene())
            director()->replaceScene(scene);
        else
            director()->runWithScene(scene);
        frame();
        return picture();
    }

    // Share of pixels differing by more than 3 in a channel.
    static double differingShare(const golden::Image& a, const golden::Image& b) {
        size_t differing = 0;
        for (size_t i = 0; i < a.rgb.size(); i += 3)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(a.rgb[i + c] - b.rgb[i + c]) > 3) {
                    ++differing;
                    break;
                }
        return static_cast<double>(differing) / (a.rgb.size() / 3);
    }
};

// Looking from (20, 10) with up tilted 30 degrees to the right moves the card's content by
// (-20, -10) and turns it 30 degrees anticlockwise about the anchor: the same as a card rotated by
// -30 degrees (rotations are clockwise) whose content starts at (-20, -10).
TEST_F(CameraGlTest, MovedCameraDrawsTheLookAtView) {
    const float tilt = 30.0f * 3.14159265f / 180.0f;
    Node* viewed = card(Point(0.0f, 0.0f));
    viewed->retain(); // drawn again after its scene is gone
    viewed->getCamera()->setEyeXYZ(20.0f, 10.0f, 1.0f);
    viewed->getCamera()->setCenterXYZ(20.0f, 10.0f, 0.0f);
    viewed->getCamera()->setUpXYZ(std::sin(tilt), std::cos(tilt), 0.0f);
    golden::Image seen = draw(viewed);
    EXPECT_TRUE(golden::matchesGolden("camera_look_at", seen));

    Node* turned = card(Point(-20.0f, -10.0f));
    turned->setRotation(-30.0f);
    golden::Image expected = draw(turned);
    EXPECT_LT(differingShare(seen, expected), 0.002);

    // Restored, the camera leaves the card as it is.
    viewed->removeFromParentWithCleanup(false);
    viewed->getCamera()->restore();
    golden::Image restored = draw(viewed);
    viewed->release();
    golden::Image plain = draw(card(Point(0.0f, 0.0f)));
    EXPECT_EQ(differingShare(restored, plain), 0.0);
}

} // namespace
