/*
 * Checks the geometry of a Node: the transform to its parent's space, its inverse, the path to
 * world space and the bounding boxes. Table-driven tests apply one set of changes to a fresh node,
 * then either map a point or ask whether the transform became dirty. Transforms are computed on
 * request: setters mark them dirty, and asking for the transform or its inverse brings them up to
 * date. Mapped points are compared with a small tolerance, because rotation and skew go through
 * floating-point trigonometry.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/core/math/AffineTransform.h"
#include "engine/scene/node/Node.h"

#include <functional>

using namespace engine;

namespace {

class NodeTransformTest : public SceneGraphTest {};

struct MappingCase {
    const char* name;
    // Runs on a newly created node, so whatever a case does not set keeps its default.
    std::function<void(Node&)> setUp;
    Point in;
    Point out;
};

// Where a point of the node's space lands in its parent's space.
TEST_F(NodeTransformTest, MapsPointsIntoTheParentsSpace) {
    // In the two cases for a single rotation axis, the point (1, 1) is the sum of both axis
    // vectors. Rotation x by 90 takes the y axis to (1, 0), which with the untouched x axis gives
    // (2, 0). Rotation y by 90 takes the x axis to (0, -1), which cancels the y axis and gives (0,
    // 0).
    const MappingCase cases[] = {
        {"plain position", [](Node& n) { n.setPosition(Point(10, 20)); }, Point(1, 1), Point(11, 21)},
        {"stretch 2 along x squashes y by half",
         [](Node& n) {
             n.setStretchFactor(2.0f);
             n.setStretchAxis(Point(1, 0));
         },
         Point(1, 1), Point(2, 0.5f)},
        {"stretch keeps the position as origin",
         [](Node& n) {
             // The position is added after the stretch: (1, 1) becomes (2, 0.5), then (12, 20.5).
             n.setPosition(Point(10, 20));
             n.setStretchFactor(2.0f);
             n.setStretchAxis(Point(1, 0));
         },
         Point(1, 1), Point(12, 20.5f)},
        {"factor 1 ignores the axis", [](Node& n) { n.setStretchAxis(Point(1, 0)); }, Point(3, 4),
         Point(3, 4)},
        {"rotation is clockwise", [](Node& n) { n.setRotation(90.0f); }, Point(1, 0), Point(0, -1)},
        {"rotation turns about the anchor",
         [](Node& n) {
             // The anchor lies at (5, 5) in the node's space. It lands on the position whatever
             // the angle, so a rotation about the origin would show up here.
             n.setContentSize(Size(10, 10));
             n.setAnchorPoint(Point(0.5f, 0.5f));
             n.setPosition(Point(100, 100));
             n.setRotation(90.0f);
         },
         Point(5, 5), Point(100, 100)},
        {"rotation x turns the y axis only", [](Node& n) { n.setRotationX(90.0f); }, Point(1, 1),
         Point(2, 0)},
        {"rotation y turns the x axis only", [](Node& n) { n.setRotationY(90.0f); }, Point(1, 1),
         Point(0, 0)},
        {"ignored anchor: the position places the origin",
         [](Node& n) {
             n.setContentSize(Size(10, 10));
             n.setAnchorPoint(Point(0.5f, 0.5f));
             // Without this flag the anchor would land on (100, 100) and the origin on (95, 95).
             n.setIgnoreAnchorForPosition(true);
             n.setPosition(Point(100, 100));
         },
         Point(0, 0), Point(100, 100)},
        {"scale about the anchor",
         [](Node& n) {
             n.setContentSize(Size(10, 10));
             n.setAnchorPoint(Point(0.5f, 0.5f));
             // The point is (5, 5) away from the anchor. That offset scales to (10, 15), and the
             // anchor itself lands on the default position (0, 0).
             n.setScaleXY(2.0f, 3.0f);
         },
         Point(10, 10), Point(10, 15)},
        {"skew x leans up-right", [](Node& n) { n.setSkewX(45.0f); }, Point(0, 1), Point(1, 1)},
        {"skew y leans right-up", [](Node& n) { n.setSkewY(45.0f); }, Point(1, 0), Point(1, 1)},
        {"skew turns about the anchor",
         [](Node& n) {
             n.setContentSize(Size(10, 10));
             n.setAnchorPoint(Point(0.5f, 0.5f));
             n.setPosition(Point(50, 50));
             // The angle does not matter for the result: the anchor is the point that a skew
             // leaves in place.
             n.setSkewX(30.0f);
         },
         Point(5, 5), Point(50, 50)},
        {"stretch turns about the anchor",
         [](Node& n) {
             n.setContentSize(Size(10, 10));
             n.setAnchorPoint(Point(0.5f, 0.5f));
             n.setPosition(Point(50, 50));
             // The axis stays at its slanted default, so this also covers a stretch that is not
             // along x or y.
             n.setStretchFactor(1.5f);
             n.setRotation(30.0f);
         },
         Point(5, 5), Point(50, 50)},
        {"stretch, then rotate",
         [](Node& n) {
             // The order shows in the result: (1, 0) stretches to (2, 0) and then turns to (0,
             // -2). Rotating first would give (0, -1), which the stretch would then squash to (0,
             // -0.5).
             n.setStretchFactor(2.0f);
             n.setStretchAxis(Point(1, 0));
             n.setRotation(90.0f);
         },
         Point(1, 0), Point(0, -2)},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* node = Node::create();
        c.setUp(*node);
        Point out = pointApplyAffineTransform(c.in, node->getNodeToParentTransform());
        EXPECT_NEAR(out.x, c.out.x, 1e-4f);
        EXPECT_NEAR(out.y, c.out.y, 1e-4f);
    }
}

// The default axis (0.707, 0.707) is used as it is: its squared length is 0.999698, not 1.
TEST_F(NodeTransformTest, DefaultAxisIsNotNormalised) {
    auto* node = Node::create();
    node->setStretchFactor(1.5f);
    const AffineTransform t = node->getNodeToParentTransform();
    const float lengthSquared = 0.707f * 0.707f * 2.0f;

    // A point p gains (factor - 1) × (p · axis) along the axis. Here p is the axis itself, so p ·
    // axis is lengthSquared and the scale is 1 + 0.5 × 0.999698 = 1.499849.
    Point along = pointApplyAffineTransform(Point(0.707f, 0.707f), t);
    EXPECT_NEAR(along.x / 0.707f, 1.0f + 0.5f * lengthSquared, 1e-5f);
    EXPECT_NEAR(along.y / 0.707f, 1.0f + 0.5f * lengthSquared, 1e-5f);
    // A normalised axis would give 1.5, which is 0.00015 away and so outside the tolerance of
    // 0.00001.
    EXPECT_NEAR(along.x / 0.707f, 1.499849f, 1e-5f);

    // Across the axis the factor is 1 / 1.5, again weighted by the squared length: 1 - 0.333333 ×
    // 0.999698 = 0.666767.
    Point across = pointApplyAffineTransform(Point(-0.707f, 0.707f), t);
    EXPECT_NEAR(across.x / -0.707f, 1.0f + (1.0f / 1.5f - 1.0f) * lengthSquared, 1e-5f);
    EXPECT_NEAR(across.y / 0.707f, 1.0f + (1.0f / 1.5f - 1.0f) * lengthSquared, 1e-5f);
    EXPECT_NEAR(across.y / 0.707f, 0.666767f, 1e-5f);
}

struct DirtyCase {
    const char* name;
    std::function<void(Node&)> change;
    bool dirty;
};

// Which changes make a clean transform dirty.
TEST_F(NodeTransformTest, DirtyRules) {
    // Anchor, content size and the ignore-anchor flag are compared with the old value, so setting
    // the same one keeps the transform clean. The position is not compared: setting it again to
    // its present value still marks the transform dirty. Vertex z, visibility and z-order play no
    // part in this transform.
    const DirtyCase cases[] = {
        {"same anchor", [](Node& n) { n.setAnchorPoint(Point(0.5f, 0.5f)); }, false},
        {"other anchor", [](Node& n) { n.setAnchorPoint(Point(0.25f, 0.5f)); }, true},
        {"same content size", [](Node& n) { n.setContentSize(Size(40, 20)); }, false},
        {"other content size", [](Node& n) { n.setContentSize(Size(40, 21)); }, true},
        {"same ignore-anchor flag", [](Node& n) { n.setIgnoreAnchorForPosition(false); }, false},
        {"other ignore-anchor flag", [](Node& n) { n.setIgnoreAnchorForPosition(true); }, true},
        {"vertex z", [](Node& n) { n.setVertexZ(3.0f); }, false},
        {"visibility", [](Node& n) { n.setVisible(false); }, false},
        {"z-order", [](Node& n) { n.setZOrder(4); }, false},
        {"same position", [](Node& n) { n.setPosition(n.getPosition()); }, true},
        {"position x", [](Node& n) { n.setPositionX(1.0f); }, true},
        {"rotation", [](Node& n) { n.setRotation(10.0f); }, true},
        {"scale", [](Node& n) { n.setScale(2.0f); }, true},
        {"skew", [](Node& n) { n.setSkewY(5.0f); }, true},
        {"stretch factor", [](Node& n) { n.setStretchFactor(1.2f); }, true},
        {"stretch axis", [](Node& n) { n.setStretchAxis(Point(0, 1)); }, true},
    };
    for (const DirtyCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* node = Node::create();
        node->setContentSize(Size(40, 20));
        node->setAnchorPoint(Point(0.5f, 0.5f));
        // The set-up above has just made the transform dirty. Asking for it and for the inverse
        // cleans both, so that what is seen after the change comes from the change alone.
        node->getNodeToParentTransform();
        node->getParentToNodeTransform();
        // A fatal check: if the node were still dirty, the cases that expect dirty would pass for
        // the wrong reason.
        ASSERT_FALSE(node->isTransformDirty());
        c.change(*node);
        EXPECT_EQ(node->isTransformDirty(), c.dirty);
    }
}

TEST_F(NodeTransformTest, AnchorInPointsFollowsAnchorAndContentSize) {
    auto* node = Node::create();
    node->setAnchorPoint(Point(0.5f, 0.25f));
    // With no content size yet, a fraction of zero is zero. The fraction itself is kept and used
    // once a size is set.
    EXPECT_TRUE(node->getAnchorPointInPoints().equals(Point(0, 0)));
    node->setContentSize(Size(40, 20));
    // 40 × 0.5 = 20 and 20 × 0.25 = 5.
    EXPECT_TRUE(node->getAnchorPointInPoints().equals(Point(20, 5)));
    node->setAnchorPoint(Point(1, 1));
    EXPECT_TRUE(node->getAnchorPointInPoints().equals(Point(40, 20)));
}

// The cached transform is returned as it is, even when stale; the inverse is only made on request.
TEST_F(NodeTransformTest, CachedAndInverseTransforms) {
    auto* node = Node::create();
    node->setPosition(Point(5, 6));
    node->getNodeToParentTransform();
    node->setPosition(Point(7, 8));
    // The position is already 7, but reading the cache does not recompute, so the old 5 comes
    // back.
    EXPECT_FLOAT_EQ(node->getCachedTransform().tx, 5.0f);

    // Making the inverse first brings the forward transform up to date, which is why the cached
    // value has moved on to 7 afterwards.
    Point back = pointApplyAffineTransform(Point(7, 8), node->getParentToNodeTransform());
    EXPECT_NEAR(back.x, 0.0f, 1e-5f);
    EXPECT_NEAR(back.y, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(node->getCachedTransform().tx, 7.0f);
}

TEST_F(NodeTransformTest, WorldSpaceGoesThroughEveryAncestor) {
    auto* root = Node::create();
    auto* middle = Node::create();
    auto* leaf = Node::create();
    root->addChild(middle);
    middle->addChild(leaf);
    root->setPosition(Point(100, 0));
    middle->setRotation(90.0f);
    leaf->setPosition(Point(10, 0));
    leaf->setScale(2.0f);

    // Worked from the leaf outwards: (1, 0) scales to (2, 0), moves to (12, 0), turns clockwise
    // with the middle node to (0, -12), and moves with the root to (100, -12).
    Point world = leaf->convertToWorldSpace(Point(1, 0));
    EXPECT_NEAR(world.x, 100.0f, 1e-4f);
    EXPECT_NEAR(world.y, -12.0f, 1e-4f);
    // The way back has to undo the same steps in reverse order, so the round trip ends at the
    // starting point.
    Point local = leaf->convertToNodeSpace(world);
    EXPECT_NEAR(local.x, 1.0f, 1e-4f);
    EXPECT_NEAR(local.y, 0.0f, 1e-4f);
}

TEST_F(NodeTransformTest, BoundingBoxes) {
    auto* parent = Node::create();
    parent->setContentSize(Size(10, 10));
    parent->setPosition(Point(100, 100));
    // Without children, children-only still gives the node's own box.
    Rect own = parent->getBoundingBoxWithChildren(true);
    EXPECT_TRUE(own.equals(Rect(100, 100, 10, 10)));

    // Child a covers x 20 to 24 and y 0 to 4, child b covers x -5 to 25 and y 3 to 5. Together
    // they span x -5 to 25 and y 0 to 5, which is the box (-5, 0, 30, 5).
    auto* a = Node::create();
    a->setContentSize(Size(4, 4));
    a->setPosition(Point(20, 0));
    auto* b = Node::create();
    b->setContentSize(Size(30, 2));
    b->setPosition(Point(-5, 3));
    parent->addChild(a);
    parent->addChild(b);
    // A child's box is in the parent's space and is used as it is.
    EXPECT_TRUE(parent->getBoundingBoxWithChildren(true).equals(Rect(-5, 0, 30, 5)));
    // The parent's own box reaches from 100 to 110 on both axes. Joined with the children's box
    // this gives a width of 110 + 5 = 115 and a height of 110.
    EXPECT_TRUE(parent->getBoundingBoxWithChildren(false).equals(Rect(-5, 0, 115, 110)));

    auto* grandchild = Node::create();
    grandchild->setContentSize(Size(3, 50));
    a->addChild(grandchild);
    // Takes the largest width and the largest height separately, through all levels and without
    // regard to positions: 30 comes from b, 50 from the grandchild.
    Size sizes = parent->getContentSizeWithChildren();
    EXPECT_FLOAT_EQ(sizes.width, 30.0f);
    EXPECT_FLOAT_EQ(sizes.height, 50.0f);
}

} // namespace
