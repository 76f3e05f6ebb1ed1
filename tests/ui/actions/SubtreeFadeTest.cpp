/*
 * Runs the subtree fades, the subtree opacity setter and the node origin calculation on small
 * hand-built nodes, and compares exact results. No action manager drives the fades:
 * startWithTarget binds one to the root, then update gets the elapsed fraction directly. SetUp
 * builds the same tree for each test, and opacities() reads it back in a fixed order that the
 * expected vectors follow.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/node/NodeRGBA.h"
#include "ui/actions/FadeInTree.h"
#include "ui/actions/FadeOutTree.h"
#include "ui/actions/SubtreeOpacity.h"

using namespace engine;

namespace {

// A coloured root with a coloured child (with a coloured grandchild), a plain child with a coloured
// grandchild, and a coloured child that the fades leave out.
class SubtreeFadeTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        root = NodeRGBA::create();
        for (Node** slot : {&coloured, &grandchild, &plainGrandchild, &excluded})
            *slot = NodeRGBA::create();
        plain = Node::create();
        root->addChild(coloured);
        coloured->addChild(grandchild);
        root->addChild(plain);
        plain->addChild(plainGrandchild);
        root->addChild(excluded);
        // 200 is neither end of a fade, so a node that a fade left alone can be told from one it
        // has written.
        for (Node* node : {root, coloured, grandchild, plainGrandchild, excluded})
            opacityOf(node)->setOpacity(200);
    }
    // The cast is unchecked, so it holds only for nodes made by NodeRGBA::create. plain is a bare
    // Node and must not be passed, which is why opacities() leaves it out.
    static NodeRGBA* opacityOf(Node* node) { return static_cast<NodeRGBA*>(node); }
    std::vector<int> opacities() const {
        std::vector<int> values;
        for (Node* node : {root, coloured, grandchild, plainGrandchild, excluded})
            values.push_back(opacityOf(node)->getOpacity());
        return values;
    }

    Node *root, *coloured, *grandchild, *plain, *plainGrandchild, *excluded;
};

TEST_F(SubtreeFadeTest, FadesTakeTheSubtreeAlongExceptExcludedChildren) {
    auto* in = FadeInTree::create(0.5f);
    in->excludedChildren()->addObject(excluded);
    in->startWithTarget(root);
    in->update(0.5f);
    // Half way gives 255 * 0.5 = 127.5, cut to 127, whatever the opacity was before; the excluded
    // child keeps its 200.
    EXPECT_EQ(opacities(), (std::vector<int>{127, 127, 127, 127, 200}));

    auto* out = FadeOutTree::create(0.5f);
    out->excludedChildren()->addObject(excluded);
    // The list still holds the child, but with exclusions off the fade takes it down to 0 with the
    // rest.
    out->setUseExclusions(false);
    out->startWithTarget(root);
    out->update(1.0f);
    EXPECT_EQ(opacities(), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(SubtreeFadeTest, ReverseAndCopy) {
    auto* in = FadeInTree::create(0.5f);
    in->excludedChildren()->addObject(excluded);
    auto* reverse = dynamic_cast<FadeOutTree*>(in->reverse());
    ASSERT_NE(reverse, nullptr);
    EXPECT_EQ(reverse->getDuration(), 0.5f);
    // The reverse keeps the duration but not the exclusions, so they have to be added again.
    EXPECT_EQ(reverse->excludedChildren()->count(), 0u);
    Object* copy = in->copy();
    // typeid compares the exact type: the copy is a plain FadeIn, not a FadeInTree. The caller
    // owns it and has to release it.
    EXPECT_EQ(typeid(*copy), typeid(FadeIn));
    copy->release();
}

TEST_F(SubtreeFadeTest, SubtreeOpacityAndOrigin) {
    setSubtreeOpacity(root, 255);
    EXPECT_EQ(opacities(), (std::vector<int>{255, 255, 255, 255, 255}));

    Node* node = Node::create();
    node->setPosition(Point(100, 50));
    node->setAnchorPoint(Point(0.5f, 0.5f));
    node->setContentSize(Size(40, 20));
    // The origin is the position less anchor times size: 100 - 0.5 * 40 = 80 and 50 - 0.5 * 20 =
    // 40. Once the anchor is ignored, the position itself is the origin.
    EXPECT_TRUE(nodeOriginInParent(node).equals(Point(80, 40)));
    node->setIgnoreAnchorForPosition(true);
    EXPECT_TRUE(nodeOriginInParent(node).equals(Point(100, 50)));
}

} // namespace
