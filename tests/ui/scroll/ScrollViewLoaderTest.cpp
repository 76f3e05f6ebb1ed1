/*
 * Reads layouts holding a scroll view and checks the view that is built, first from documents
 * written by the test and then from the sample data. Set-up registers the scroll loaders, which
 * the reader needs to build such a node. The container property names a second layout, whose nodes
 * and size become the view's content; if that layout is missing, the view keeps the container it
 * was created with.
 */
#include "tests/ui/reader/LayoutReaderFixture.h"

#include "ui/scroll/ScrollView.h"
#include "ui/scroll/ScrollViewLoader.h"

using namespace engine;
using namespace engine::ui;
using namespace layout_test;

namespace {

class ScrollViewLoaderTest : public LayoutReaderTest {
protected:
    void SetUp() override {
        LayoutReaderTest::SetUp();
        registerScrollLoaders(LayoutLoaderRegistry::shared());
    }
};

TEST_F(ScrollViewLoaderTest, BuildsAScrollViewOntoAnEmbeddedContainer) {
    // Written before the outer document is read, which refers to it as "list", without the
    // extension.
    writeDocument("list.ccbi",
                  documentWith(node("CCNode", {property(kLayoutSize, "contentSize", value({300, 900}, {0}))},
                                    {node("CCNode"), node("CCNode")})));
    Node* root = read(documentWith(
        node("CCNode", {},
             {node("CCScrollView", {property(kLayoutSize, "contentSize", value({200, 150}, {0})),
                                    property(kLayoutFloat, "scale", value({1.5f})),
                                    property(kLayoutCheck, "clipsToBounds", value({}, {0})),
                                    property(kLayoutCheck, "bounces", value({}, {0})),
                                    property(kLayoutIntegerLabelled, "direction", value({}, {1})),
                                    property(kLayoutFile, "container", value({}, {}, {"list"}))})})));
    ASSERT_NE(root, nullptr);
    auto* view = dynamic_cast<ScrollView*>(child(root, 0));
    ASSERT_NE(view, nullptr);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // log.
    EXPECT_TRUE(logged.empty()) << logged.front();
    // The document's size is the view's; the content is the embedded document's.
    EXPECT_TRUE(view->getViewSize().equals(Size(200, 150)));
    // The scale shows only in the bounding box, 200 × 1.5 by 150 × 1.5; the view size above stays
    // unscaled.
    EXPECT_TRUE(view->getBoundingBox().size.equals(Size(300, 225)));
    EXPECT_TRUE(view->getContentSize().equals(Size(300, 900)));
    EXPECT_EQ(view->getContainer()->getChildCount(), 2u);
    // The container is the view's one direct child; the two embedded nodes hang below it.
    EXPECT_EQ(view->getChildCount(), 1u);
    EXPECT_EQ(view->getScale(), 1.5f);
    EXPECT_FALSE(view->isClippingToBounds());
    EXPECT_FALSE(view->isBounceable());
    EXPECT_EQ(view->getDirection(), ScrollView::kDirectionVertical);
    // The bounce limits follow the new container.
    EXPECT_TRUE(view->getMaxInset().equals(Point(40, 780)));
    // Each limit lies a fifth of the view, 40 by 30, outside the offset range: x runs from 200 -
    // 300 = -100 to 0, y from 0 to 900 - 150 = 750.
    EXPECT_TRUE(view->getMinInset().equals(Point(-140, -30)));
}

TEST_F(ScrollViewLoaderTest, AMissingContainerKeepsTheViewsOwn) {
    Node* root = read(
        documentWith(node("CCScrollView", {property(kLayoutFile, "container", value({}, {}, {"missing"}))})));
    auto* view = dynamic_cast<ScrollView*>(root);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->getContainer(), nullptr);
    EXPECT_EQ(view->getContainer()->getParent(), view);
    // The document sets neither size nor clipping, so these are the values a new view starts with.
    EXPECT_TRUE(view->getViewSize().equals(Size(200, 200)));
    EXPECT_TRUE(view->isClippingToBounds());
}

} // namespace

namespace {

// The sample data set's scroll view screen, compiled at build time.
TEST_F(ScrollViewLoaderTest, SampleScreenScrollsItsEmbeddedList) {
    FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
    Node* root = newReader()->readFile("demo-scroll", owner, Size(1136, 640));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildCount(), 2u);
    auto* view = dynamic_cast<ScrollView*>(child(root, 1));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->getViewSize().equals(Size(240, 200)));
    EXPECT_TRUE(view->getContentSize().equals(Size(240, 490)));
    EXPECT_EQ(view->getContainer()->getChildCount(), 6u);
    EXPECT_EQ(view->getDirection(), ScrollView::kDirectionVertical);
    // The content is 490 - 200 = 290 points longer than the view and just as wide, so x has no
    // room to move.
    EXPECT_TRUE(view->maxContainerOffset().equals(Point(0, 290)));
}

} // namespace
