/*
 * Checks that a nine-slice sprite looks the same whether its frame is stored upright or turned in
 * the sheet. The test paints a picture of nine coloured cells in both layouts, draws each
 * stretched to 100 × 70, and compares the two renderings with each other and the upright one with
 * a golden image. It does so once with default insets and once with explicit ones.
 */
#include "tests/support/SceneGlTest.h"

#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/textures/Texture2D.h"
#include "ui/controls/Scale9Sprite.h"

#include <cstdlib>

using namespace engine;
using namespace engine::ui;

namespace {

// A 12 × 9 picture of nine 4 × 3 cells, each its own colour, so that every piece shows where it went.
constexpr int kW = 12;
constexpr int kH = 9;

// Cells are numbered row by row from 0 to 8. Texel (5, 4) is in cell 1 × 3 + 1 = 4 and gets red
// 140, green 30 and blue 60; the highest red, 40 + 8 × 25 = 240, still fits a byte.
void cellColour(int x, int y, unsigned char* out) {
    const int cell = (y / 3) * 3 + x / 4;
    out[0] = static_cast<unsigned char>(40 + cell * 25);
    out[1] = static_cast<unsigned char>(cell % 2 ? 220 : 30);
    out[2] = static_cast<unsigned char>(cell % 3 == 0 ? 200 : 60);
    out[3] = 255;
}

class Scale9SpriteGlTest : public SceneGlTest {
protected:
    // The picture as stored in a sheet: as is, or turned a quarter clockwise into a kH × kW area.
    Texture2D* sheet(bool rotated) {
        const int wide = rotated ? kH : kW;
        const int high = rotated ? kW : kH;
        std::vector<unsigned char> rgba(static_cast<size_t>(wide * high * 4));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // A clockwise quarter turn makes the top row the right column: (0, 0) goes to (8,
                // 0) and (11, 0) to (8, 11).
                const int tx = rotated ? kH - 1 - y : x;
                const int ty = rotated ? x : y;
                cellColour(x, y, &rgba[static_cast<size_t>((ty * wide + tx) * 4)]);
            }
        Texture2D* texture = textureFromPixels(rgba, wide, high);
        texture->autorelease();
        return texture;
    }

    golden::Image draw(bool rotated, const Rect& insets) {
        Texture2D* texture = sheet(rotated);
        SpriteFrame* piece =
            SpriteFrame::createWithTexturePixels(texture, Rect(0, 0, kW, kH), rotated, Point(), Size(kW, kH));
        Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(piece);
        EXPECT_NE(sprite, nullptr);
        // An empty rectangle means that the sprite is left to its default cut.
        if (insets.size.width > 0)
            sprite->setCapInsets(insets);
        sprite->setPreferredSize(Size(100, 70));
        sprite->setPosition(Point(120, 80));
        Scene* scene = Scene::create();
        scene->addChild(sprite);
        // Only the first of the four draws finds no running scene; the later ones replace the
        // scene of the draw before.
        if (director()->getRunningScene())
            director()->replaceScene(scene);
        else
            director()->runWithScene(scene);
        frame();
        frame();
        return picture();
    }
};

TEST_F(Scale9SpriteGlTest, ARotatedFrameDrawsLikeAnUnrotatedOne) {
    // A third of 12 × 9 is 4 × 3, so these explicit insets cut where the default does, and one
    // golden image serves both passes.
    for (const Rect& insets : {Rect(), Rect(4, 3, 4, 3)}) {
        const golden::Image plain = draw(false, insets);
        const golden::Image turned = draw(true, insets);
        ASSERT_EQ(plain.rgb.size(), turned.rgb.size());
        size_t differing = 0;
        // Sampling may differ slightly between the layouts: a colour byte counts only when it is
        // off by more than 3, and one byte in 500 may be.
        for (size_t i = 0; i < plain.rgb.size(); ++i)
            differing += std::abs(int(plain.rgb[i]) - int(turned.rgb[i])) > 3 ? 1 : 0;
        EXPECT_LE(differing, plain.rgb.size() / 500);
        EXPECT_TRUE(golden::matchesGolden("scale9_thirds", plain));
    }
}

} // namespace
