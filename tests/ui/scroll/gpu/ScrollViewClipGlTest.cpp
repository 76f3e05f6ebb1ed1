/*
 * Draws one scroll view inside another and compares the picture, pixel by pixel, with the colours
 * expected from their rectangles, then as a whole with a stored image. Both contents are larger
 * than their views, so colour outside a view means that its clipping failed.
 */
#include "tests/support/SceneGlTest.h"

#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "ui/scroll/ScrollView.h"

using namespace engine;
using namespace engine::ui;

namespace {

using ScrollViewClipGlTest = SceneGlTest;

// The image keeps its top row first with three bytes a pixel, so y from the bottom is turned
// round: y 0 reads row height - 1. Each channel may differ by 3; the sums are ints, so they do not
// wrap near 255.
bool isColour(const golden::Image& image, int x, int yFromBottom, uint8_t r, uint8_t g, uint8_t b) {
    const size_t at = (static_cast<size_t>(image.height - 1 - yFromBottom) * image.width + x) * 3;
    auto near = [](uint8_t a, uint8_t e) { return a + 3 >= e && a <= e + 3; };
    return near(image.rgb[at], r) && near(image.rgb[at + 1], g) && near(image.rgb[at + 2], b);
}

// An outer view (20, 20)-(140, 100) whose content is blue over the whole window holds an inner view
// (80, 60)-(180, 160) whose content is green over the whole window; a red square drawn after both,
// outside them, shows that the clipping ends with the views.
TEST_F(ScrollViewClipGlTest, NestedViewsDrawOnlyInsideTheIntersection) {
    Scene* scene = Scene::create();
    ScrollView* outer = ScrollView::create(Size(120, 80), nullptr);
    outer->setPosition(Point(20, 20));
    LayerColor* blue = LayerColor::createWithSize(Color4B{40, 60, 220, 255}, 240, 160);
    // Cancels the outer view's own position, so the blue starts at the window's corner.
    blue->setPosition(Point(-20, -20));
    outer->addChild(blue);

    ScrollView* inner = ScrollView::create(Size(100, 100), nullptr);
    inner->setPosition(Point(60, 40));
    LayerColor* green = LayerColor::createWithSize(Color4B{40, 200, 60, 255}, 240, 160);
    // The inner view stands at 20 + 60, 20 + 40 in the window, which this offset cancels.
    green->setPosition(Point(-80, -60));
    inner->addChild(green);
    outer->addChildWithZ(inner, 1);
    scene->addChild(outer);

    LayerColor* red = LayerColor::createWithSize(Color4B{220, 40, 40, 255}, 30, 30);
    red->setPosition(Point(200, 120));
    scene->addChildWithZ(red, 2);

    director()->runWithScene(scene);
    frame();
    const golden::Image image = picture();

    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Upper bounds are exclusive. Green is expected where both hold: x 80 to 139, y 60 to
            // 99.
            const bool inOuter = x >= 20 && x < 140 && y >= 20 && y < 100;
            const bool inInner = x >= 80 && x < 180 && y >= 60 && y < 160;
            const bool inRed = x >= 200 && x < 230 && y >= 120 && y < 150;
            SCOPED_TRACE(formatText("pixel %g, %g", x, y));
            if (inOuter && inInner)
                ASSERT_TRUE(isColour(image, x, y, 40, 200, 60));
            else if (inOuter)
                ASSERT_TRUE(isColour(image, x, y, 40, 60, 220));
            else if (inRed)
                ASSERT_TRUE(isColour(image, x, y, 220, 40, 40));
            else
                ASSERT_TRUE(isColour(image, x, y, 0, 0, 0));
        }
    EXPECT_TRUE(golden::matchesGolden("scroll_nested_clip", image));
}

} // namespace
