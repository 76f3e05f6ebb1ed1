/*
 * Attaches a scroll bar to a scroll view and checks where it stands, how its thumb follows the
 * offset, when it fades and what it passes on. makeView has to run before attach: it sets the
 * recording delegate that the bar then replaces and forwards to. Scrolling the view reaches the
 * bar through those delegate calls, and the shared log shows what got through to the recorder.
 */
#include "tests/ui/scroll/ScrollTestSupport.h"

#include "engine/scene/node/NodeRGBA.h"
#include "ui/scroll/ScrollBar.h"

#include <cmath>

using namespace engine;
using namespace engine::ui;

namespace {

// A 200 × 200 view at (40, 60) with a bar of 8 points wide, margins of 10: the bar is 180 long.
class ScrollBarTest : public ScrollTest {
protected:
    ScrollView* makeView(float contentHeight, bool onScene = true) {
        view = ScrollView::create(Size(200, 200), nullptr);
        view->setPosition(Point(40, 60));
        view->setContentSize(Size(200, contentHeight));
        view->setDelegate(&previous);
        if (onScene)
            scene->addChild(view);
        return view;
    }
    ScrollBar* attach() {
        thumb = NodeRGBA::create();
        thumb->setContentSize(Size(8, 20));
        bar = ScrollBar::create(thumb);
        bar->attachToScrollView(view, 10, 10, 10, 10);
        return bar;
    }
    // The position is the thumb's middle, y running upward in the bar: a thumb of 60 centred at
    // 150 reaches from 120 to 180.
    float thumbTop() const { return thumb->getPosition().y + thumb->getContentSize().height / 2; }
    float thumbBottom() const { return thumb->getPosition().y - thumb->getContentSize().height / 2; }

    RecordingScrollDelegate previous{&log};
    ScrollView* view = nullptr;
    ScrollBar* bar = nullptr;
    NodeRGBA* thumb = nullptr;
};

TEST_F(ScrollBarTest, StandsBesideTheViewInItsParent) {
    makeView(600);
    attach();
    EXPECT_EQ(bar->getParent(), scene);
    EXPECT_EQ(bar->getZOrder(), INT32_MAX);
    EXPECT_TRUE(bar->getContentSize().equals(Size(8, 180)));
    // x is the view's right edge, 240, less the margin of 10; y is the middle of the bar, 60 + 10
    // + 180 / 2.
    EXPECT_TRUE(bar->getPosition().equals(Point(230, 160)));
    EXPECT_EQ(view->getDelegate(), bar);
    EXPECT_EQ(bar->getPreviousDelegate(), &previous);
    // A third of the content is in view.
    EXPECT_FLOAT_EQ(thumb->getContentSize().height, 60.0f);
}

TEST_F(ScrollBarTest, ThumbLengthAndEnds) {
    struct Case {
        const char* name;
        float content;
        int32_t fromTop;
        float offset;
        float thumbLength, top, bottom;
    } cases[] = {
        // Short content: the thumb fills the bar.
        {"short", 100, 0, 0, 180, 180, 0},
        // Content as long as the view: nowhere to scroll, the thumb fills the bar at the top.
        {"equal, flag 0", 200, 0, 0, 180, 180, 0},
        {"equal, flag 1", 200, 1, 0, 180, 180, 0},
        // Offsets counted from the top: 0 at the top, content - view at the bottom.
        {"from top, start", 600, 1, 0, 60, 180, 120},
        {"from top, end", 600, 1, 400, 60, 60, 0},
        // The table's range: view - content at the top, 0 at the bottom.
        {"table, start", 600, 0, -400, 60, 180, 120},
        {"table, end", 600, 0, 0, 60, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bar is the view's sibling, not its child, so each has to be removed before the next
        // case builds its own.
        if (bar) {
            bar->removeFromParent();
            view->removeFromParent();
        }
        makeView(c.content);
        view->setOffsetFromTop(c.fromTop);
        attach();
        view->scrollToOffset(Point(0, c.offset), false);
        // With content as long as the view the range is 200 - 200 = 0, and an offset divided by it
        // would be 0 / 0.
        EXPECT_FALSE(std::isnan(thumb->getPosition().y));
        EXPECT_FLOAT_EQ(thumb->getContentSize().height, c.thumbLength);
        // At the end of 600 points of content the thumb has moved down by the free length, 180 -
        // 60 = 120, so its top is at 60.
        EXPECT_FLOAT_EQ(thumbTop(), c.top);
        EXPECT_FLOAT_EQ(thumbBottom(), c.bottom);
    }
}

TEST_F(ScrollBarTest, AScrollDuringTheFadeShowsTheBarAgain) {
    makeView(600);
    attach();
    bar->setAutoHide(true);
    // The fade starts after about 60 idle frames; checking at 59 and 61 leaves room for rounding
    // in the summed time.
    frames(59);
    EXPECT_FALSE(bar->isFaded());
    frames(2);
    EXPECT_TRUE(bar->isFaded());
    ASSERT_NE(bar->getActionByTag(ScrollBar::kFadeActionTag), nullptr);
    frames(10);
    // The bar counts as faded from the start of the fade, while the thumb is still partly visible.
    EXPECT_LT(thumb->getOpacity(), 255);
    EXPECT_GT(thumb->getOpacity(), 0);

    view->scrollToOffset(Point(0, 50), false);
    EXPECT_EQ(thumb->getOpacity(), 255);
    EXPECT_EQ(bar->getActionByTag(ScrollBar::kFadeActionTag), nullptr);
    EXPECT_FALSE(bar->isFaded());
    // A fade still running would lower the opacity again within these frames.
    frames(10);
    EXPECT_EQ(thumb->getOpacity(), 255);
    // Idle again: it fades out completely.
    frames(120);
    EXPECT_EQ(thumb->getOpacity(), 0);
}

TEST_F(ScrollBarTest, ThePreviousDelegateStillHearsEverything) {
    makeView(600);
    attach();
    view->setMaxScale(2.0f);
    view->scrollToOffset(Point(0, 50), false);
    view->setZoomScale(1.5f);
    view->scrollToOffset(Point(0, 100), true);
    frames(20);
    // One scroll, one zoom, and at least one step and the end of the animated scroll; this also
    // keeps the indexing below in bounds.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "scrolled");
    EXPECT_EQ(log[1], "zoomed");
    EXPECT_EQ(log.back(), "ended");
    EXPECT_EQ(std::count(log.begin(), log.end(), "ended"), 1);
}

// The bar is placed in the view's parent, so without one attaching leaves the delegate and the
// thumb as they were.
TEST_F(ScrollBarTest, AViewWithoutAParentGetsNoBar) {
    makeView(600, false);
    attach();
    EXPECT_EQ(bar->getParent(), nullptr);
    EXPECT_EQ(view->getDelegate(), &previous);
    EXPECT_EQ(thumb->getParent(), nullptr);
}

} // namespace
