/*
 * Checks that a sprite batch keeps three things in step: its flat list of descendants, the quads
 * in its texture atlas and the atlas index stored in each sprite. The tests add, remove, reorder
 * and sort sprites, then let expectConsistent compare the three. Other tests follow transforms
 * into the atlas through updateTransform. The last two replace the static TextureAtlas::allocator
 * to make growth fail, and put it back before checking that the batch has returned to its earlier
 * state.
 */
#include "tests/support/SceneTestSupport.h"
#include "tests/support/SpriteTestSupport.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteBatchNode.h"
#include "engine/scene/textures/TextureAtlas.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

using namespace engine;

namespace {

class SpriteBatchNodeTest : public FakeTextureTest {
protected:
    // A sprite showing texel column `column`, so that its quad can be told apart from the others.
    Sprite* sprite(int column) {
        // One texel wide and high, so the left texture coordinate alone identifies the sprite.
        return Sprite::createWithTextureRect(texture, Rect(static_cast<float>(column), 0, 1, 1));
    }

    // Turns the left u coordinate back into the column, taking the texture to be 64 texels wide:
    // column 5 has u = 5 / 64, and times 64 that is 5 again.
    static float columnOf(const Quad& quad) { return quad.bottomLeft.u * 64; }

    // Every descendant's atlas index is its place, and its quad is there in the atlas.
    static void expectConsistent(SpriteBatchNode* batch) {
        Array* descendants = batch->getDescendants();
        // Asserted first because the loop reads one quad per descendant from the atlas. A failure
        // here leaves only this helper; the calling test goes on.
        ASSERT_EQ(batch->getTextureAtlas()->getTotalQuads(), descendants->count());
        for (uint32_t i = 0; i < descendants->count(); ++i) {
            auto* s = static_cast<Sprite*>(descendants->objectAtIndex(i));
            EXPECT_EQ(s->getAtlasIndex(), i);
            // Only the texture column is compared, not the position, so this check finds a quad in
            // the wrong slot but says nothing about transforms.
            EXPECT_FLOAT_EQ(columnOf(batch->getTextureAtlas()->peekQuads()[i]), columnOf(s->getQuad())) << i;
        }
    }

    // Copies the list into a vector so that a whole order can be compared with ==. The pointers
    // are borrowed and not retained.
    static std::vector<Sprite*> descendants(SpriteBatchNode* batch) {
        std::vector<Sprite*> result;
        for (Object* object : *batch->getDescendants())
            result.push_back(static_cast<Sprite*>(object));
        return result;
    }
};

TEST_F(SpriteBatchNodeTest, AtlasStartsAt29QuadsAndGrowsByAThird) {
    // A requested capacity of 0 does not give an empty atlas but the starting size checked below.
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29u);
    // A straight-alpha texture blends by source alpha.
    EXPECT_EQ(batch->getBlendFunc(), (BlendFunc{770, 771}));
    for (int i = 0; i < 29; ++i)
        batch->addChild(sprite(i));
    // The 29th sprite fills the atlas exactly without growing it; only the next one does. The 40
    // expected then equals (29 + 1) * 4 / 3, whereas 29 * 4 / 3 would stop at 38.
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
    // Before sorting, the two children stand in the order they were added, below after above,
    // whatever their z.
    EXPECT_EQ(descendants(batch), (std::vector<Sprite*>{first, parent, above, below, grandchild}));

    // Sorting applies the rule at each level: grandchild has z -2 and goes before below, below has
    // z -1 and goes before parent, and above with z 1 follows parent.
    batch->sortChildren();
    EXPECT_EQ(descendants(batch), (std::vector<Sprite*>{first, grandchild, below, parent, above}));
    expectConsistent(batch);

    // Moving the first sprite in front of everything moves its quad to the end.
    batch->reorderChild(first, 5);
    batch->sortChildren();
    // The others keep their relative order and each moves down by one index, while first goes from
    // index 0 to 4.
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
    // Keeps b, and through it bChild, alive after the removal so that both can still be questioned
    // below.
    b->retain();

    batch->removeChild(b);
    EXPECT_EQ(descendants(batch), (std::vector<Sprite*>{a, c}));
    // The removal takes two quads out at once, so c moves from index 3 to index 1 and its quad
    // must move with it.
    expectConsistent(batch);
    // Removing a sprite detaches its whole subtree, so the child loses its batch and index just
    // like b itself.
    for (Sprite* removed : {b, bChild}) {
        EXPECT_EQ(removed->getBatchNode(), nullptr);
        EXPECT_EQ(removed->getAtlasIndex(), Sprite::noAtlasIndex);
    }
    b->release();

    batch->removeAllChildren();
    EXPECT_EQ(batch->getDescendants()->count(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
}

// Many sprites taken out in one order or another (some while others come in) leave the rest in their
// order, each at its quad, whenever the batch is looked at, and the removed ones out of it.
TEST_F(SpriteBatchNodeTest, ManyRemovalsInAnyOrderKeepTheRestInOrderAtTheirQuads) {
    struct Case {
        const char* name;
        std::function<bool(int)> removed; // of sprites 0..39
        bool fromTheBack;
        int addAfter; // a sprite comes in after this many removals (-1: none)
    };
    // "every other" also takes out all the sprites that have a child (0, 10, 20 and 30), and "the
    // first half" takes out two of these. "a few" removes 31, 22, 13 and 4 in that order, none of
    // which has a child, with the new sprite coming in right after 31.
    const Case cases[] = {
        {"all from the front", [](int) { return true; }, false, -1},
        {"all from the back", [](int) { return true; }, true, -1},
        {"every other", [](int i) { return i % 2 == 0; }, false, 5},
        {"the first half, one coming in", [](int i) { return i < 20; }, false, 3},
        {"a few", [](int i) { return i % 9 == 4; }, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
        std::vector<Sprite*> sprites;
        // Forty sprites and four children make 44 quads, more than the 29 the atlas starts with,
        // so it also grows during the setup.
        for (int i = 0; i < 40; ++i) {
            sprites.push_back(sprite(i));
            batch->addChild(sprites.back());
            if (i % 10 == 0)
                sprites.back()->addChild(sprite(100 + i)); // a subtree goes with its sprite
        }
        batch->sortChildren();
        std::vector<int> order;
        for (int i = 0; i < 40; ++i)
            if (c.removed(i))
                order.push_back(i);
        if (c.fromTheBack)
            std::reverse(order.begin(), order.end());
        Sprite* added = nullptr;
        int removals = 0;
        for (int i : order) {
            // Held over the removal, so that the checks after it read a live object even if the
            // batch had the last reference.
            sprites[static_cast<size_t>(i)]->retain();
            batch->removeChild(sprites[static_cast<size_t>(i)]);
            EXPECT_EQ(sprites[static_cast<size_t>(i)]->getBatchNode(), nullptr);
            EXPECT_EQ(sprites[static_cast<size_t>(i)]->getAtlasIndex(), Sprite::noAtlasIndex);
            sprites[static_cast<size_t>(i)]->release();
            // Adding in the middle of the run tests that a new sprite finds its right place while
            // earlier removals may still be unsettled. Column 50 is used by no other sprite.
            if (++removals == c.addAfter) {
                added = sprite(50);
                batch->addChild(added);
            }
        }
        // What must remain: the kept sprites in their old order, each followed by its child, which
        // has no negative z, and last the sprite that came in during the removals.
        std::vector<Sprite*> expected;
        for (int i = 0; i < 40; ++i) {
            if (c.removed(i))
                continue;
            expected.push_back(sprites[static_cast<size_t>(i)]);
            if (i % 10 == 0)
                expected.push_back(
                    static_cast<Sprite*>(sprites[static_cast<size_t>(i)]->getChildren()->objectAtIndex(0)));
        }
        if (added)
            expected.push_back(added);
        EXPECT_EQ(descendants(batch), expected);
        expectConsistent(batch);
        // The child count covers direct children only, while the descendants include the nested
        // ones. In "the first half" 23 descendants are expected: 20 kept sprites, two nested
        // children and the added one, of which 21 are direct children.
        const auto children = std::count_if(expected.begin(), expected.end(),
                                            [&](Sprite* s) { return s->getParent() == batch; });
        EXPECT_EQ(batch->getChildCount(), static_cast<uint32_t>(children));
    }
}

TEST_F(SpriteBatchNodeTest, SpriteOutlivingItsBatchIsDetached) {
    // Made with new and not with the factory, so that the release below drops the test's own
    // reference and the batch can go while the sprite stays.
    auto* batch = new SpriteBatchNode();
    ASSERT_TRUE(batch->initWithTexture(texture, 0));
    Sprite* kept = sprite(0);
    kept->retain();
    batch->addChild(kept);
    batch->release();
    EXPECT_EQ(kept->getBatchNode(), nullptr);
    EXPECT_EQ(kept->getTextureAtlas(), nullptr);
    // These setters would mark a batched sprite's quad for rewriting. Here they must work without
    // the batch, and the test only requires that they return.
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
    // Only the parent is told to update; the child's quad is checked too, so the call must pass
    // down to the children.
    parent->updateTransform();
    // The pointer is read again after later updates, which works because no sprite is added in
    // between and the atlas therefore does not grow.
    const Quad* quads = batch->getTextureAtlas()->peekQuads();
    // The parent's anchor is its centre: its quad starts at (95, 45); the child's centre is at (2, 2)
    // of the parent's content, so it starts at (95 + 0, 45 + 0).
    EXPECT_FLOAT_EQ(quads[parent->getAtlasIndex()].bottomLeft.x, 95);
    EXPECT_FLOAT_EQ(quads[parent->getAtlasIndex()].topRight.y, 55);
    EXPECT_FLOAT_EQ(quads[child->getAtlasIndex()].bottomLeft.x, 95);
    // The child is 4 wide and starts at 95, so its right edge is at 99.
    EXPECT_FLOAT_EQ(quads[child->getAtlasIndex()].topRight.x, 99);

    // Inside an invisible parent the child collapses to the origin.
    parent->setVisible(false);
    parent->updateTransform();
    EXPECT_EQ(quads[child->getAtlasIndex()].topRight.x, 0);
    EXPECT_TRUE(child->shouldBeHidden());
    // The child itself was never changed; showing the parent again must be enough to bring its
    // quad back to 99.
    parent->setVisible(true);
    parent->updateTransform();
    EXPECT_FLOAT_EQ(quads[child->getAtlasIndex()].topRight.x, 99);
}

// Each setter is applied in two ways: before the sprite joins a batch, which gives the expected
// quads, and after the batch has been updated once. Both must end in the same corners, so no
// coordinates need to be worked out by hand.
TEST_F(SpriteBatchNodeTest, EveryTransformSetterRewritesTheBatchedQuad) {
    struct Case {
        const char* name;
        std::function<void(Sprite*)> change;
        // Applied before the first update, for a setter that shows only on top of another property.
        std::function<void(Sprite*)> prepare = nullptr;
    };
    const Case cases[] = {
        {"setScaleX", [](Sprite* s) { s->setScaleX(2); }},
        {"setScaleY", [](Sprite* s) { s->setScaleY(2); }},
        {"setScaleXY", [](Sprite* s) { s->setScaleXY(1.5f, 0.5f); }},
        {"setScale", [](Sprite* s) { s->setScale(3); }},
        {"setPosition", [](Sprite* s) { s->setPosition(Point(7, 9)); }},
        {"setPositionXY", [](Sprite* s) { s->setPositionXY(7, 9); }},
        {"setPositionX", [](Sprite* s) { s->setPositionX(7); }},
        {"setPositionY", [](Sprite* s) { s->setPositionY(9); }},
        {"setSkewX", [](Sprite* s) { s->setSkewX(20); }},
        {"setSkewY", [](Sprite* s) { s->setSkewY(20); }},
        {"setStretchFactor", [](Sprite* s) { s->setStretchFactor(1.5f); }},
        {"setStretchAxis", [](Sprite* s) { s->setStretchAxis(Point(1, 0)); },
         [](Sprite* s) { s->setStretchFactor(1.5f); }},
        {"setAnchorPoint", [](Sprite* s) { s->setAnchorPoint(Point(0, 0)); }},
        {"setContentSize", [](Sprite* s) { s->setContentSize(Size(30, 20)); }},
        {"setRotation", [](Sprite* s) { s->setRotation(30); }},
        {"setRotationX", [](Sprite* s) { s->setRotationX(30); }},
        {"setRotationY", [](Sprite* s) { s->setRotationY(30); }},
        {"setIgnoreAnchorForPosition", [](Sprite* s) { s->setIgnoreAnchorForPosition(true); }},
        {"setVertexZ", [](Sprite* s) { s->setVertexZ(4); }},
    };
    // A batched sprite with a child, as it stands after the batch's update.
    auto updatedSprite = [&](const Case& c, bool changed) {
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
        Sprite* parent = Sprite::createWithTextureRect(texture, Rect(0, 0, 10, 6));
        Sprite* child = Sprite::createWithTextureRect(texture, Rect(0, 0, 4, 4));
        parent->setPosition(Point(40, 30));
        child->setPosition(Point(12, 3));
        parent->addChild(child);
        // Runs for the changed and the unchanged sprite alike, so that the two differ only by the
        // setter under test.
        if (c.prepare)
            c.prepare(parent);
        if (changed)
            c.change(parent);
        batch->addChild(parent);
        batch->sortChildren();
        batch->updateTransform();
        return std::pair{batch, parent};
    };
    // Takes positions only. The z is included because setVertexZ changes nothing else.
    auto corners = [](const Quad& q) {
        std::vector<float> result;
        for (const QuadVertex* v : {&q.bottomLeft, &q.bottomRight, &q.topLeft, &q.topRight})
            result.insert(result.end(), {v->x, v->y, v->z});
        return result;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the sprite joins the batch, the property is in its first quads: what the
        // changed sprite must end up with.
        SpriteBatchNode* expectedBatch = updatedSprite(c, true).first;
        auto [batch, parent] = updatedSprite(c, false);
        const Quad* quads = batch->getTextureAtlas()->peekQuads();
        const Quad* expectedQuads = expectedBatch->getTextureAtlas()->peekQuads();
        ASSERT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2u);
        // Without this check a setter that has no effect on either sprite would pass the
        // comparison below.
        ASSERT_NE(corners(quads[0]), corners(expectedQuads[0])) << "the change must move the quad";

        c.change(parent);
        batch->updateTransform();
        // Quad 0 is the sprite and quad 1 its child, which follows it for lack of a negative z.
        // The child must move as well, though only its parent was changed.
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_EQ(corners(quads[i]), corners(expectedQuads[i])) << (i == 0 ? "sprite" : "its child");
    }
}

TEST_F(SpriteBatchNodeTest, FailedGrowthWritesNothingAndKeepsTheSpriteOut) {
    struct Case {
        const char* name;
        int failures; // allocations that fail from the growth on
        uint32_t capacityAfter;
    };
    // With one failure the growth fails but the next allocation, for the old size, succeeds and
    // the capacity stays 1. With 100 failures that one fails too, and the atlas is left with a
    // capacity of 0.
    const Case cases[] = {
        {"old capacity restored", 1, 1},
        {"nothing can be allocated", 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Room for exactly one quad, so that the second sprite forces the growth.
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 1);
        Sprite* present = sprite(5);
        batch->addChild(present);
        // The allocator is static and shared by all atlases, so it is swapped in only around the
        // one call that must fail and restored before anything else is tested.
        TextureAtlas::allocator = failingAllocator;
        allocationFailures = c.failures;
        Sprite* refused = sprite(6);
        batch->addChild(refused);
        allocationFailures = 0;
        TextureAtlas::allocator = savedAllocator;

        // The present sprite remains a child in both cases, even when the atlas has no room left
        // for its quad.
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

TEST_F(SpriteBatchNodeTest, FailedGrowthUnderASpriteTakesItsWholeSubtreeBackOut) {
    struct Case {
        const char* name;
        int failures;            // allocations that fail from the growth on
        uint32_t capacity;       // of the atlas, so that the growth comes at the deepest sprite
        bool underBatchedSprite; // the subtree goes under a sprite already in the batch
    };
    // The capacity counts the sprites already there plus two. With 3, present, top and middle fill
    // the atlas; with 4, holder takes the additional place. Either way bottom is the first that
    // does not fit.
    const Case cases[] = {
        {"old capacity restored", 1, 3, false},
        {"nothing can be allocated", 100, 3, false},
        {"under a batched sprite", 1, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, c.capacity);
        Sprite* present = sprite(5);
        batch->addChild(present);
        Sprite* holder = sprite(6);
        if (c.underBatchedSprite)
            batch->addChild(holder);
        // The state to return to: present alone, or present and holder.
        const std::vector<Sprite*> before = descendants(batch);
        // The atlas has room for two more: the third sprite of the subtree needs it to grow.
        Sprite* top = sprite(7);
        Sprite* middle = sprite(8);
        Sprite* bottom = sprite(9);
        // The subtree is put together first, so that a single addChild brings in all three sprites
        // and the failure comes after two of them have been placed.
        top->addChild(middle);
        middle->addChild(bottom);
        TextureAtlas::allocator = failingAllocator;
        allocationFailures = c.failures;
        if (c.underBatchedSprite)
            holder->addChild(top);
        else
            batch->addChild(top);
        allocationFailures = 0;
        TextureAtlas::allocator = savedAllocator;

        // The refused sprite must not stay a child of the batch or of holder, whichever it was
        // added to.
        EXPECT_EQ(top->getParent(), nullptr);
        EXPECT_EQ(descendants(batch), before);
        // top and middle had already been given places when bottom failed, so they have to be
        // undone as well and not just the sprite that found no room.
        for (Sprite* refused : {top, middle, bottom}) {
            EXPECT_EQ(refused->getBatchNode(), nullptr);
            EXPECT_EQ(refused->getAtlasIndex(), Sprite::noAtlasIndex);
        }
        if (batch->getTextureAtlas()->getCapacity() > 0) {
            // The quads of the sprites that stayed are written again by their update, so this has
            // to come before the atlas is compared with them.
            for (Sprite* s : before)
                s->updateTransform();
            expectConsistent(batch);
        } else {
            // expectConsistent cannot be used here: the descendants are still listed while an
            // atlas without capacity holds no quads, so the two counts differ.
            EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
        }
    }
}

} // namespace
