#include "tests/support/SceneTestSupport.h"
#include "tests/support/SpriteTestSupport.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteBatchNode.h"
#include "engine/scene/textures/TextureAtlas.h"

#include <cstdlib>
#include <vector>

using namespace engine;

namespace {

class SpriteBatchNodeTest : public FakeTextureTest {
protected:
    // A sprite showing texel column `column`, so that its quad can be told apart from the others.
    Sprite* sprite(int column) {
        return Sprite::createWithTextureRect(texture, Rect(static_cast<float>(column), 0, 1, 1));
    }

    static float columnOf(const Quad& quad) { return quad.bottomLeft.u * 64; }

    // Every descendant's atlas index is its place, and its quad is there in the atlas.
    static void expectConsistent(SpriteBatchNode* batch) {
        Array* descendants = batch->getDescendants();
        ASSERT_EQ(batch->getTextureAtlas()->getTotalQuads(), descendants->count());
        for (uint32_t i = 0; i < descendants->count(); ++i) {
            auto* s = static_cast<Sprite*>(descendants->objectAtIndex(i));
            EXPECT_EQ(s->getAtlasIndex(), i);
            EXPECT_FLOAT_EQ(columnOf(batch->getTextureAtlas()->peekQuads()[i]), columnOf(s->getQuad())) << i;
        }
    }

    static std::vector<Sprite*> descendants(SpriteBatchNode* batch) {
        std::vector<Sprite*> result;
        for (Object* object : *batch->getDescendants())
            result.push_back(static_cast<Sprite*>(object));
        return result;
    }
};

TEST_F(SpriteBatchNodeTest, AtlasStartsAt29QuadsAndGrowsByAThird) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29u);
    // A straight-alpha texture blends by source alpha.
    EXPECT_EQ(batch->getBlendFunc(), (BlendFunc{770, 771}));
    for (int i = 0; i < 29; ++i)
        batch->addChild(sprite(i));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29u);
    batch->addChild(sprite(29));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40u);
    expectConsistent(batch);
}

TEST_F(SpriteBatchNodeTest, SpritesFollowTheirNegativeChildrenAndPrecedeTheOthers) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    Sprite* first = sprite(0);
    Sprite* parent = sprite(1);
    Sprite* below = sprite(2);
    Sprite* above = sprite(3);
    Sprite* grandchild = sprite(4);
    batch->addChild(first);
    batch->addChild(parent);
    parent->addChildWithZ(above, 1);
    parent->addChildWithZ(below, -1);
    below->addChildWithZ(grandchild, -2);
    EXPECT_EQ(descendants(batch), (std::vector<Sprite*>{first, parent, above, below, grandchild}));

    batch->sortChildren();
    EXPECT_EQ(descendants(batch), (std::vector<Sprite*>{first, grandchild, below, parent, above}));
    expectConsistent(batch);

    // Moving the first sprite in front of everything moves its quad to the end.
    batch->reorderChild(first, 5);
    batch->sortChildren();
    EXPECT_EQ(descendants(batch), (std::vector<Sprite*>{grandchild, below, parent, above, first}));
    expectConsistent(batch);
}

TEST_F(SpriteBatchNodeTest, RemovingASpriteShiftsTheLaterIndices) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    Sprite* a = sprite(0);
    Sprite* b = sprite(1);
    Sprite* bChild = sprite(2);
    Sprite* c = sprite(3);
    batch->addChild(a);
    batch->addChild(b);
    b->addChild(bChild);
    batch->addChild(c);
    batch->sortChildren();
    b->retain();

    batch->removeChild(b);
    EXPECT_EQ(descendants(batch), (std::vector<Sprite*>{a, c}));
    expectConsistent(batch);
    for (Sprite* removed : {b, bChild}) {
        EXPECT_EQ(removed->getBatchNode(), nullptr);
        EXPECT_EQ(removed->getAtlasIndex(), Sprite::noAtlasIndex);
    }
    b->release();

    batch->removeAllChildren();
    EXPECT_EQ(batch->getDescendants()->count(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
}

TEST_F(SpriteBatchNodeTest, SpriteOutlivingItsBatchIsDetached) {
    auto* batch = new SpriteBatchNode();
    ASSERT_TRUE(batch->initWithTexture(texture, 0));
    Sprite* kept = sprite(0);
    kept->retain();
    batch->addChild(kept);
    batch->release();
    EXPECT_EQ(kept->getBatchNode(), nullptr);
    EXPECT_EQ(kept->getTextureAtlas(), nullptr);
    kept->setPosition(Point(1, 1));
    kept->setColor(Color3B{1, 2, 3});
    kept->release();
}

TEST_F(SpriteBatchNodeTest, DirtySpritesWriteTheirTransformedQuads) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    Sprite* parent = Sprite::createWithTextureRect(texture, Rect(0, 0, 10, 10));
    Sprite* child = Sprite::createWithTextureRect(texture, Rect(0, 0, 4, 4));
    batch->addChild(parent);
    parent->addChild(child);
    parent->setPosition(Point(100, 50));
    child->setPosition(Point(2, 2));
    batch->sortChildren();
    parent->updateTransform();
    const Quad* quads = batch->getTextureAtlas()->peekQuads();
    // The parent's anchor is its centre: its quad starts at (95, 45); the child's centre is at (2, 2)
    // of the parent's content, so it starts at (95 + 0, 45 + 0).
    EXPECT_FLOAT_EQ(quads[parent->getAtlasIndex()].bottomLeft.x, 95);
    EXPECT_FLOAT_EQ(quads[parent->getAtlasIndex()].topRight.y, 55);
    EXPECT_FLOAT_EQ(quads[child->getAtlasIndex()].bottomLeft.x, 95);
    EXPECT_FLOAT_EQ(quads[child->getAtlasIndex()].topRight.x, 99);

    // Inside an invisible parent the child collapses to the origin.
    parent->setVisible(false);
    parent->updateTransform();
    EXPECT_EQ(quads[child->getAtlasIndex()].topRight.x, 0);
    EXPECT_TRUE(child->shouldBeHidden());
    parent->setVisible(true);
    parent->updateTransform();
    EXPECT_FLOAT_EQ(quads[child->getAtlasIndex()].topRight.x, 99);
}

TEST_F(SpriteBatchNodeTest, FailedGrowthWritesNothingAndKeepsTheSpriteOut) {
    struct Case {
        const char* name;
        int failures; // allocations that fail from the growth on
        uint32_t capacityAfter;
    };
    const Case cases[] = {
        {"old capacity restored", 1, 1},
        {"nothing can be allocated", 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 1);
        Sprite* present = sprite(5);
        batch->addChild(present);
        TextureAtlas::allocator = failingAllocator;
        allocationFailures = c.failures;
        Sprite* refused = sprite(6);
        batch->addChild(refused);
        allocationFailures = 0;
        TextureAtlas::allocator = savedAllocator;

        EXPECT_EQ(batch->getChildCount(), 1u);
        EXPECT_EQ(refused->getBatchNode(), nullptr);
        EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), c.capacityAfter);
        if (c.capacityAfter > 0) {
            // The present sprite's quad is written again before the next draw.
            EXPECT_TRUE(present->isDirty());
            present->updateTransform();
            expectConsistent(batch);
        }
        // Later changes and sorting stay within what the atlas holds.
        present->setPosition(Point(3, 3));
        present->updateTransform();
        batch->reorderChild(present, 2);
        batch->sortChildren();
    }
}

} // namespace
