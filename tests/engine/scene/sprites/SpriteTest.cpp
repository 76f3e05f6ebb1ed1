/*
 * Checks how a Sprite turns a texture region, rotation, flips, colour and opacity into the four
 * vertices of its quad. The tests read the quad back through getters, so nothing is drawn. The
 * fake texture measures 64 by 32, so expected coordinates are texels divided by 64 across and by
 * 32 down. Further tests cover needless recomputation, child reordering and failed creation.
 */
#include "tests/support/SceneTestSupport.h"
#include "tests/support/SpriteTestSupport.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"

using namespace engine;

namespace {

class SpriteTest : public SceneGraphTest {
protected:
    // The base class sets up first and tears down last, so the texture is made and released while
    // the surroundings it provides still stand.
    void SetUp() override {
        SceneGraphTest::SetUp();
        texture = new FakeTexture(64, 32);
    }
    void TearDown() override {
        texture->release();
        SceneGraphTest::TearDown();
    }

    FakeTexture* texture = nullptr;
};

struct TexCoords {
    float u, v;
};

// The corner name in `which` tells the four calls of a case apart in a failure message.
void expectCoords(const QuadVertex& vertex, TexCoords expected, const char* which) {
    EXPECT_FLOAT_EQ(vertex.u, expected.u) << which;
    EXPECT_FLOAT_EQ(vertex.v, expected.v) << which;
}

// The 10 × 10 region is centred in the untrimmed 20 × 10 frame, which leaves (20 - 10) / 2 = 5 on
// the left; the offset of 4 moves it to x = 9, so the quad spans 9 to 19. Vertically there is no
// slack and no offset, which gives 0.
TEST_F(SpriteTest, TrimmedFrameIsPlacedByItsOffsetAndFlipMirrorsIt) {
    SpriteFrame* frame =
        SpriteFrame::createWithTexturePixels(texture, Rect(0, 0, 10, 10), false, Point(4, 0), Size(20, 10));
    Sprite* sprite = Sprite::createWithFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 20);
    EXPECT_FLOAT_EQ(sprite->getOffsetPosition().x, 9);
    EXPECT_FLOAT_EQ(sprite->getOffsetPosition().y, 0);
    EXPECT_FLOAT_EQ(sprite->getQuad().bottomLeft.x, 9);
    EXPECT_FLOAT_EQ(sprite->getQuad().topRight.x, 19);
    EXPECT_FLOAT_EQ(sprite->getQuad().topRight.y, 10);
    EXPECT_FLOAT_EQ(sprite->getQuad().bottomLeft.u, 0);
    EXPECT_FLOAT_EQ(sprite->getQuad().bottomRight.u, 10.0f / 64);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));

    // A flip negates the offset as well: 5 - 4 = 1. The left corners stay on the left and the u
    // coordinates trade places instead.
    sprite->setFlipX(true);
    EXPECT_FLOAT_EQ(sprite->getOffsetPosition().x, 1);
    EXPECT_FLOAT_EQ(sprite->getQuad().bottomLeft.x, 1);
    EXPECT_FLOAT_EQ(sprite->getQuad().bottomLeft.u, 10.0f / 64);
    EXPECT_FLOAT_EQ(sprite->getQuad().bottomRight.u, 0);
}

TEST_F(SpriteTest, TextureCoordinatesFollowRotationAndFlips) {
    // Region (8, 4) of 10 × 6 in a 64 × 32 texture; stored rotated it covers 6 × 10 texels.
    const float l = 8.0f / 64, r = 18.0f / 64, t = 4.0f / 32, b = 10.0f / 32;
    // Stored rotated, the region's width and height change places, so its right edge lies at 8 + 6
    // = 14 and its bottom edge at 4 + 10 = 14.
    const float rr = 14.0f / 64, rb = 14.0f / 32;
    struct Case {
        const char* name;
        bool rotated, flipX, flipY;
        TexCoords topLeft, bottomLeft, topRight, bottomRight;
    };
    // In the rotated rows the top of the sprite lies along the right edge of the stored region,
    // and moving right on the sprite moves down the texture. Flipping x therefore exchanges t with
    // rb and leaves u alone, and flipping y exchanges l with rr.
    const Case cases[] = {
        {"plain", false, false, false, {l, t}, {l, b}, {r, t}, {r, b}},
        {"flip x", false, true, false, {r, t}, {r, b}, {l, t}, {l, b}},
        {"flip y", false, false, true, {l, b}, {l, t}, {r, b}, {r, t}},
        {"rotated", true, false, false, {rr, t}, {l, t}, {rr, rb}, {l, rb}},
        {"rotated, flip x swaps top and bottom", true, true, false, {rr, rb}, {l, rb}, {rr, t}, {l, t}},
        {"rotated, flip y swaps left and right", true, false, true, {l, t}, {rr, t}, {l, rb}, {rr, rb}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* sprite = new Sprite();
        ASSERT_TRUE(sprite->initWithTextureRectRotated(texture, Rect(8, 4, 10, 6), c.rotated));
        // The flips are set after the initialisation, so the quad read below shows that the
        // setters themselves rebuild the coordinates.
        sprite->setFlipX(c.flipX);
        sprite->setFlipY(c.flipY);
        const Quad& quad = sprite->getQuad();
        expectCoords(quad.topLeft, c.topLeft, "top left");
        expectCoords(quad.bottomLeft, c.bottomLeft, "bottom left");
        expectCoords(quad.topRight, c.topRight, "top right");
        expectCoords(quad.bottomRight, c.bottomRight, "bottom right");
        sprite->release();
    }
}

// Counts the rectangle updates that a flip triggers, then forwards the call so that the sprite
// still behaves as usual.
class CountingSprite : public Sprite {
public:
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) override {
        ++rectUpdates;
        Sprite::setTextureRect(rect, rotated, untrimmedSize);
    }
    int rectUpdates = 0;
};

// Of the three calls just the first changes anything: the second repeats the flag and
// setFlipY(false) matches the initial state. One update is therefore expected.
TEST_F(SpriteTest, SettingTheSameFlipAgainRecomputesNothing) {
    auto* sprite = new CountingSprite();
    ASSERT_TRUE(sprite->initWithTexture(texture));
    // Discards whatever the initialisation counted, so that the flips alone are measured.
    sprite->rectUpdates = 0;
    sprite->setFlipX(true);
    sprite->setFlipX(true);
    sprite->setFlipY(false);
    EXPECT_EQ(sprite->rectUpdates, 1);
    sprite->release();
}

TEST_F(SpriteTest, OpacityScalesTheColourOnlyWhenItModifiesRGB) {
    struct Case {
        bool modifiesRGB;
        Color4B expected;
    };
    const Case cases[] = {
        {false, Color4B{200, 100, 50, 128}}, {true, Color4B{100, 50, 25, 128}}, // trunc(channel × 128 / 255)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifiesRGB);
        Sprite* sprite = Sprite::createWithTexture(texture);
        // A texture without premultiplied alpha blends by source alpha and leaves the colour alone.
        EXPECT_EQ(sprite->getBlendFunc(), (BlendFunc{770, 771}));
        EXPECT_FALSE(sprite->isOpacityModifyRGB());
        // For the second case 200 × 128 / 255 = 100.4 is cut to 100, and 100 and 50 become 50 and
        // 25 the same way. Alpha carries the 128 in both modes.
        sprite->setOpacityModifyRGB(c.modifiesRGB);
        sprite->setColor(Color3B{200, 100, 50});
        sprite->setOpacity(128);
        for (const QuadVertex* v : {&sprite->getQuad().topLeft, &sprite->getQuad().bottomLeft,
                                    &sprite->getQuad().topRight, &sprite->getQuad().bottomRight})
            EXPECT_EQ(v->color, c.expected);
    }
}

// The arrival number serves as the trace of a reorder: it has to survive a call that leaves z at 3
// and change once z becomes 4.
TEST_F(SpriteTest, ReorderingAChildToItsOwnZChangesNothing) {
    Sprite* parent = Sprite::createWithTexture(texture);
    Sprite* child = Sprite::createWithTexture(texture);
    parent->addChildWithZ(child, 3);
    const uint32_t arrival = child->getArrivalOrder();
    parent->reorderChild(child, 3);
    EXPECT_EQ(child->getArrivalOrder(), arrival);
    parent->reorderChild(child, 4);
    EXPECT_NE(child->getArrivalOrder(), arrival);
    EXPECT_EQ(child->getZOrder(), 4);
}

// Creation reports failure with null, not with an empty sprite, both for a name the frame cache
// doesn't know and for a null frame.
TEST_F(SpriteTest, UnknownFrameNameCreatesNothing) {
    EXPECT_EQ(Sprite::createWithFrameName("no such frame.png"), nullptr);
    EXPECT_EQ(Sprite::createWithFrame(nullptr), nullptr);
}

} // namespace
