/*
 * Checks that a texture atlas keeps its quads in order, and its index array, total and capacity in
 * step, through inserts, removals, block moves, resizes and failed allocations. Quads carry a
 * number in their top-left x, so fill can lay down 0, 1, 2 and so on, and marks can read the
 * resulting order back as a list. The fixture holds one atlas at a time; tests that build several
 * in a loop release each one themselves.
 */
#include "tests/support/SceneTestSupport.h"
#include "tests/support/SpriteTestSupport.h"

#include "engine/scene/textures/TextureAtlas.h"

#include <cstdlib>
#include <vector>

using namespace engine;

namespace {

class TextureAtlasTest : public FakeTextureTest {
protected:
    void TearDown() override {
        // Tests that release their atlas in a loop set the pointer back to null, so the last one
        // is not released a second time here.
        if (atlas)
            atlas->release();
        FakeTextureTest::TearDown();
    }

    // An atlas holding quads marked 0 .. count - 1.
    void fill(uint32_t capacity, uint32_t count) {
        atlas = new TextureAtlas();
        // ASSERT_TRUE returns without a value, so fill has to be a void function and hands the
        // atlas over through the member.
        ASSERT_TRUE(atlas->initWithTexture(texture, capacity));
        for (uint32_t i = 0; i < count; ++i)
            atlas->updateQuad(markedQuad(static_cast<float>(i)), i);
    }

    // Stops at the atlas's own total, so comparing the list checks the number of quads as well as
    // their order.
    std::vector<float> marks() const {
        std::vector<float> result;
        for (uint32_t i = 0; i < atlas->getTotalQuads(); ++i)
            result.push_back(atlas->peekQuads()[i].topLeft.x);
        return result;
    }

    TextureAtlas* atlas = nullptr;
};

TEST_F(TextureAtlasTest, IndicesDrawEachQuadAsTwoTriangles) {
    // With no quads added, the 18 indices show that the index array is filled for the capacity,
    // six entries a quad. Quad n uses vertices 4n to 4n + 3, and its two triangles share the edge
    // between the middle two.
    fill(3, 0);
    const uint16_t expected[] = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9};
    EXPECT_EQ(std::vector<uint16_t>(atlas->getIndices(), atlas->getIndices() + 18),
              std::vector<uint16_t>(std::begin(expected), std::end(expected)));
}

TEST_F(TextureAtlasTest, MovesABlockAndShiftsTheQuadsBetween) {
    // newIndex is the block's place in the finished order: moving quads 1 and 2 to index 5 shifts
    // 3 to 6 down by two.
    struct Case {
        uint32_t oldIndex, amount, newIndex;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {5, 2, 1, {0, 5, 6, 1, 2, 3, 4, 7, 8, 9}},
        {1, 2, 5, {0, 3, 4, 5, 6, 1, 2, 7, 8, 9}},
        {4, 3, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {8, 3, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, // reaches past the total: refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.oldIndex << "," << c.amount << "," << c.newIndex);
        fill(10, 10);
        atlas->setDirty(false);
        atlas->moveQuadsFromIndex(c.oldIndex, c.amount, c.newIndex);
        EXPECT_EQ(marks(), c.expected);
        atlas->release();
        atlas = nullptr;
    }
}

TEST_F(TextureAtlasTest, InsertAndRemoveShiftTheLaterQuads) {
    fill(6, 4);
    atlas->insertQuad(markedQuad(9), 1);
    EXPECT_EQ(marks(), (std::vector<float>{0, 9, 1, 2, 3}));
    atlas->removeQuadAtIndex(0);
    EXPECT_EQ(marks(), (std::vector<float>{9, 1, 2, 3}));
    atlas->removeQuadAtIndex(3);
    EXPECT_EQ(marks(), (std::vector<float>{9, 1, 2}));
    atlas->removeQuadsAtIndex(0, 2);
    EXPECT_EQ(marks(), (std::vector<float>{2}));
    // Out of range: nothing changes.
    atlas->removeQuadsAtIndex(0, 2);
    // Index 5 lies inside the capacity of 6 but past the total of 1, so room alone does not permit
    // an insert.
    atlas->insertQuad(markedQuad(7), 5);
    EXPECT_EQ(marks(), (std::vector<float>{2}));
}

TEST_F(TextureAtlasTest, FullAtlasRefusesAnInsert) {
    fill(2, 2);
    atlas->insertQuad(markedQuad(9), 0);
    EXPECT_EQ(marks(), (std::vector<float>{0, 1}));
    atlas->updateQuad(markedQuad(9), 2);
    EXPECT_EQ(atlas->getTotalQuads(), 2u);
}

TEST_F(TextureAtlasTest, ResizeKeepsTheFirstQuads) {
    struct Case {
        uint32_t newCapacity;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {3, {0, 1, 2}},       // below the total: the total follows
        {8, {0, 1, 2, 3, 4}}, // added quads are zero
        {5, {0, 1, 2, 3, 4}}, // unchanged
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newCapacity);
        fill(5, 5);
        ASSERT_TRUE(atlas->resizeCapacity(c.newCapacity));
        EXPECT_EQ(atlas->getCapacity(), c.newCapacity);
        EXPECT_EQ(marks(), c.expected);
        for (uint32_t i = 5; i < c.newCapacity; ++i)
            EXPECT_EQ(atlas->peekQuads()[i].topLeft.color.a, 0) << i;
        if (c.newCapacity > 0) {
            // The last index belongs to the last quad: for capacity 3, entry 17 is vertex 9.
            // Capacity 0 has no entry to read.
            EXPECT_EQ(atlas->getIndices()[6 * c.newCapacity - 1], 4 * (c.newCapacity - 1) + 1);
        }
        atlas->release();
        atlas = nullptr;
    }
}

TEST_F(TextureAtlasTest, FailedAllocationLeavesAnEmptyAtlas) {
    TextureAtlas::allocator = failingAllocator;

    fill(4, 4);
    // Set after fill has made its arrays, so the resize is what meets the failure.
    allocationFailures = 1;
    EXPECT_FALSE(atlas->resizeCapacity(8));
    EXPECT_EQ(atlas->getCapacity(), 0u);
    EXPECT_EQ(atlas->getTotalQuads(), 0u);
    // Nothing is written into the freed arrays afterwards.
    atlas->updateQuad(markedQuad(1), 0);
    atlas->insertQuad(markedQuad(1), 0);
    EXPECT_EQ(atlas->getTotalQuads(), 0u);

    // Counted while the first atlas is still alive, so the comparison shows only whether the
    // failed one kept a retain.
    const uint32_t retains = texture->retainCount();
    auto* failed = new TextureAtlas();
    allocationFailures = 1;
    EXPECT_FALSE(failed->initWithTexture(texture, 4));
    EXPECT_EQ(failed->getTexture(), nullptr);
    EXPECT_EQ(texture->retainCount(), retains);
    failed->release();
}

} // namespace
