/*
 * Checks two helpers for menu labels: one sizes a button's background around its label, the other
 * swaps a label for a bitmap-font one in the same place. The nodes are plain ones of a given width
 * or labels in font.fnt from the sample data, so no layout file is read. Each test compares the
 * state the helper leaves in the nodes with figures worked out by hand.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/TextureCache.h"
#include "ui/screens/LabelFitting.h"

using namespace engine;
using namespace engine::ui;

namespace {

class LabelFittingTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
    }
    void TearDown() override {
        // The base is torn down first, then the singletons are dropped, so that a later test
        // starts without this one's textures and search paths.
        SceneGraphTest::TearDown();
        TextureCache::destroyInstance();
        FileUtils::purgeFileUtils();
        PoolManager::purge();
    }
    static Node* sized(float width, float scaleX) {
        Node* node = Node::create();
        node->setContentSize(Size(width, 30));
        node->setScaleX(scaleX);
        return node;
    }
};

TEST_F(LabelFittingTest, ButtonBackgroundFollowsItsLabel) {
    struct Case {
        float labelWidth;
        float maximum;
        float backgroundWidth;
        float labelScale;
    };
    // Background 80 points at scale 1.5 (120 shown); 12 points of margin on each side.
    const Case cases[] = {
        {100, 250, 140, 1.0f},                // at least 140
        {150, 250, 174, 1.0f},                // label and margins
        {300, 250, 250, (250.0f - 12) / 324}, // too wide: the label shrinks
    };
    // A label of 100 needs 100 + 2 × 12 = 124, under the least width, so the background gets 140
    // (scale 1.75). At 150 it gets 174. At 300 it would need 324: the background stops at 250 and
    // the label is scaled to 238 / 324, about 0.73.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.labelWidth);
        Node* background = sized(80, 1.5f);
        Node* label = sized(test.labelWidth, 1.0f);
        fitButtonToLabel(background, label, test.maximum);
        EXPECT_FLOAT_EQ(background->getScaleX() * 80, test.backgroundWidth);
        EXPECT_FLOAT_EQ(label->getScaleX(), test.labelScale);
        EXPECT_FLOAT_EQ(background->getScaleY(), 1.0f); // only x changes
    }
    fitButtonToLabel(nullptr, sized(10, 1), 250); // nothing to fit
}

TEST_F(LabelFittingTest, ReplacedLabelKeepsItsPlaceLookAndText) {
    Node* parent = Node::create();
    LabelBMFont* old = LabelBMFont::create("OLD", "font.fnt");
    ASSERT_NE(old, nullptr);
    old->setPosition(Point(30, 40));
    old->setAnchorPoint(Point(0.2f, 0.7f));
    old->setScaleX(1.5f);
    old->setScaleY(0.5f);
    old->setColor(Color3B{10, 20, 30});
    old->setOpacity(99);
    parent->addChildWithZAndTag(old, 3, 7);
    Node* label = old;
    replaceLabelWithBMFont(label, "A new text", 0.0f);
    auto* replacement = dynamic_cast<LabelBMFont*>(label);
    ASSERT_NE(replacement, nullptr);
    // The helper takes the pointer by reference, so label now names the new node; old is only
    // compared as an address from here on.
    EXPECT_NE(label, old);
    EXPECT_EQ(parent->getChildCount(), 1u);
    EXPECT_EQ(parent->findChildByTag(7), label);
    EXPECT_EQ(label->getZOrder(), 3);
    EXPECT_FLOAT_EQ(label->getPositionX(), 30);
    EXPECT_FLOAT_EQ(label->getPositionY(), 40);
    EXPECT_FLOAT_EQ(label->getAnchorPoint().x, 0.2f);
    EXPECT_FLOAT_EQ(label->getAnchorPoint().y, 0.7f);
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 0.5f);
    EXPECT_EQ(replacement->getColor().r, 10);
    EXPECT_EQ(replacement->getColor().b, 30);
    EXPECT_EQ(replacement->getOpacity(), 99);
    EXPECT_EQ(replacement->getText(), "A new text");

    // A maximum width narrows a wider label to it.
    replaceLabelWithBMFont(label, "A much longer text than fits", 60.0f);
    // The bounding box includes the node's scale, so it shows the narrowing that the content size
    // would not.
    EXPECT_FLOAT_EQ(label->getBoundingBox().size.width, 60.0f);

    // Without a parent only the text changes.
    LabelBMFont* loose = LabelBMFont::create("LOOSE", "font.fnt");
    // The helper's parameter is a reference to a Node pointer, which a LabelBMFont pointer cannot
    // bind to, hence the second variable.
    Node* same = loose;
    replaceLabelWithBMFont(same, "still loose", 0.0f);
    EXPECT_EQ(same, loose);
    EXPECT_EQ(loose->getText(), "still loose");
}

} // namespace
