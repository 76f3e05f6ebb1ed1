/*
 * Checks how a ParallaxNode places its children as it or its ancestors move. The fixture puts one
 * child with ratio (0.5, 1) under a parallax node, itself under a root, and updates once so that
 * the starting position is already known. The tests then move a node, call updateParallax() and
 * read the child's position. The parallax node keeps one point object per child in an array beside
 * the child list, and the two must stay in step.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/node/ParallaxNode.h"
#include "engine/scene/node/PointObject.h"

using namespace engine;

namespace {

class ParallaxNodeTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        root = Node::create();
        parallax = ParallaxNode::create();
        root->addChild(parallax);
        child = Node::create();
        parallax->addChildWithRatio(child, 0, Point(0.5f, 1.0f), Point(0.0f, 0.0f));
        parallax->updateParallax(); // settles at the absolute position (0, 0)
    }

    Node* root = nullptr;
    ParallaxNode* parallax = nullptr;
    Node* child = nullptr;
};

TEST_F(ParallaxNodeTest, ChildFollowsByItsRatioOnlyWhenUpdated) {
    EXPECT_TRUE(child->getPosition().equals(Point(0.0f, 0.0f)));

    parallax->setPosition(Point(-100.0f, 0.0f));
    EXPECT_TRUE(child->getPosition().equals(Point(0.0f, 0.0f))) << "no update, no move";

    parallax->updateParallax();
    // The child is placed at -position + position × ratio + offset: 100 - 100 × 0.5 + 0 = 50.
    EXPECT_TRUE(child->getPosition().equals(Point(50.0f, 0.0f)));
}

TEST_F(ParallaxNodeTest, AncestorsCountByTheirFactor) {
    root->setPosition(Point(-100.0f, -40.0f));
    parallax->ancestorPositionFactor = 0.5f;
    // The root's position counts by the factor: -100 × 0.5 = -50 and -40 × 0.5 = -20.
    EXPECT_TRUE(parallax->absolutePosition().equals(Point(-50.0f, -20.0f)));
    parallax->updateParallax();
    // x: -50 × 0.5 + 50; y follows fully (ratio 1) and so stays where it was.
    EXPECT_TRUE(child->getPosition().equals(Point(25.0f, 0.0f)));
}

TEST_F(ParallaxNodeTest, RepeatedUpdateWithoutMovementPlacesNothingUntilReset) {
    parallax->setPosition(Point(-100.0f, 0.0f));
    parallax->updateParallax();
    child->setPosition(Point(7.0f, 7.0f)); // moved by someone else

    parallax->updateParallax();
    // The absolute position is the same as at the last update, so the update leaves the child
    // alone.
    EXPECT_TRUE(child->getPosition().equals(Point(7.0f, 7.0f)));

    // Forgets the last position, so the next update places the children even without movement.
    parallax->resetLastPosition();
    parallax->updateParallax();
    EXPECT_TRUE(child->getPosition().equals(Point(50.0f, 0.0f)));
}

TEST_F(ParallaxNodeTest, AddingPlacesTheChildAndKeepsItsTag) {
    parallax->setPosition(Point(10.0f, 20.0f));
    Node* other = Node::create();
    other->setTag(7);
    parallax->addChildWithRatio(other, 3, Point(2.0f, 0.5f), Point(1.0f, -1.0f));
    // Adding places the child at position × ratio + offset, without taking the position off as an
    // update does: 10 × 2 + 1 = 21 and 20 × 0.5 - 1 = 9.
    EXPECT_TRUE(other->getPosition().equals(Point(21.0f, 9.0f)));
    EXPECT_EQ(other->getZOrder(), 3);
    EXPECT_EQ(parallax->findChildByTag(7), other);
    // One point object comes from the fixture's child, the second from this one.
    ASSERT_EQ(parallax->getParallaxArray()->count(), 2u);
    auto* object = static_cast<PointObject*>(parallax->getParallaxArray()->objectAtIndex(1));
    EXPECT_EQ(object->getChild(), other);

    // The form without a ratio adds nothing.
    parallax->addChildWithZAndTagUnsigned(Node::create(), 1u, 1);
    EXPECT_EQ(parallax->getChildCount(), 2u);
}

// A removed child leaves no point object behind, so a later update cannot reach it.
TEST_F(ParallaxNodeTest, RemovingChildrenDropsTheirPointObjects) {
    Node* other = Node::create();
    parallax->addChildWithRatio(other, 0, Point(1.0f, 1.0f), Point(0.0f, 0.0f));
    // Removes the earlier of the two, so the remaining point object must move up to index 0.
    parallax->removeChild(child);
    ASSERT_EQ(parallax->getParallaxArray()->count(), 1u);
    EXPECT_EQ(static_cast<PointObject*>(parallax->getParallaxArray()->objectAtIndex(0))->getChild(), other);

    parallax->removeAllChildren();
    EXPECT_EQ(parallax->getParallaxArray()->count(), 0u);
    EXPECT_EQ(parallax->getChildCount(), 0u);
    // The move is needed: without a new position the update would return before going through the
    // array.
    parallax->setPosition(Point(5.0f, 5.0f));
    parallax->updateParallax();
}

} // namespace
