/*
 * Checks that sprites under a SpriteBatchNode produce the same pixels as equal sprites under a
 * plain node, but with one draw call. Each comparison hides one of the two parents, draws a frame,
 * takes the picture, then swaps them. The global drawCallCount gives the number of draws, and
 * GlCallLog records which GL calls were made. Other tests cover drawing nothing, uploads that wait
 * for the draw, and the texture an empty sprite falls back on.
 */
#include "tests/support/GlCallLog.h"
#include "tests/support/SceneGlTest.h"

#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteBatchNode.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/textures/DrawCallCount.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureAtlas.h"
#include "engine/scene/textures/TextureCache.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace engine;

namespace {

class SpriteBatchGlTest : public SceneGlTest {
protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so this check keeps
        // the texture from being made on a broken setup. The pointer then stays null, which
        // TearDown allows for.
        if (HasFatalFailure())
            return;
        // 32 × 32 straight-alpha texels, each of its own colour, so that any misplaced, mirrored or
        // turned texel shows.
        std::vector<unsigned char> rgba;
        // Red tells the columns apart and green the rows. With x and y at most 31 the values stay
        // within a byte: 8 × 31 = 248 and 255 - 4 × 31 = 131.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                rgba.insert(rgba.end(), {static_cast<unsigned char>(x * 8), static_cast<unsigned char>(y * 8),
                                         static_cast<unsigned char>(255 - x * 4), 255});
        texture = textureFromPixels(rgba, 32, 32);
    }
    void TearDown() override {
        if (texture)
            texture->release();
        SceneGlTest::TearDown();
    }

    // The sprites of addSprites that a test changes after the first frame.
    struct Sprites {
        // Includes the nested children, since without a batch every sprite costs a draw call of
        // its own.
        int count = 0;
        Sprite* trimmed = nullptr;
        Sprite* flippedX = nullptr;
        Sprite* tinted = nullptr;
        Sprite* nested = nullptr;
    };

    // Trimmed, rotated, flipped, tinted, half-transparent and nested sprites, overlapping, under parent.
    Sprites addSprites(Node* parent) {
        // Called once for the plain node and once for the batch, so both hold the same ten
        // sprites, added in the same order. Any difference between the pictures then comes from
        // the way of drawing.
        int count = 0;
        // Places, attaches and counts a sprite, and returns it so that the caller can go on
        // setting it up.
        auto add = [&](Node* to, Sprite* sprite, Point position, int z = 0) {
            sprite->setPosition(position);
            to->addChildWithZ(sprite, z);
            ++count;
            return sprite;
        };
        // trimmed: 8 × 8 texels shown inside a 12 × 10 frame, shifted by (2, -1)
        Sprite* trimmed = add(parent,
                              Sprite::createWithFrame(SpriteFrame::createWithTexturePixels(
                                  texture, Rect(0, 0, 8, 8), false, Point(2, -1), Size(12, 10))),
                              Point(30, 30));
        // rotated: 16 × 8 texels stored turned by 90 degrees
        Sprite* rotated = add(parent,
                              Sprite::createWithFrame(SpriteFrame::createWithTexturePixels(
                                  texture, Rect(8, 0, 8, 16), true, Point(0, 0), Size(8, 16))),
                              Point(60, 40));
        rotated->setScale(2);
        Sprite* flippedX =
            add(parent, Sprite::createWithTextureRect(texture, Rect(4, 4, 20, 12)), Point(100, 40));
        flippedX->setFlipX(true);
        Sprite* flippedBoth =
            add(parent, Sprite::createWithTextureRect(texture, Rect(4, 4, 20, 12)), Point(100, 70));
        flippedBoth->setFlipX(true);
        flippedBoth->setFlipY(true);
        Sprite* trimmedRotatedFlipped =
            add(parent,
                Sprite::createWithFrame(SpriteFrame::createWithTexturePixels(
                    texture, Rect(16, 16, 10, 6), true, Point(1, 2), Size(14, 12))),
                Point(150, 40));
        trimmedRotatedFlipped->setFlipY(true);
        Sprite* tinted = add(parent, Sprite::createWithTexture(texture), Point(40, 100));
        tinted->setColor(Color3B{255, 128, 0});
        // half-transparent, over the tinted one
        Sprite* faded = add(parent, Sprite::createWithTexture(texture), Point(56, 110), 1);
        faded->setOpacity(128);
        // a parent with children in front of and behind it
        Sprite* nested =
            add(parent, Sprite::createWithTextureRect(texture, Rect(0, 0, 16, 16)), Point(180, 110));
        // The scale and stretch sit on the parent, so the two children inherit them. The batch has
        // to reproduce the whole chain of transforms, not just a sprite's own.
        nested->setScaleX(2);
        nested->setStretchFactor(1.25f);
        nested->setStretchAxis(Point(0, 1));
        // z -1 puts this child behind its parent and z 1 puts the next one in front, so the batch
        // has to order its quads child, parent, child.
        add(nested, Sprite::createWithTextureRect(texture, Rect(16, 0, 16, 16)), Point(4, 4), -1)
            ->setOpacity(200);
        add(nested, Sprite::createWithTextureRect(texture, Rect(0, 16, 16, 16)), Point(14, 12), 1)
            ->setOpacity(128);
        return Sprites{count, trimmed, flippedX, tinted, nested};
    }

    // Changes that reach a sprite only through the node's transform setters.
    static void changeTransforms(const Sprites& sprites) {
        // Both sets of sprites need the same changes, or the next comparison fails on the
        // difference.
        sprites.trimmed->setScaleXY(1.5f, 0.75f);
        sprites.flippedX->setStretchFactor(1.25f);
        sprites.tinted->setIgnoreAnchorForPosition(true);
        sprites.nested->setStretchAxis(Point(1, 0));
    }

    // Draws the scene once with the batch hidden and once with the plain sprites hidden, and expects
    // the same pixels from `sprites` draw calls and from one.
    golden::Image expectBatchDrawsTheSame(Node* alone, SpriteBatchNode* batch, int sprites,
                                          const char* name) {
        SCOPED_TRACE(name);
        batch->setVisible(false);
        alone->setVisible(true);
        frame();
        EXPECT_EQ(drawCallCount, static_cast<uint32_t>(sprites));
        const golden::Image unbatched = picture();

        batch->setVisible(true);
        alone->setVisible(false);
        frame();
        EXPECT_EQ(drawCallCount, 1u);
        const golden::Image batched = picture();

        EXPECT_EQ(unbatched.rgb.size(), batched.rgb.size());
        int differing = 0;
        // The bound on both sizes avoids reading past the shorter picture when the check above has
        // failed. Counting the differing bytes gives one failure, not one for each byte.
        for (size_t i = 0; i < batched.rgb.size() && i < unbatched.rgb.size(); ++i)
            differing += unbatched.rgb[i] != batched.rgb[i];
        EXPECT_EQ(differing, 0);
        // The two pictures are written just on a mismatch. The file names come from `name`, so
        // calls need different names to keep their pictures apart.
        if (differing) {
            std::filesystem::create_directories("golden-actual");
            golden::writePng(std::string("golden-actual/") + name + "-unbatched.png", unbatched);
            golden::writePng(std::string("golden-actual/") + name + "-batched.png", batched);
        }
        return batched;
    }

    Texture2D* texture = nullptr;
};

TEST_F(SpriteBatchGlTest, BatchDrawsTheSamePixelsWithOneDrawCall) {
    Scene* scene = Scene::create();
    Node* alone = Node::create();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    const Sprites plain = addSprites(alone);
    const Sprites batched = addSprites(batch);
    scene->addChild(alone);
    scene->addChild(batch);
    director()->runWithScene(scene);

    // Two black pictures would match as well, so the check below reads the red byte at (40, 100),
    // where the tinted sprite is placed. Rows are stored from the top, hence kHeight - 1 - 100.
    const golden::Image first = expectBatchDrawsTheSame(alone, batch, plain.count, "sprite");
    // Something was drawn: the tinted sprite shows red.
    EXPECT_GT(first.rgb[(kHeight - 1 - 100) * kWidth * 3 + 40 * 3], 0);

    // Sprites changed after they were drawn are drawn as changed.
    changeTransforms(plain);
    changeTransforms(batched);
    const golden::Image second = expectBatchDrawsTheSame(alone, batch, plain.count, "sprite-changed");
    // Without this, changes that both ways of drawing ignored would go unnoticed, because the
    // pictures would still agree with each other.
    EXPECT_NE(second.rgb, first.rgb);
}

// Tries both routes with nothing to draw: the atlas directly with zero quads, and the batch node
// without children. The atlas must stay dirty, so that its data is still uploaded when there is
// something to draw.
TEST_F(SpriteBatchGlTest, DrawingNoQuadsMakesNoGLCall) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    TextureAtlas* atlas = batch->getTextureAtlas();
    ASSERT_TRUE(atlas->isDirty());
    drawCallCount = 0;
    // Logging starts after the batch is made, so the calls of its creation don't count.
    GlCallLog calls;
    atlas->drawNumberOfQuads(0, 0);
    batch->visit();
    EXPECT_EQ(calls.calls, std::vector<std::string>{});
    EXPECT_TRUE(atlas->isDirty());
    EXPECT_EQ(drawCallCount, 0u);
}

TEST_F(SpriteBatchGlTest, ABatchGrownManyTimesIsUploadedOnceAtItsDraw) {
    Scene* scene = Scene::create();
    Node* alone = Node::create();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    scene->addChild(alone);
    scene->addChild(batch);
    director()->runWithScene(scene);
    GlCallLog calls;
    // 240 sprites of a texel column each on a 24 × 10 grid: the atlas grows from 29 quads eight times.
    constexpr int kSprites = 240;
    // The cast gives both list entries the type Node*, which the braced list needs to deduce one
    // element type.
    for (Node* parent : {alone, static_cast<Node*>(batch)})
        for (int i = 0; i < kSprites; ++i) {
            Sprite* sprite =
                Sprite::createWithTextureRect(texture, Rect(static_cast<float>(i % 32), 0, 1, 4));
            // i / 24 divides as integers and gives rows 0 to 9, so x runs from 4 to 188 and y from
            // 4 to 112. Sprites of 1 × 4 at steps of 8 and 12 don't overlap, so a lost quad can't
            // hide behind another.
            sprite->setPosition(Point(4.0f + 8.0f * static_cast<float>(i % 24), 4.0f + 12.0f * (i / 24)));
            parent->addChild(sprite);
        }
    // A capacity above 145 proves that the atlas grew several times; without that the upload
    // counts below would say nothing about growth.
    ASSERT_GT(batch->getTextureAtlas()->getCapacity(), 29u * 5);
    // Adding sprites and growing the atlas must not upload anything, or each growth would send
    // data that the next one replaces.
    EXPECT_EQ(calls.count("bufferData"), 0);
    // Every quad, those past each earlier capacity too, reaches the screen.
    expectBatchDrawsTheSame(alone, batch, kSprites, "grown");
    EXPECT_EQ(calls.count("bufferData"), 2); // the vertices and the indices, at the first draw
    EXPECT_EQ(calls.count("bufferSubData"), 0);
    // Nothing changed since the last frame, so the batch is drawn again from the buffers it
    // already filled.
    frame();
    EXPECT_EQ(calls.count("bufferData"), 2);
}

// A sprite made from nothing still gets a texture, found in the texture cache under
// whiteTextureKey. Its content size stays zero although that texture is 2 texels wide.
TEST_F(SpriteBatchGlTest, EmptySpriteShowsTheSharedWhiteTexture) {
    Sprite* sprite = Sprite::create();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize().width, 0);
    EXPECT_EQ(sprite->getContentSize().height, 0);
    Texture2D* white = TextureCache::instance()->findTexture(whiteTextureKey);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(sprite->getTexture(), white);
    EXPECT_EQ(white->getPixelsWide(), 2u);
    // A second empty sprite gets the same object, not a new white texture.
    EXPECT_EQ(Sprite::create()->getTexture(), white);
}

} // namespace
