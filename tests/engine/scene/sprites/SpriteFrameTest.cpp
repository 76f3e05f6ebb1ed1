/*
 * Checks what a SpriteFrame holds when it is made empty, from a texture, or by copying another
 * frame. The texture's reference count shows who keeps it: it starts at 1 for the fixture, and the
 * expected counts include that reference.
 */
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/core/base/PoolManager.h"
#include "engine/scene/textures/Texture2D.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class SpriteFrameTest : public ::testing::Test {
protected:
    void SetUp() override { texture = new Texture2D(); }
    // Purging first destroys the autoreleased frames and with them their hold on the texture, so
    // the release after it drops the last reference.
    void TearDown() override {
        PoolManager::purge();
        texture->release();
    }
    Texture2D* texture = nullptr;
};

TEST_F(SpriteFrameTest, StartsEmpty) {
    SpriteFrame frame;
    EXPECT_EQ(frame.getTexture(), nullptr); // no texture and no file name: nothing is loaded
    EXPECT_TRUE(frame.getRect().equals(Rect()));
    EXPECT_TRUE(frame.getUntrimmedSize().equals(Size()));
    EXPECT_FALSE(frame.isRotated());
    EXPECT_TRUE(frame.getTextureFilename().empty());
}

TEST_F(SpriteFrameTest, TextureRectIsUntrimmedAndHoldsTheTexture) {
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(3, 4, 10, 20));
    EXPECT_EQ(texture->retainCount(), 2u);
    EXPECT_TRUE(frame->getRectInPixels().equals(Rect(3, 4, 10, 20)));
    EXPECT_FALSE(frame->isRotated());
    EXPECT_TRUE(frame->getOffset().equals(Point()));
    EXPECT_TRUE(frame->getUntrimmedSizeInPixels().equals(Size(10, 20)));
    // The frame's one reference belongs to the pool, so the purge destroys it and the texture
    // falls back from 2 to 1.
    PoolManager::purge();
    EXPECT_EQ(texture->retainCount(), 1u);
}

TEST_F(SpriteFrameTest, CopyIsIndependentAndSharesTheTexture) {
    SpriteFrame* frame =
        SpriteFrame::createWithTexturePixels(texture, Rect(1, 2, 3, 4), true, Point(5, 6), Size(7, 8));
    frame->setTextureFilename("page.png");
    // The copy starts at count 1 outside the pool, so the test has to release it itself.
    auto* copy = static_cast<SpriteFrame*>(frame->copy());
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_NE(copy, frame);
    EXPECT_EQ(copy->getTexture(), texture);
    // One reference each for the fixture, the frame and the copy.
    EXPECT_EQ(texture->retainCount(), 3u);
    EXPECT_EQ(copy->getTextureFilename(), "page.png");
    EXPECT_TRUE(copy->getRect().equals(Rect(1, 2, 3, 4)));
    EXPECT_TRUE(copy->isRotated());
    EXPECT_TRUE(copy->getOffset().equals(Point(5, 6)));
    EXPECT_TRUE(copy->getUntrimmedSize().equals(Size(7, 8)));

    copy->setRect(Rect(0, 0, 1, 1));
    EXPECT_TRUE(frame->getRect().equals(Rect(1, 2, 3, 4)));
    copy->release();
    EXPECT_EQ(texture->retainCount(), 2u);
}

} // namespace
