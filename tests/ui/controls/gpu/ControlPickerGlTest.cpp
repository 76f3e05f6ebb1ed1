#include "tests/support/SceneGlTest.h"

#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/textures/Texture2D.h"
#include "ui/controls/ControlArrowPicker.h"
#include "ui/controls/ControlIndicatorPicker.h"
#include "ui/controls/Scale9Sprite.h"

#include <array>
#include <vector>

using namespace engine;
using namespace engine::ui;

namespace {

using Rgba = std::array<unsigned char, 4>;

// Both pickers with three items, the middle one chosen: the arrow picker above (its left arrow
// green then red, the right one red then green; blue dots with the chosen one white), the indicator
// picker below (the same arrows at its edges, white dots with a red marker over the middle one).
class ControlPickerGlTest : public SceneGlTest {
protected:
    // A picture of w × h texels whose left half is one colour and right half another, so that a mirrored
    // copy shows the colours swapped.
    static Texture2D* halves(int w, int h, Rgba left, Rgba right) {
        std::vector<unsigned char> rgba;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba& c = x < w / 2 ? left : right;
                rgba.insert(rgba.end(), c.begin(), c.end());
            }
        Texture2D* texture = textureFromPixels(rgba, w, h);
        texture->autorelease();
        return texture;
    }

    static Texture2D* plain(int w, int h, Rgba colour) { return halves(w, h, colour, colour); }
    Sprite* arrow() {
        return Sprite::createWithTexture(halves(8, 8, Rgba{255, 0, 0, 255}, Rgba{0, 200, 0, 255}));
    }
    Sprite* square(int side, Rgba colour) { return Sprite::createWithTexture(plain(side, side, colour)); }
    Scale9Sprite* slice(Rgba colour) {
        return Scale9Sprite::createWithSpriteFrame(
            SpriteFrame::createWithTexture(plain(6, 6, colour), Rect(0, 0, 6, 6)));
    }
    // Items of different widths, so that the picture shows which one is chosen.
    std::vector<Node*> items() {
        return {square(8, Rgba{255, 220, 0, 255}),
                Sprite::createWithTexture(plain(40, 8, Rgba{255, 220, 0, 255})),
                square(16, Rgba{255, 220, 0, 255})};
    }
};

TEST_F(ControlPickerGlTest, BothPickersShowTheChosenItemBetweenTheirArrowsOverTheirDots) {
    Scene* scene = Scene::create();
    director()->runWithScene(scene);

    ControlArrowPicker* arrowPicker = ControlArrowPicker::create(
        arrow(), square(4, Rgba{255, 255, 255, 255}), slice(Rgba{90, 90, 90, 255}),
        slice(Rgba{150, 150, 150, 255}), slice(Rgba{150, 150, 150, 255}), Size(200, 30), nullptr);
    ASSERT_NE(arrowPicker, nullptr);
    arrowPicker->maxItemScale = 1.0f;
    for (Node* item : items())
        arrowPicker->addItem(item);
    arrowPicker->layoutDots();
    arrowPicker->setAnchorPoint(Point(0, 0));
    arrowPicker->setPosition(Point(20, 100));
    arrowPicker->layoutItems();
    arrowPicker->setSelectedIndex(1, false);
    scene->addChild(arrowPicker);

    std::vector<Node*> list = items();
    auto* indicator = new ControlIndicatorPicker();
    ASSERT_TRUE(indicator->init(arrow(), square(4, Rgba{255, 255, 255, 255}), square(6, Rgba{255, 0, 0, 255}),
                                Size(200, 30), list));
    indicator->autorelease();
    indicator->setAnchorPoint(Point(0, 0));
    indicator->setPosition(Point(20, 30));
    indicator->setSelectedIndex(1, false);
    scene->addChild(indicator);

    frame();
    frame();
    EXPECT_TRUE(golden::matchesGolden("choice_pickers", picture()));
}

} // namespace
