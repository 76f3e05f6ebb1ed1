/*
 * Checks how colour and opacity pass from an RGBA parent to its children: which descendants are
 * reached, how the displayed values are computed and when. The tests build a small tree, switch
 * the cascades on, change the parent and read the child's displayed values. The order of calls
 * matters, because switching a cascade on pushes nothing down: a parent's value set before its
 * flag does not reach the child.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/scene/node/LayerRGBA.h"
#include "engine/scene/node/NodeRGBA.h"

using namespace engine;

namespace {

class NodeRGBATest : public SceneGraphTest {};

// parent → child → grandchild; the parent cascades, the child is as the case says, and the
// grandchild always cascades.
struct CascadeCase {
    const char* name;
    enum { Plain, RGBA, RGBACascading } child;
    Color3B childColor;
    Color3B grandchildColor;
};

TEST_F(NodeRGBATest, ColourReachesGrandchildrenOnlyThroughCascadingChildren) {
    const CascadeCase cases[] = {
        {"cascading child", CascadeCase::RGBACascading, {128, 64, 200}, {128, 64, 200}},
        {"child that does not cascade", CascadeCase::RGBA, {128, 64, 200}, {255, 255, 255}},
        {"child without colour", CascadeCase::Plain, {0, 0, 0}, {255, 255, 255}},
    };
    for (const CascadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* parent = NodeRGBA::create();
        parent->setCascadeColorEnabled(true);
        Node* child = c.child == CascadeCase::Plain ? Node::create() : NodeRGBA::create();
        if (c.child == CascadeCase::RGBACascading)
            static_cast<NodeRGBA*>(child)->setCascadeColorEnabled(true);
        auto* grandchild = NodeRGBA::create();
        grandchild->setCascadeColorEnabled(true);
        parent->addChild(child);
        child->addChild(grandchild);

        parent->setColor(Color3B{128, 64, 200});
        // A plain Node has no displayed colour to read, so the childColor of that case goes
        // unused.
        if (auto* rgba = dynamic_cast<NodeRGBA*>(child)) {
            EXPECT_EQ(rgba->getDisplayedColor(), c.childColor);
            // The cascade changes the displayed colour and leaves the child's own colour alone.
            EXPECT_EQ(rgba->getColor(), whiteColor3B);
        }
        // The grandchild's own flag is on in all three cases, so the child in between decides
        // whether the colour arrives.
        EXPECT_EQ(grandchild->getDisplayedColor(), c.grandchildColor);
    }
}

TEST_F(NodeRGBATest, DisplayedValuesMultiplyAndTruncate) {
    auto* parent = NodeRGBA::create();
    auto* child = NodeRGBA::create();
    parent->addChild(child);
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    child->setCascadeColorEnabled(true);
    child->setCascadeOpacityEnabled(true);

    child->setColor(Color3B{100, 255, 3});
    child->setOpacity(101);
    // The child's values are set first, so the numbers below come from the parent's change being
    // pushed down.
    parent->setColor(Color3B{128, 1, 254});
    parent->setOpacity(128);
    // 100 × 128 / 255 = 50.196, 255 × 1 / 255 = 1, 3 × 254 / 255 = 2.988, 101 × 128 / 255 = 50.698
    EXPECT_EQ(child->getDisplayedColor(), (Color3B{50, 1, 2}));
    EXPECT_EQ(child->getDisplayedOpacity(), 50);

    // A child's own change starts from the parent's displayed values.
    child->setColor(Color3B{255, 255, 255});
    // With the child at full white, the parent's displayed colour comes through unchanged: 255 ×
    // 128 / 255 = 128.
    EXPECT_EQ(child->getDisplayedColor(), (Color3B{128, 1, 254}));
    child->setOpacity(255);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
}

TEST_F(NodeRGBATest, EnablingACascadeRecomputesNothing) {
    auto* parent = NodeRGBA::create();
    auto* child = NodeRGBA::create();
    parent->addChild(child);
    parent->setColor(Color3B{10, 20, 30});
    // The colour was set while the flag was still off, so the child stays white instead of turning
    // {10, 20, 30}.
    parent->setCascadeColorEnabled(true);
    child->setCascadeColorEnabled(true);
    EXPECT_EQ(child->getDisplayedColor(), whiteColor3B);
}

TEST_F(NodeRGBATest, RGBALayerCascadesLikeANode) {
    auto* parent = LayerRGBA::create();
    auto* child = NodeRGBA::create();
    parent->addChild(child);
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(51);
    // 255 × 51 / 255 = 51, the same rule as for a node.
    EXPECT_EQ(child->getDisplayedOpacity(), 51);
    EXPECT_EQ(parent->getDisplayedColor(), whiteColor3B);
    EXPECT_FALSE(parent->isOpacityModifyRGB());
}

} // namespace
