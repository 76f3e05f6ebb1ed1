// The statistics screen in a running scene: its 31 prebuilt rows and their sizes, the name fitting,
// the slide and the way back to the options, the taps outside the panel, and the momentum scroll
// of the keys and the wheel against fixed frames.
#include "SocialScreenFixture.h"

#include "menus/social/StatisticsFigures.h"
#include "menus/social/StatisticsMenuLayer.h"
#include "ui/scroll/TableView.h"
#include "ui/scroll/TableViewCell.h"

#include <cmath>

namespace {

// Calls the layer's input handlers directly and steps frames by hand, so the outcome depends on
// frame counts and not on real time.
class StatisticsMenuLayerTest : public SocialScreenFixture {
protected:
    void SetUp() override {
        SocialScreenFixture::SetUp();
        // The velocity is static and outlives the layer; without this reset, momentum left by one
        // test would move the table of the next.
        StatisticsMenuLayer::scrollVelocity() = 0.0f;
    }
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. The tag 19 is
    // what the tests look up later to see whether the layer is still in the scene.
    StatisticsMenuLayer* open(const StatisticsFigures& figures = StatisticsFigures()) {
        StatisticsMenuLayer* layer = StatisticsMenuLayer::createWithFigures(nullptr, figures);
        EXPECT_NE(layer, nullptr);
        scene->addChildWithZAndTag(layer, 1, 19);
        frame(kFrame);
        return layer;
    }
    static std::string rowName(StatisticsMenuLayer* layer, int row) {
        return labelText(static_cast<engine::Node*>(
            layer->rows()[static_cast<size_t>(row)]->getChildren()->objectAtIndex(0)));
    }
    // Child 0 of a row is its name and child 1 its value; a header row has the name alone and
    // gives an empty string.
    static std::string rowValue(StatisticsMenuLayer* layer, int row) {
        engine::Array* children = layer->rows()[static_cast<size_t>(row)]->getChildren();
        return children->count() > 1 ? labelText(static_cast<engine::Node*>(children->objectAtIndex(1))) : "";
    }
};

TEST_F(StatisticsMenuLayerTest, RowsAreBuiltOnceWithTheirSizes) {
    StatisticsFigures figures;
    figures.single.levels = 8;
    figures.single.completed = 2;
    // 3725 s is 3600 + 2 × 60 + 5, shown in row 29 as 01h:02m:05s.
    figures.stats.counters[SaveStatsRecord::playSeconds] = 3725;
    StatisticsMenuLayer* layer = open(figures);
    // Stops the test here on a wrong count, since the loop below indexes all 31 rows.
    ASSERT_EQ(layer->rows().size(), 31u);
    engine::ui::TableView* table = layer->table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(layer->numberOfCells(table), 31u);
    for (int row = 0; row < 31; ++row) {
        SCOPED_TRACE(row);
        // Rows 0, 9 and 18 head the three sections. With 3 headers of 60 and 28 rows of 30, the
        // heights add up to 1020 points.
        const bool header = row == 0 || row == 9 || row == 18;
        EXPECT_EQ(layer->cellSizeAtIndex(table, static_cast<uint32_t>(row)).height, header ? 60.0f : 30.0f);
        EXPECT_EQ(layer->rows()[static_cast<size_t>(row)]->getContentSize().height, header ? 60.0f : 30.0f);
        EXPECT_EQ(layer->rows()[static_cast<size_t>(row)]->getChildCount(),
                  header ? 1u : (row == 6 || row == 15 ? 3u : 2u));
    }
    EXPECT_EQ(rowName(layer, 0), localizedText("SINGLE_PLAYER"));
    EXPECT_EQ(rowValue(layer, 1), "2/8");
    EXPECT_EQ(rowValue(layer, 29), "01h:02m:05s");

    // Scrolling moves the same row nodes between cells; none is made again.
    engine::Node* first = layer->rows()[0];
    // Goes to the far end and back to the minimum offset, where row 0 is at the top, so its node
    // must have a cell as parent again.
    table->scrollToOffset(engine::Point(0.0f, table->maxContainerOffset().y), false);
    table->scrollToOffset(engine::Point(0.0f, table->minContainerOffset().y), false);
    EXPECT_EQ(layer->rows()[0], first);
    ASSERT_NE(first->getParent(), nullptr);
    EXPECT_EQ(first->getPosition().x, 250.0f);
    EXPECT_EQ(first->getPosition().y, 15.0f);
}

TEST_F(StatisticsMenuLayerTest, LongNamesAreFittedAndValuesAreNot) {
    const char lang[] = R"({"_quillow_locales": ["en"],
        "CLONES_SQUASHED": ["A very long name of the squashed clones row that is far too wide"],
        "TOTAL_FLYING_TIME": ["A very long name of the flying time row that is far too wide"],
        "LEVELS_SURVIVED": ["Short"]})";
    // The texts are replaced before `open`, because the rows are built once, when the layer is
    // created.
    localizedTexts.clear();
    loadLocalizations(lang, sizeof lang - 1);
    StatisticsFigures figures;
    figures.stats.counters[SaveStatsRecord::clonesSquashed] = 123456789;
    StatisticsMenuLayer* layer = open(figures);
    // Measures the bounding box, which takes the node's scale into account, so a name shrunk to
    // fit shows its reduced width.
    auto nameWidth = [layer](int row) {
        return static_cast<engine::Node*>(
                   layer->rows()[static_cast<size_t>(row)]->getChildren()->objectAtIndex(0))
            ->getBoundingBox()
            .size.width;
    };
    // The limit differs by row: 290 points for row 20, but 260 for row 29. The short name of row 1
    // stays below its limit.
    EXPECT_NEAR(nameWidth(20), 290.0f, 0.5f);
    EXPECT_NEAR(nameWidth(29), 260.0f, 0.5f);
    EXPECT_LT(nameWidth(1), 290.0f);
    auto* value = static_cast<engine::Node*>(layer->rows()[20]->getChildren()->objectAtIndex(1));
    EXPECT_EQ(value->getScale(), 0.4f) << "values keep their scale";
}

TEST_F(StatisticsMenuLayerTest, BackSlidesOutOnceAndOpensTheOptionsOnTheStatisticsEntry) {
    StatisticsMenuLayer* layer = open();
    frames(20); // in
    engine::Node* panel = layer->findChildByTag(StatisticsMenuLayer::kPanelTag);
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(panel->getPosition().y, kHeight / 2.0f);
    layer->onSystemKey(1);
    // The second back comes 5 frames into the slide. If it restarted the 0.25 s (15 frames), the
    // exit would come at frame 20, after the check at frame 17.
    frames(5);
    layer->onButtonDown(0, engine::PadButton::B); // a second back while leaving changes nothing
    // 5 + 9 = 14 frames are about 0.233 s, just short of the end, so the layer must still be in
    // the scene and no menu made.
    frames(9);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(layer->getParent(), scene);
    frames(3); // 0.25 s after the first back
    // Compares the whole list, so a second options screen would fail the test too.
    EXPECT_EQ(made, std::vector<std::string>{"options 19"});
    EXPECT_EQ(scene->findChildByTag(19), nullptr);
    ASSERT_NE(scene->findChildByTag(20), nullptr);
}

TEST_F(StatisticsMenuLayerTest, ATapThatBeginsAndEndsOutsideThePanelGoesBack) {
    StatisticsMenuLayer* layer = open();
    frames(20);
    engine::Touch* inside = touchAt(kWidth / 2.0f, kHeight / 2.0f);
    EXPECT_FALSE(layer->onTouchBegan(inside, nullptr)) << "the table takes touches on the panel";
    // The second touch gets its own id, because the first was never ended.
    engine::Touch* outside = touchAt(20.0f, 20.0f, 1);
    ASSERT_TRUE(layer->onTouchBegan(outside, nullptr));
    layer->onTouchEnded(outside, nullptr);
    // Checked without stepping a frame: the slide out has to begin in the touch handler itself.
    EXPECT_TRUE(layer->slide().out());
}

TEST_F(StatisticsMenuLayerTest, KeysBuildMomentumThatDecaysAndStopsAtTheEnds) {
    StatisticsMenuLayer* layer = open();
    frames(20);
    engine::ui::TableView* table = layer->table();
    const float top = table->contentOffset().y;
    EXPECT_FLOAT_EQ(top, table->minContainerOffset().y) << "row 0 at the top";

    // Down raises the content offset from its minimum towards its maximum, so a positive velocity
    // moves towards the later rows.
    layer->onButtonDown(0, engine::PadButton::Down);
    float previous = 0.0f;
    for (int i = 0; i < 10; ++i) {
        frame(kFrame);
        EXPECT_GT(StatisticsMenuLayer::scrollVelocity(), previous) << "the speed builds up";
        previous = StatisticsMenuLayer::scrollVelocity();
    }
    EXPECT_GT(table->contentOffset().y, top);
    layer->onButtonDown(0, engine::PadButton::Up); // both held: the last pressed wins
    frame(kFrame);
    EXPECT_LT(StatisticsMenuLayer::scrollVelocity(), previous);
    // Up is still held here, yet the speed must only decay from now on.
    layer->onButtonUp(0, engine::PadButton::Down); // releasing either stops the keys
    const float released = StatisticsMenuLayer::scrollVelocity();
    const float at = table->contentOffset().y;
    frame(kFrame);
    // With dt = 1/60 the factor is 1 − 6/60 = 0.9, so a tenth of the speed goes in one frame.
    EXPECT_NEAR(StatisticsMenuLayer::scrollVelocity(), released * (1.0f - 6.0f * kFrame), 1e-4f)
        << "it glides, losing 6 × dt of its speed a frame";
    EXPECT_NE(table->contentOffset().y, at);

    // Held long enough, the table stops at its end.
    StatisticsMenuLayer::scrollVelocity() = 0.0f;
    layer->onButtonDown(0, engine::PadButton::Down);
    // 400 frames are about 6.7 s of holding the key.
    frames(400);
    EXPECT_FLOAT_EQ(table->contentOffset().y, table->maxContainerOffset().y);
    layer->onButtonUp(0, engine::PadButton::Down);

    // The wheel's sum of a frame counts when it outweighs the keys, and is cleared after.
    StatisticsMenuLayer::scrollVelocity() = 0.0f;
    // Back to the first row, so that the table has room to move when the wheel turns.
    table->scrollToOffset(engine::Point(0.0f, table->minContainerOffset().y), false);
    layer->onScroll(0.0f, 2.0f, 0);
    layer->onScroll(0.0f, 1.0f, 0);
    frame(kFrame);
    // The two events add up to 3. That gives 3 × 20 / 60 = 1.0 of speed, and the decay of the same
    // frame leaves 0.9.
    EXPECT_NEAR(StatisticsMenuLayer::scrollVelocity(), 3.0f * kFrame * 20.0f * (1.0f - 6.0f * kFrame), 1e-4f);
}

} // namespace
