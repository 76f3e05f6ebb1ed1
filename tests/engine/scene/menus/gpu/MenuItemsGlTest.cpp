/*
 * Renders one menu that holds image, sprite, toggle and label items in different states and
 * compares the picture with a stored one. The fixture builds a two-coloured texture, and helpers
 * cut sprite frames from it, make plain blocks and send a touch through the director's dispatcher.
 * The test draws a frame, presses one item through that touch path, then draws again, so the
 * compared picture comes from the frame after the press.
 */
#include "tests/support/SceneGlTest.h"

#include "engine/core/containers/Set.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemImage.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/menus/MenuItemToggle.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/SpriteFrame.h"

#include <vector>

using namespace engine;

namespace {

class MenuItemsGlTest : public SceneGlTest {
protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        // A fatal failure in the base set-up returns only from that function, so it is checked
        // here before the texture is made. TearDown still runs then, which is why it tests the
        // pointer for null.
        if (HasFatalFailure())
            return;
        // 16 × 8 texels: the left half red (the normal image), the right half green (the selected one).
        std::vector<unsigned char> rgba;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                rgba.insert(rgba.end(), {static_cast<unsigned char>(x < 8 ? 220 : 30),
                                         static_cast<unsigned char>(x < 8 ? 40 : 200), 40, 255});
        texture = textureFromPixels(rgba, 16, 8);
    }
    void TearDown() override {
        // The texture is released before the base tears down what it set up.
        if (texture)
            texture->release();
        SceneGlTest::TearDown();
    }

    // Each frame is 8 × 8 texels and the scale is 4, so the item shows as a square of 32 points,
    // the size of the sprite and toggle blocks beside it.
    MenuItemImage* imageItem(const Point& position) {
        MenuItemImage* item = MenuItemImage::create();
        item->setNormalSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 8)));
        item->setSelectedSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(8, 0, 8, 8)));
        item->setScale(4.0f);
        item->setPosition(position);
        return item;
    }

    static MenuItemSprite* block(const Color4B& color, float width, float height) {
        return MenuItemSprite::createWithImages(LayerColor::createWithSize(color, width, height), nullptr,
                                                nullptr);
    }

    // A touch beginning at a GL point of the 240 × 160 view.
    void pressAt(const Point& at) {
        // GL points count y upwards and touches count it downwards, so y is flipped: GL (90, 110)
        // in a view 160 high becomes touch (90, 50). The set holds the touch after the release
        // here and lets it go when it leaves scope.
        auto* touch = new Touch();
        touch->setTouchInfo(0, at.x, static_cast<float>(kHeight) - at.y);
        Set touches;
        touches.addObject(touch);
        touch->release();
        director()->getTouchDispatcher()->touchesBegan(&touches, nullptr);
    }

    Texture2D* texture = nullptr;
};

// From the left, top row: an image item, the same pressed (its selected frame), a disabled sprite
// item (its grey disabled image), a toggle stepped once (yellow, its second sub-item); below, a
// disabled label item whose white label is greyed.
TEST_F(MenuItemsGlTest, ItemsShowTheImagesOfTheirStates) {
    Scene* scene = Scene::create();
    MenuItemImage* normal = imageItem(Point(-80, 30));
    MenuItemImage* pressed = imageItem(Point(-30, 30));

    MenuItemSprite* disabled =
        MenuItemSprite::createWithImages(LayerColor::createWithSize(Color4B{220, 40, 40, 255}, 32, 32),
                                         LayerColor::createWithSize(Color4B{30, 200, 40, 255}, 32, 32),
                                         LayerColor::createWithSize(Color4B{90, 90, 90, 255}, 32, 32));
    disabled->setEnabled(false);
    disabled->setPosition(Point(20, 30));

    // The two leading nulls are the target and the selector, so stepping the toggle calls nobody;
    // the last null ends the item list. One activate() moves it from the blue block to the yellow
    // one.
    MenuItemToggle* toggle =
        MenuItemToggle::createWithItems(nullptr, nullptr, block(Color4B{40, 40, 220, 255}, 32, 32),
                                        block(Color4B{230, 220, 40, 255}, 32, 32), nullptr);
    toggle->activate();
    toggle->setPosition(Point(70, 30));

    MenuItemLabel* label =
        MenuItemLabel::createWithLabel(LayerColor::createWithSize(Color4B{255, 255, 255, 255}, 120, 20));
    label->setEnabled(false);
    label->setPosition(Point(0, -40));

    scene->addChild(Menu::createWithItems(normal, pressed, disabled, toggle, label, nullptr));
    director()->runWithScene(scene);
    frame();
    // Item positions count from the menu's origin at the middle of the view, (120, 80), so the
    // item at (-30, 30) is pressed at GL (90, 110).
    pressAt(Point(120 - 30, 80 + 30));
    // Stops here if the press missed, so that a failed touch is not reported as a difference
    // between pictures.
    ASSERT_TRUE(pressed->isSelected());
    frame();
    EXPECT_TRUE(golden::matchesGolden("menu_items", picture()));
}

} // namespace
