/*
 * Checks how a batch packs the vertices of its child shapes into one array, where each child has a
 * contiguous slice and the slices follow the child order. The tests of this layout insert, remove,
 * reorder or outgrow the memory, then compare a slice's address, its contents or both. A rectangle
 * takes 6 vertices and a disc 96, and the expected offsets are sums of these. The other tests
 * cover the shapes' geometry, which children a batch accepts, the clip rectangle, and where the
 * batch's drawing falls when a grid is active.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/node/GridBase.h"
#include "engine/scene/node/GridGrabber.h"
#include "engine/scene/primitives/EllipsePrimitive.h"
#include "engine/scene/primitives/PrimitiveBatchNode.h"
#include "engine/scene/primitives/RectanglePrimitive.h"
#include "engine/scene/primitives/ScissorClipNode.h"
#include "engine/scene/textures/DrawCallCount.h"

#include <cmath>
#include <vector>

using namespace engine;
using namespace engine::ui;

namespace {

using PrimitivesTest = SceneGraphTest;

// A rectangle whose colour tells it apart from the others.
RectanglePrimitive* rectangle(uint8_t id, float x = 0, float y = 0) {
    // The id becomes the red channel, which expectSameVertices() compares, so a slice that holds
    // another shape's data is noticed.
    RectanglePrimitive* shape = RectanglePrimitive::create(Color4B{id, 0, 0, 255}, 10, 5);
    shape->setPosition(Point(x, y));
    return shape;
}

// The vertices are copied out because the batch shifts slices within its memory: a kept pointer
// could later show another shape's data.
std::vector<PrimitiveVertex> copy(const PrimitiveVertex* vertices, uint32_t count) {
    return std::vector<PrimitiveVertex>(vertices, vertices + count);
}

void expectSameVertices(const std::vector<PrimitiveVertex>& expected, const PrimitiveVertex* actual,
                        const char* what) {
    // The length comes from the expected copy, so actual must point to at least that many
    // vertices. The comparison is exact, since moved data must not change at all.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].x, expected[i].x) << what << " " << i;
        EXPECT_EQ(actual[i].y, expected[i].y) << what << " " << i;
        EXPECT_EQ(actual[i].r, expected[i].r) << what << " " << i;
    }
}

TEST_F(PrimitivesTest, DiscOfDiameterHasSideOverRootTwoAndRadiusHalf) {
    // The content is the square inscribed in the circle: 40 / √2 ≈ 28.28 a side, whose half
    // diagonal gives back the radius of 20. The outline has 32 triangles of 3 vertices, hence 96.
    EllipsePrimitive* disc = EllipsePrimitive::create(Color4B{1, 2, 3, 4}, 40);
    EXPECT_NEAR(disc->getContentSize().width, 40 / std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(disc->getContentSize().height, 40 / std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(disc->getRadius(), 20, 1e-4f);
    EXPECT_EQ(disc->vertexCount(), 96u);

    // In a batch, at (100, 50) and scaled by 3: the centre moves, the radius does not scale.
    PrimitiveBatchNode* batch = PrimitiveBatchNode::create();
    disc->setAnchorPoint(Point(0.5f, 0.5f));
    disc->setPosition(Point(100, 50));
    disc->setScale(3);
    batch->addChild(disc);
    const PrimitiveVertex* v = disc->getVertices();
    ASSERT_NE(v, nullptr);
    // Triangle k starts with the centre at 3k, followed by its two rim points at 3k + 1 and 3k +
    // 2.
    for (uint32_t k = 0; k < 32; ++k) {
        EXPECT_NEAR(v[3 * k].x, 100, 1e-3f);
        EXPECT_NEAR(v[3 * k].y, 50, 1e-3f);
        for (int corner : {1, 2})
            EXPECT_NEAR(std::hypot(v[3 * k + corner].x - 100, v[3 * k + corner].y - 50), 20, 1e-3f) << k;
        EXPECT_EQ(v[3 * k].a, 4);
    }
    // Triangle 1 runs from angle 0 (straight up) to pi/16, clockwise.
    EXPECT_NEAR(v[2].x, 100, 1e-3f);
    // The first triangle's rim points are stored with the further one first: v[2] is the top, and
    // v[1] lies one step of 2π/32 = π/16 on, at x = 100 + 20 · 0.195 ≈ 103.9. That it lies to the
    // right shows the clockwise direction.
    EXPECT_NEAR(v[2].y, 70, 1e-3f);
    EXPECT_NEAR(v[1].x, 100 + 20 * std::sin(3.14159265f / 16), 1e-3f);
}

TEST_F(PrimitivesTest, RectangleTrianglesFollowTheTransform) {
    PrimitiveBatchNode* batch = PrimitiveBatchNode::create();
    RectanglePrimitive* shape = rectangle(7, 30, 20);
    batch->addChild(shape);
    // Two triangles share the diagonal from (30, 20) to (40, 25); the shape's position is its
    // lower left corner.
    const Point expected[6] = {{30, 20}, {40, 20}, {40, 25}, {30, 20}, {40, 25}, {30, 25}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(shape->getVertices()[i].x, expected[i].x) << i;
        EXPECT_EQ(shape->getVertices()[i].y, expected[i].y) << i;
    }
    // A change marks it for a rebuild at the batch's next draw.
    shape->setScaleXY(2, 2);
    EXPECT_TRUE(shape->isDirty());
    batch->draw();
    EXPECT_FALSE(shape->isDirty());
    // Vertex 2 is the corner opposite the position: 30 + 10 · 2 = 50 and 20 + 5 · 2 = 30.
    EXPECT_EQ(shape->getVertices()[2].x, 50);
    EXPECT_EQ(shape->getVertices()[2].y, 30);
}

TEST_F(PrimitivesTest, InsertingBetweenTwoKeepsTheOthersVerticesInChildOrder) {
    PrimitiveBatchNode* batch = PrimitiveBatchNode::create();
    RectanglePrimitive* first = rectangle(1, 0, 0);
    RectanglePrimitive* last = rectangle(3, 100, 0);
    batch->addChildWithZ(first, 0);
    batch->addChildWithZ(last, 2);
    const auto firstVertices = copy(first->getVertices(), 6);
    const auto lastVertices = copy(last->getVertices(), 6);

    EllipsePrimitive* middle = EllipsePrimitive::create(Color4B{2, 0, 0, 255}, 10);
    batch->addChildWithZ(middle, 1);

    // The disc's 96 vertices open up between the two rectangles: the first stays at 0, the disc
    // starts at 6, and the last moves from 6 to 6 + 96 = 102.
    EXPECT_EQ(batch->getUsedCount(), 6u + 96u + 6u);
    const PrimitiveVertex* memory = batch->getVertexMemory();
    EXPECT_EQ(first->getVertices(), memory);
    EXPECT_EQ(middle->getVertices(), memory + 6);
    EXPECT_EQ(last->getVertices(), memory + 102);
    // Before any rebuild the moved data is intact; after the draw's rebuild it still is.
    expectSameVertices(firstVertices, memory, "first");
    expectSameVertices(lastVertices, memory + 102, "last, moved up");
    EXPECT_EQ(memory[6].r, 2);
    batch->draw();
    expectSameVertices(firstVertices, memory, "first after draw");
    expectSameVertices(lastVertices, memory + 102, "last after draw");
}

TEST_F(PrimitivesTest, RemovingClosesTheGapAndRemovingTheLastLeavesNothing) {
    PrimitiveBatchNode* batch = PrimitiveBatchNode::create();
    RectanglePrimitive* a = rectangle(1, 0, 0);
    RectanglePrimitive* b = rectangle(2, 20, 0);
    RectanglePrimitive* c = rectangle(3, 40, 0);
    for (RectanglePrimitive* shape : {a, b, c})
        batch->addChild(shape);
    const auto cVertices = copy(c->getVertices(), 6);

    // The extra reference keeps the shape alive after the batch lets it go, so that its detached
    // state can still be read.
    b->retain();
    batch->removeChild(b);
    EXPECT_EQ(b->getBatch(), nullptr);
    EXPECT_EQ(b->getVertices(), nullptr);
    EXPECT_TRUE(b->isDirty());
    b->release();
    EXPECT_EQ(batch->getUsedCount(), 12u);
    // This slice began at 12 and slides down by the 6 vertices that were removed.
    EXPECT_EQ(c->getVertices(), batch->getVertexMemory() + 6);
    expectSameVertices(cVertices, batch->getVertexMemory() + 6, "c moved down");

    batch->removeChild(c);
    batch->removeChild(a);
    EXPECT_EQ(batch->getUsedCount(), 0u);
    EXPECT_EQ(batch->getChildCount(), 0u);
    // The counter is shared by all drawing, so it is reset before checking that an empty batch
    // issues no call.
    drawCallCount = 0;
    batch->visit();
    EXPECT_EQ(drawCallCount, 0u);

    // Removing every child at once leaves nothing either.
    batch->addChild(rectangle(4));
    batch->addChild(rectangle(5));
    batch->removeAllChildren();
    EXPECT_EQ(batch->getUsedCount(), 0u);
}

TEST_F(PrimitivesTest, MemoryStartsAt1024AndGrowsToCapacityPlusUsedPlusNeeded) {
    PrimitiveBatchNode* batch = PrimitiveBatchNode::create();
    EXPECT_EQ(batch->getCapacity(), 1024u);
    std::vector<EllipsePrimitive*> discs;
    // Ten discs leave 1024 − 960 = 64 vertices free, fewer than the 96 the next disc needs.
    for (int i = 0; i < 10; ++i) { // 960 vertices
        discs.push_back(EllipsePrimitive::create(Color4B{static_cast<uint8_t>(i), 0, 0, 255}, 4));
        discs.back()->setPosition(Point(static_cast<float>(i * 10), 0));
        batch->addChild(discs.back());
    }
    EXPECT_EQ(batch->getCapacity(), 1024u);
    // Taken before the growth, as the reference for data that must survive both the larger memory
    // and the shift.
    const auto fifth = copy(discs[5]->getVertices(), 96);
    // 960 + 96 does not fit: 1024 + 960 + 96.
    batch->addChildWithZ(EllipsePrimitive::create(Color4B{99, 0, 0, 255}, 4), -1);
    EXPECT_EQ(batch->getCapacity(), 2080u);
    // The z of -1 puts the new disc in front, so each older slice also shifts by 96: the one at
    // index 5 goes from 480 to 576.
    EXPECT_EQ(discs[0]->getVertices(), batch->getVertexMemory() + 96);
    EXPECT_EQ(discs[5]->getVertices(), batch->getVertexMemory() + 96 * 6);
    batch->draw();
    expectSameVertices(fifth, discs[5]->getVertices(), "after growing");
}

TEST_F(PrimitivesTest, BatchTakesOnlyPrimitivesNotYetBatched) {
    PrimitiveBatchNode* batch = PrimitiveBatchNode::create();
    PrimitiveBatchNode* other = PrimitiveBatchNode::create();
    // A node that is not a primitive is refused, and the batch is left without a child.
    batch->addChild(Node::create());
    EXPECT_EQ(batch->getChildCount(), 0u);
    RectanglePrimitive* shape = rectangle(1);
    batch->addChild(shape);
    // The shape already belongs to the first batch; the second refuses it and the shape keeps its
    // old owner.
    other->addChild(shape);
    EXPECT_EQ(other->getChildCount(), 0u);
    EXPECT_EQ(shape->getBatch(), batch);
}

TEST_F(PrimitivesTest, ReorderingAChildKeepsTheSlicesInChildOrder) {
    PrimitiveBatchNode* batch = PrimitiveBatchNode::create();
    RectanglePrimitive* a = rectangle(1, 0, 0);
    RectanglePrimitive* b = rectangle(2, 20, 0);
    batch->addChild(a);
    batch->addChild(b);
    // The z of 5 moves the first child behind the second, and the two slices trade places at once,
    // without waiting for a draw.
    batch->reorderChild(a, 5);
    EXPECT_EQ(b->getVertices(), batch->getVertexMemory());
    EXPECT_EQ(a->getVertices(), batch->getVertexMemory() + 6);
    // Removal has to work with the slices as reordered. If it used the old offsets, it would close
    // the wrong gap, and the red value 1 checked below would be lost.
    batch->removeChild(b);
    EXPECT_EQ(a->getVertices(), batch->getVertexMemory());
    batch->draw();
    EXPECT_EQ(batch->getVertexMemory()[0].r, 1);
}

TEST_F(PrimitivesTest, ClipRectangleFollowsTheScaleNotThePosition) {
    ScissorClipNode* clip = ScissorClipNode::create();
    clip->clipRect = Rect(10, 20, 100, 50);
    // A position this far off would show in the results if it were applied. Only the scale counts:
    // at 2, the origin (10, 20) becomes (20, 40) and the size 100 × 50 becomes 200 × 100.
    clip->setPosition(Point(300, 300));
    struct Row {
        float scale;
        Rect expected;
    };
    for (const Row& row :
         {Row{1, Rect(10, 20, 100, 50)}, Row{2, Rect(20, 40, 200, 100)}, Row{0.5f, Rect(5, 10, 50, 25)}}) {
        clip->setScale(row.scale);
        const Rect& effective = clip->getEffectiveRect();
        EXPECT_FLOAT_EQ(effective.origin.x, row.expected.origin.x) << row.scale;
        EXPECT_FLOAT_EQ(effective.origin.y, row.expected.origin.y) << row.scale;
        EXPECT_FLOAT_EQ(effective.size.width, row.expected.size.width) << row.scale;
        EXPECT_FLOAT_EQ(effective.size.height, row.expected.size.height) << row.scale;
        // The content width stays that of the unscaled rectangle at each scale.
        EXPECT_FLOAT_EQ(clip->getContentSize().width, 100);
    }
}

// A grid effect that notes its grabbing and its blit.
class RecordingGrabber : public GridGrabber {
public:
    explicit RecordingGrabber(Log* log) : log(log) {}
    void beforeRender(Texture2D*) override { log->push_back("grab"); }
    void afterRender(Texture2D*) override { log->push_back("ungrab"); }
    Log* log;
};

class RecordingGrid : public GridBase {
public:
    // Both pointers stay the test's own, so the log and the counter must outlive the grid.
    RecordingGrid(Log* log, uint32_t* drawsAtBlit) : log(log), drawsAtBlit(drawsAtBlit) {}

protected:
    void blit() override {
        // The count is taken at this moment because the log alone does not show whether the batch
        // has already drawn.
        log->push_back("blit");
        *drawsAtBlit = drawCallCount;
    }

private:
    Log* log;
    uint32_t* drawsAtBlit;
};

TEST_F(PrimitivesTest, AnActiveGridTakesTheBatchsDrawing) {
    PrimitiveBatchNode* batch = PrimitiveBatchNode::create();
    batch->addChild(rectangle(1));
    uint32_t drawsAtBlit = 0;
    auto* grid = new RecordingGrid(&log, &drawsAtBlit);
    auto* grabber = new RecordingGrabber(&log);
    grid->setGrabber(grabber);
    // The grid holds the grabber from here on, so the test gives up the reference it got from new;
    // the grid itself is handed to the batch in the same way.
    grabber->release();
    grid->setActive(true);
    batch->setGrid(grid);
    grid->release();

    drawCallCount = 0;
    batch->visit();
    EXPECT_EQ(log, (Log{"grab", "ungrab", "blit"}));
    EXPECT_EQ(drawsAtBlit, 1u) << "the batch draws between the grab and the blit";
}

} // namespace
