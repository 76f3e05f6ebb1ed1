/*
 * Checks how a nine-slice sprite cuts a frame into pieces, stretches them and keeps its settings.
 * The tests change a sprite through its setters and read the result back from its numbered pieces.
 * A new preferred size changes the content size at once but reaches the pieces at the next draw,
 * so scales and positions are read after frame().
 */
#include "tests/ui/controls/ControlTestSupport.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "ui/controls/Scale9Sprite.h"

using namespace engine;
using namespace engine::ui;

namespace {

class Scale9SpriteTest : public ControlTest {
protected:
    Scale9Sprite* panel(const Rect& rect) {
        Scale9Sprite* made =
            Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
        scene->addChild(made);
        return made;
    }
};

TEST_F(Scale9SpriteTest, ZeroInsetsCutTheImageInThirds) {
    Scale9Sprite* sprite = panel(Rect(4, 8, 30, 12));
    EXPECT_TRUE(sprite->getCapInsets().equals(Rect()));
    // top-left, centre and bottom-right: 10 × 4 each, from the frame's origin.
    EXPECT_TRUE(sprite->piece(6)->getTextureRect().equals(Rect(4, 8, 10, 4)));
    EXPECT_TRUE(sprite->piece(0)->getTextureRect().equals(Rect(14, 12, 10, 4)));
    EXPECT_TRUE(sprite->piece(7)->getTextureRect().equals(Rect(24, 16, 10, 4)));
    EXPECT_EQ(sprite->getContentSize().width, 30);
    EXPECT_EQ(sprite->getPreferredSize().height, 12);
}

TEST_F(Scale9SpriteTest, PreferredSizeStretchesTheMiddleAtTheNextDraw) {
    Scale9Sprite* sprite = panel(Rect(0, 0, 30, 30));
    sprite->setPreferredSize(Size(50, 70));
    EXPECT_EQ(sprite->getContentSize().width, 50);
    frame();
    // The corners keep their 10 points and the middle takes the rest: (50 − 20) / 10 = 3 across
    // and (70 − 20) / 10 = 5 up.
    EXPECT_FLOAT_EQ(sprite->piece(0)->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(sprite->piece(0)->getScaleY(), 5.0f);
    EXPECT_FLOAT_EQ(sprite->piece(5)->getPositionX(), 40.0f);
    EXPECT_FLOAT_EQ(sprite->piece(5)->getPositionY(), 60.0f);
}

TEST_F(Scale9SpriteTest, SizesBelowTheCornersGiveNegativeScales) {
    Scale9Sprite* sprite = panel(Rect(0, 0, 30, 30));
    sprite->setPreferredSize(Size(10, 30));
    frame();
    // The middle is not clamped at zero: (10 − 20) / 10 = −1, which mirrors it, and the right
    // column lands at 10 − 10 = 0.
    EXPECT_FLOAT_EQ(sprite->piece(0)->getScaleX(), -1.0f);
    EXPECT_FLOAT_EQ(sprite->piece(4)->getScaleX(), -1.0f);
    EXPECT_FLOAT_EQ(sprite->piece(7)->getPositionX(), 0.0f);
}

TEST_F(Scale9SpriteTest, MarginsBecomeCapInsetsAndZeroMarginsGoBackToThirds) {
    Scale9Sprite* sprite = panel(Rect(0, 0, 30, 30));
    sprite->setPreferredSize(Size(60, 40));
    sprite->setInsetLeft(5);
    // One margin is enough to leave the thirds: the centre starts 5 from the left and takes the
    // remaining 30 − 5 = 25.
    EXPECT_TRUE(sprite->getCapInsets().equals(Rect(5, 0, 25, 30)));
    EXPECT_EQ(sprite->getContentSize().width, 60); // kept over the rebuild
    sprite->setInsetLeft(0);
    EXPECT_TRUE(sprite->getCapInsets().equals(Rect()));
    EXPECT_TRUE(sprite->piece(0)->getTextureRect().equals(Rect(10, 10, 10, 10)));
}

TEST_F(Scale9SpriteTest, ColourAndOpacityReachThePiecesAndSurviveARebuild) {
    Scale9Sprite* sprite = panel(Rect(0, 0, 30, 30));
    sprite->setColor(Color3B{10, 20, 30});
    sprite->setOpacity(40);
    // Changing a margin rebuilds the pieces, so colour and opacity are set first to show that the
    // new pieces get them too.
    sprite->setInsetTop(3);
    EXPECT_EQ(sprite->piece(0)->getColor(), (Color3B{10, 20, 30}));
    EXPECT_EQ(sprite->piece(8)->getOpacity(), 40);
}

TEST_F(Scale9SpriteTest, AnEmptySpriteHasNoPiecesAndAMissingFrameNameFails) {
    Scale9Sprite* empty = Scale9Sprite::createEmpty();
    scene->addChild(empty);
    frame();
    EXPECT_EQ(empty->piece(0), nullptr);
    EXPECT_EQ(Scale9Sprite::create("no such frame.png"), nullptr);
}

} // namespace
