/*
 * Checks how a batch node packs the quads of several particle systems into one texture atlas. Each
 * system has a contiguous block there, and its atlas index is the start of that block. Systems are
 * told apart by a mark, the x position of their first particle, which is read back from the atlas
 * to show that the quads moved along with the index. The block tests add marked systems, fill the
 * blocks with writeQuads, then change the children and compare. Others cover textures, blend
 * functions and draw calls.
 */
#include "tests/engine/scene/particles/ParticleProbe.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/textures/DrawCallCount.h"

#include <map>
#include <string>
#include <vector>

using namespace engine;

namespace {

class ParticleBatchNodeTest : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        // Room for 10 quads is less than the blocks of 50 and 100 added below, so the atlas has to
        // grow.
        batch = ParticleBatchNode::create(texture, 10);
    }

    // A batched system of count particles whose first particle sits at x = mark, so that its block
    // can be found in the atlas.
    ParticleProbe* markedSystem(uint32_t count, float mark) {
        ParticleProbe* system = ParticleProbe::create(count, batch);
        system->setLife(5.0f);
        system->setStartSize(4.0f);
        // An end size of -1 keeps the start size, so the quad stays 4 wide at any age; markAt
        // depends on that width.
        system->setEndSize(-1.0f);
        system->setSourcePosition(Point(mark, 0));
        marks[system] = mark;
        return system;
    }

    // Writes every system's quads (its first particle emitted on the first call).
    void writeQuads() {
        for (Object* object : *batch->getChildren()) {
            auto* system = static_cast<ParticleSystem*>(object);
            // A system that already has a particle gets no second one, so a repeated call rewrites
            // the quads without changing the marks.
            if (system->getParticleCount() == 0)
                system->addParticle();
            system->updateQuads(1.0f, 0.0f);
        }
    }

    const Quad& quad(uint32_t index) const { return batch->getTextureAtlas()->peekQuads()[index]; }
    // A quad 4 wide has its left edge 2 before its centre: a mark of 10 is stored as 8, and adding
    // 2 restores it.
    float markAt(uint32_t index) const { return quad(index).bottomLeft.x + 2.0f; }

    // Each child's atlas index, in child order, and the mark of the quad there.
    std::vector<uint32_t> atlasIndexes() const {
        std::vector<uint32_t> indexes;
        for (Object* object : *batch->getChildren()) {
            auto* system = static_cast<ParticleSystem*>(object);
            indexes.push_back(system->getAtlasIndex());
            // The block must have been written by writeQuads first, or the mark does not match. A
            // child that markedSystem did not make has no entry, and at() throws.
            EXPECT_FLOAT_EQ(markAt(system->getAtlasIndex()), marks.at(system));
        }
        return indexes;
    }

    ParticleBatchNode* batch = nullptr;
    std::map<ParticleSystem*, float> marks;
};

TEST_F(ParticleBatchNodeTest, BlocksLieInZOrderWithoutGaps) {
    ParticleProbe* first = markedSystem(100, 10);
    ParticleProbe* second = markedSystem(50, 20);
    batch->addChildWithZ(first, 0);
    batch->addChildWithZ(second, 0);
    writeQuads();
    EXPECT_EQ(atlasIndexes(), (std::vector<uint32_t>{0, 100}));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 150u);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 150u);

    // A lower z-order goes first; the blocks after it move up by its size and keep their quads.
    ParticleProbe* third = markedSystem(20, 30);
    batch->addChildWithZ(third, -1);
    EXPECT_EQ(static_cast<Object*>(third), batch->getChildren()->objectAtIndex(0));
    // The new block takes indexes 0 to 19, so the block of 100 starts at 20 and the block of 50 at
    // 20 + 100 = 120.
    EXPECT_EQ(third->getAtlasIndex(), 0u);
    EXPECT_EQ(first->getAtlasIndex(), 20u);
    EXPECT_EQ(second->getAtlasIndex(), 120u);
    EXPECT_FLOAT_EQ(markAt(20), 10.0f);
    EXPECT_FLOAT_EQ(markAt(120), 20.0f);
    // The new block shows nothing until its system writes it.
    EXPECT_FLOAT_EQ(quad(0).topRight.x, 0.0f);
    writeQuads();
    EXPECT_EQ(atlasIndexes(), (std::vector<uint32_t>{0, 20, 120}));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 170u);
}

TEST_F(ParticleBatchNodeTest, RemovingABlockMovesTheLaterOnesDown) {
    ParticleProbe* first = markedSystem(100, 10);
    ParticleProbe* middle = markedSystem(50, 20);
    ParticleProbe* last = markedSystem(30, 30);
    for (ParticleProbe* system : {first, middle, last})
        batch->addChild(system);
    writeQuads();
    // Holds the system across its removal, because the test still reads it after the batch has let
    // go of it.
    middle->retain();
    batch->removeChildWithCleanup(middle, true);
    EXPECT_EQ(middle->getBatchNode(), nullptr);
    EXPECT_EQ(middle->getParent(), nullptr);
    // 180 - 50 = 130 quads remain, and the last block drops from 150 to 100.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 130u);
    EXPECT_EQ(atlasIndexes(), (std::vector<uint32_t>{0, 100}));
    // What lay after the end is cleared.
    for (uint32_t i = 130; i < 180; ++i)
        ASSERT_FLOAT_EQ(quad(i).topRight.x, 0.0f) << i;
    middle->release();

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    EXPECT_EQ(first->getBatchNode(), nullptr);
}

TEST_F(ParticleBatchNodeTest, ReorderingMovesTheBlock) {
    ParticleProbe* a = markedSystem(100, 10);
    ParticleProbe* b = markedSystem(50, 20);
    ParticleProbe* c = markedSystem(30, 30);
    for (ParticleProbe* system : {a, b, c})
        batch->addChild(system);
    writeQuads();

    // The same z-order: nothing moves.
    batch->reorderChild(a, 0);
    EXPECT_EQ(atlasIndexes(), (std::vector<uint32_t>{0, 100, 150}));

    // The 30 quads of c go to the front, which pushes a to 30 and b to 30 + 100 = 130.
    batch->reorderChild(c, -5);
    EXPECT_EQ(c->getZOrder(), -5);
    EXPECT_EQ(static_cast<Object*>(c), batch->getChildren()->objectAtIndex(0));
    EXPECT_EQ(atlasIndexes(), (std::vector<uint32_t>{0, 30, 130}));

    batch->reorderChild(c, 7);
    EXPECT_EQ(static_cast<Object*>(c), batch->getChildren()->objectAtIndex(2));
    EXPECT_EQ(atlasIndexes(), (std::vector<uint32_t>{0, 100, 150}));
}

TEST_F(ParticleBatchNodeTest, ReorderingTheOnlyChildStoresTheZOrder) {
    ParticleProbe* only = markedSystem(10, 10);
    batch->addChild(only);
    batch->reorderChild(only, 3);
    EXPECT_EQ(only->getZOrder(), 3);
    EXPECT_EQ(only->getAtlasIndex(), 0u);
}

TEST_F(ParticleBatchNodeTest, ADeadParticleLeavesAnEmptyQuad) {
    ParticleProbe* system = markedSystem(4, 10);
    system->setLife(0.5f);
    batch->addChild(system);
    writeQuads();
    ASSERT_FLOAT_EQ(markAt(0), 10.0f);
    // A step of 1 s outlasts the life of 0.5 s. The left edge goes from 8 to 0 without another
    // call of writeQuads, so the update itself empties the quad.
    system->update(1.0f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_FLOAT_EQ(quad(0).bottomLeft.x, 0.0f);
    EXPECT_FLOAT_EQ(quad(0).topRight.y, 0.0f);
}

TEST_F(ParticleBatchNodeTest, ASelfDrawingSystemBringsItsQuads) {
    ParticleProbe* system = ParticleProbe::create(6);
    system->setLife(5.0f);
    system->setStartSize(4.0f);
    system->setEndSize(-1.0f);
    system->setSourcePosition(Point(40, 0));
    system->addParticle();
    system->updateQuads(1.0f, 0.0f);
    batch->addChild(system);
    EXPECT_EQ(system->getBatchNode(), batch);
    EXPECT_EQ(system->getQuads(), nullptr);
    // writeQuads is not called in this test, so the mark must come from the quads brought over
    // when the child was added.
    EXPECT_FLOAT_EQ(markAt(0), 40.0f);
    // Without the rebuild flag it leaves without quads of its own.
    batch->removeChild(system);
    EXPECT_EQ(system->getQuads(), nullptr);
}

TEST_F(ParticleBatchNodeTest, FirstChildGivesTheBlendFunction) {
    ParticleProbe* first = markedSystem(4, 10);
    first->setBlendFunc(BlendFunc{770, 1});
    ParticleProbe* second = markedSystem(4, 20);
    second->setBlendFunc(BlendFunc{1, 1});
    batch->addChild(first);
    batch->addChild(second);
    EXPECT_EQ(batch->getBlendFunc(), (BlendFunc{770, 1}));
}

TEST_F(ParticleBatchNodeTest, StraightAlphaTextureChangesOnlyTheDefaultBlendFunction) {
    auto* other = new FakeTexture(8, 8);
    batch->setTexture(other);
    EXPECT_EQ(batch->getBlendFunc(), (BlendFunc{770, 771}));
    ParticleBatchNode* custom = ParticleBatchNode::create(texture, 1);
    custom->setBlendFunc(BlendFunc{1, 1});
    custom->setTexture(other);
    EXPECT_EQ(custom->getBlendFunc(), (BlendFunc{1, 1}));
    EXPECT_EQ(custom->getTexture(), other);
    other->release();
}

TEST_F(ParticleBatchNodeTest, DrawsAllBlocksInOneCallAndNothingWhenEmpty) {
    // The counter lives outside the test, so the checks measure the difference from its starting
    // value.
    const uint32_t before = drawCallCount;
    batch->draw();
    EXPECT_EQ(drawCallCount, before);
    batch->addChild(markedSystem(5, 10));
    batch->addChild(markedSystem(5, 20));
    writeQuads();
    batch->visit();
    EXPECT_EQ(drawCallCount, before + 1);
}

TEST_F(ParticleBatchNodeTest, EmptyRectangleTakesTheTexturesPixelSize) {
    // The probe passes an empty Rect, which is replaced by the whole texture, here 64 by 64.
    ParticleProbe* system = ParticleProbe::create(3, batch);
    EXPECT_FLOAT_EQ(system->textureRect.size.width, 64.0f);
    EXPECT_FLOAT_EQ(system->textureRect.size.height, 64.0f);
    EXPECT_EQ(system->getTexture(), texture);
    EXPECT_EQ(system->getQuads(), nullptr);
}

} // namespace
