#include "tests/ui/scroll/ScrollTestSupport.h"

#include "engine/core/input/TargetedTouchHandler.h"

#include <algorithm>

using namespace engine;
using namespace engine::ui;

namespace {

// A vertical 200 × 200 view at (40, 60) onto content 200 × 600; the plain view's offsets run
// from y 0 to 400. Touches at x 140 are inside it for y 60..260.
class ScrollViewTest : public ScrollTest {
protected:
    void SetUp() override {
        ScrollTest::SetUp();
        view = ScrollView::create(Size(200, 200), nullptr);
        view->setPosition(Point(40, 60));
        view->setContentSize(Size(200, 600));
        view->setDirection(ScrollView::kDirectionVertical);
        view->setDelegate(&delegate);
        scene->addChild(view);
    }

    float offsetY() const { return view->contentOffset().y; }

    ScrollView* view = nullptr;
    RecordingScrollDelegate delegate{&log};
};

TEST_F(ScrollViewTest, IsATargetedHandlerThatFollowsAtMostTwoTouches) {
    ASSERT_NE(dynamic_cast<TargetedTouchHandler*>(dispatcher()->findHandler(view)), nullptr);
    begin(1, 140, 100);
    begin(2, 140, 200);
    EXPECT_EQ(view->followedTouchCount(), 2u);
    // The third finger is refused and left to the handlers below.
    Touch third;
    third.setTouchInfo(3, 140, 320.0f - 150);
    EXPECT_FALSE(view->onTouchBegan(&third, nullptr));
    begin(3, 140, 150);
    EXPECT_EQ(view->followedTouchCount(), 2u);
    // A touch outside the view is refused too.
    end(1, 140, 100);
    EXPECT_EQ(view->followedTouchCount(), 1u);
    Touch outside;
    outside.setTouchInfo(4, 10, 320.0f - 10);
    EXPECT_FALSE(view->onTouchBegan(&outside, nullptr));
}

TEST_F(ScrollViewTest, ADragStartsPastSevenHundredSixtiethsOfAnInchWithoutAJump) {
    begin(1, 140, 100);
    // 4 points at 96 DPI is 0.0417 inch: still a tap.
    move(1, 140, 104);
    EXPECT_FALSE(view->isTouchMoved());
    EXPECT_EQ(offsetY(), 0.0f);
    EXPECT_TRUE(log.empty());
    // The first event past the threshold starts the drag but moves nothing.
    move(1, 140, 112);
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_EQ(offsetY(), 0.0f);
    // From there the content follows the finger.
    move(1, 140, 130);
    EXPECT_NEAR(offsetY(), 18.0f, 1e-3f);
    move(1, 140, 125);
    EXPECT_NEAR(offsetY(), 13.0f, 1e-3f);
    // Only the axis of the view moves.
    move(1, 170, 135);
    EXPECT_NEAR(offsetY(), 23.0f, 1e-3f);
    EXPECT_EQ(view->contentOffset().x, 0.0f);
}

TEST_F(ScrollViewTest, OffsetRangeOfThePlainView) {
    EXPECT_TRUE(view->minContainerOffset().equals(Point(0, 0)));
    EXPECT_TRUE(view->maxContainerOffset().equals(Point(0, 400)));
    EXPECT_TRUE(view->getMaxInset().equals(Point(40, 440)));
    EXPECT_TRUE(view->getMinInset().equals(Point(-40, -40)));

    struct Case {
        float content, from, relocated;
    } cases[] = {
        {600, -30, 0}, {600, 430, 400}, {600, 250, 250}, // hanging down from the top
        {100, 50, 0},  {100, -30, 0},                    // shorter than the view: only 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(formatText("content %g from %g", c.content, c.from));
        view->setContentSize(Size(200, c.content));
        view->scrollToOffset(Point(0, c.from), false);
        EXPECT_EQ(offsetY(), c.from); // bounceable: not clamped
        view->relocateContainer(false);
        EXPECT_EQ(offsetY(), c.relocated);
    }
    // Without bouncing an offset is clamped at once.
    view->setContentSize(Size(200, 600));
    view->setBounceable(false);
    view->scrollToOffset(Point(0, 500), false);
    EXPECT_EQ(offsetY(), 400.0f);
}

TEST_F(ScrollViewTest, AFlickPastTheEndStopsAtTheBounceLimitAndSpringsBack) {
    view->scrollToOffset(Point(0, 380), false);
    begin(1, 140, 100);
    move(1, 140, 110); // starts the drag
    move(1, 140, 140); // 30 points a step
    EXPECT_NEAR(offsetY(), 410.0f, 1e-3f);
    end(1, 140, 140);
    log.clear();
    float highest = offsetY();
    for (int i = 0; i < 60; ++i) {
        frame();
        highest = std::max(highest, offsetY());
    }
    // Carried past the end by at most a fifth of the view, then moved back in range.
    EXPECT_GT(highest, 400.0f);
    EXPECT_LE(highest, 440.0f);
    EXPECT_NEAR(offsetY(), 400.0f, 1e-3f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ended"), 1);
}

TEST_F(ScrollViewTest, AFlickInsideTheRangeSlowsDownAndStays) {
    view->scrollToOffset(Point(0, 100), false);
    begin(1, 140, 100);
    move(1, 140, 110);
    move(1, 140, 120);
    end(1, 140, 120);
    // Each frame moves by the last step, which then shrinks by 5 %, until it is at most 1 point.
    float expected = 110.0f;
    float step = 10.0f;
    do {
        expected += step;
        step *= 0.95f;
    } while (step > 1.0f);
    frames(120);
    EXPECT_NEAR(offsetY(), expected, 0.01f);
    // No relocation inside the range.
    EXPECT_EQ(std::count(log.begin(), log.end(), "ended"), 0);
}

TEST_F(ScrollViewTest, AnAnimatedScrollReportsEveryFrameAndEndsOnce) {
    view->scrollToOffset(Point(0, 120), true);
    EXPECT_TRUE(log.empty());
    // Per frame: whether the offset moved and what the delegate heard.
    std::vector<std::pair<bool, Log>> frameReports;
    for (int i = 0; i < 20; ++i) {
        log.clear();
        const float before = offsetY();
        frame();
        frameReports.emplace_back(offsetY() != before, log);
        if (!log.empty() && log.back() == "ended")
            break;
    }
    ASSERT_EQ(frameReports.back().second, (Log{"scrolled", "ended"}));
    for (size_t i = 0; i + 1 < frameReports.size(); ++i) {
        SCOPED_TRACE(formatText("frame %g", static_cast<double>(i)));
        const auto& [moved, heard] = frameReports[i];
        // The move starts at its first step; from then on every frame is reported once.
        if (moved)
            EXPECT_EQ(heard, (Log{"scrolled"}));
        else
            EXPECT_LE(heard.size(), 1u);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "ended"), 0);
    }
    EXPECT_GE(frameReports.size(), 9u); // 0.15 s at 60 frames a second
    EXPECT_NEAR(offsetY(), 120.0f, 1e-3f);
    log.clear();
    frames(5);
    EXPECT_TRUE(log.empty());
}

TEST_F(ScrollViewTest, DisablingTouchDropsTheDrag) {
    begin(1, 140, 100);
    move(1, 140, 120);
    EXPECT_TRUE(view->isDragging());
    view->setTouchEnabled(false);
    EXPECT_FALSE(view->isDragging());
    EXPECT_FALSE(view->isTouchMoved());
    EXPECT_EQ(view->followedTouchCount(), 0u);
}

// Whatever a case does with its touches, the view ends it following none, and a drag after it
// scrolls the content with the finger.
TEST_F(ScrollViewTest, TouchCases) {
    enum Kind { Began, Moved, Ended, Cancelled, Hide, Show };
    struct Step {
        Kind kind;
        int32_t id = 0;
        float x = 0, y = 0;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a drag", {{Began, 1, 140, 100}, {Moved, 1, 140, 120}, {Ended, 1, 140, 120}}},
        {"a cancelled drag", {{Began, 1, 140, 100}, {Moved, 1, 140, 120}, {Cancelled, 1, 140, 120}}},
        {"two fingers",
         {{Began, 1, 140, 100}, {Began, 2, 140, 200}, {Ended, 2, 140, 200}, {Ended, 1, 140, 100}}},
        {"a tap ended while hidden", {{Began, 1, 140, 100}, {Hide}, {Ended, 1, 140, 100}, {Show}}},
        {"a drag ended while hidden",
         {{Began, 1, 140, 100}, {Moved, 1, 140, 120}, {Hide}, {Ended, 1, 140, 120}, {Show}}},
        {"a drag cancelled while hidden",
         {{Began, 1, 140, 100}, {Moved, 1, 140, 120}, {Hide}, {Cancelled, 1, 140, 120}, {Show}}},
        {"two fingers ended while hidden",
         {{Began, 1, 140, 100},
          {Began, 2, 140, 200},
          {Hide},
          {Ended, 1, 140, 100},
          {Ended, 2, 140, 200},
          {Show}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->scrollToOffset(Point(0, 0), false);
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Began:
                begin(step.id, step.x, step.y);
                break;
            case Moved:
                move(step.id, step.x, step.y);
                break;
            case Ended:
                end(step.id, step.x, step.y);
                break;
            case Cancelled:
                touchAt(step.id, TouchDispatcher::Cancelled, step.x, step.y);
                break;
            case Hide:
                view->setVisible(false);
                break;
            case Show:
                view->setVisible(true);
                break;
            }
        }
        EXPECT_EQ(view->followedTouchCount(), 0u);
        EXPECT_FALSE(view->isDragging());
        EXPECT_FALSE(view->isTouchMoved());

        frames(60);
        view->scrollToOffset(Point(0, 0), false);
        begin(9, 140, 100);
        move(9, 140, 112);
        move(9, 140, 130);
        EXPECT_NEAR(offsetY(), 18.0f, 1e-3f) << "a drag after it";
        end(9, 140, 130);
        frames(60);
    }
}

TEST_F(ScrollViewTest, ChildrenGoIntoTheContainer) {
    Node* child = Node::create();
    view->addChildWithZAndTag(child, 3, 7);
    EXPECT_EQ(child->getParent(), view->getContainer());
    EXPECT_EQ(child->getZOrder(), 3);
    EXPECT_EQ(child->getTag(), 7);
    EXPECT_TRUE(child->getAnchorPoint().equals(Point(0, 0)));
    EXPECT_TRUE(view->getContentSize().equals(Size(200, 600)));
}

} // namespace
