/*
 * Checks how a table of equal cells fills its view, reuses its cells and reports touches. The
 * fixture sets a table over a source that counts requests and a delegate that logs touch events
 * and counts the cells given up, by index. A test scrolls, touches or reloads the table, then
 * compares the container's children with the cells that plain geometry puts in view. The helpers
 * that work out positions assume 100 cells. The last test leaves the fixture aside and checks the
 * sorted array by itself.
 */
#include "tests/ui/scroll/ScrollTestSupport.h"

#include "engine/core/containers/Array.h"
#include "ui/scroll/TableView.h"
#include "ui/scroll/TableViewCell.h"
#include "ui/scroll/TableViewDataSource.h"

#include <map>
#include <set>

using namespace engine;
using namespace engine::ui;

namespace {

// Cells of 40 points; new cells are made only when none can be reused.
class FakeSource : public TableViewDataSource {
public:
    explicit FakeSource(uint32_t count) : count(count) {}
    Size cellSize(TableView*) override { return Size(200, 40); }
    // The index is ignored and the cell gets none here, so the checks that read getIdx() rely on
    // the table setting it. Asked counts each request, made just those for which dequeueCell() had
    // nothing to give.
    TableViewCell* cellAtIndex(TableView* table, uint32_t) override {
        ++asked;
        if (TableViewCell* cell = table->dequeueCell())
            return cell;
        ++made;
        return TableViewCell::create();
    }
    uint32_t numberOfCells(TableView*) override { return count; }

    uint32_t count;
    int asked = 0;
    int made = 0;
};

// Notes highlights, touches and the cells offered for recycling (by index).
class RecordingTableDelegate : public TableViewDelegate {
public:
    explicit RecordingTableDelegate(Log* log) : log(log) {}
    void scrollViewScrolled(ScrollView*) override {}
    void scrollViewZoomed(ScrollView*) override {}
    void tableCellTouched(TableView*, TableViewCell* cell) override { note("touched", cell); }
    void tableCellHighlighted(TableView*, TableViewCell* cell) override { note("highlighted", cell); }
    void tableCellUnhighlighted(TableView*, TableViewCell* cell) override { note("unhighlighted", cell); }
    // A count rather than a set, so that a cell offered twice shows as 2 and fails the comparison
    // with 1.
    void tableCellWillRecycle(TableView*, TableViewCell* cell) override { ++recycled[cell->getIdx()]; }

    // Gives lines such as "touched 1"; the traces in TouchCases are compared with this exact
    // wording.
    void note(const char* what, TableViewCell* cell) {
        log->push_back(std::string(what) + " " + std::to_string(cell->getIdx()));
    }

    Log* log;
    std::map<uint32_t, int> recycled;
};

// A 200 × 200 table at (40, 60) onto 100 cells of 40 points (content 4000 high).
class TableViewTest : public ScrollTest {
protected:
    // Replaces the former source, which destroys it, so a test that makes several tables takes the
    // old one out of the scene first. The delegate is set after create(), so it hears nothing of
    // what happens inside that call.
    TableView* makeTable(uint32_t count, int32_t fillOrder = TableView::kFillBottomUp) {
        source = std::make_unique<FakeSource>(count);
        table = TableView::create(source.get(), Size(200, 200));
        table->setTableDelegate(&delegate);
        table->setVerticalFillOrder(fillOrder);
        table->setPosition(Point(40, 60));
        scene->addChild(table);
        return table;
    }

    // The indices of the cells in the container, checking that each sits where its index says.
    std::set<uint32_t> shownCells(int32_t fillOrder) {
        std::set<uint32_t> shown;
        Array* children = table->getContainer()->getChildren();
        // A container without a child array counts as showing no cells.
        if (!children)
            return shown;
        for (Object* object : *children) {
            auto* cell = dynamic_cast<TableViewCell*>(object);
            EXPECT_NE(cell, nullptr);
            if (!cell)
                continue;
            // Cell 3 sits at 40 * 3 = 120 bottom-up and at 4000 - 120 - 40 = 3840 top-down. These
            // are whole numbers that a float holds exactly, so the comparison below needs no
            // tolerance.
            const float y = fillOrder == TableView::kFillBottomUp ? 40.0f * cell->getIdx()
                                                                  : 4000.0f - 40.0f * cell->getIdx() - 40.0f;
            EXPECT_EQ(cell->getPosition().y, y) << "cell " << cell->getIdx();
            // The insertion fails when the index is already there, which catches two children that
            // claim the same cell.
            EXPECT_TRUE(shown.insert(cell->getIdx()).second);
        }
        return shown;
    }

    // The cells a view at offset y covers at least partly, or only touches with an edge.
    static std::set<uint32_t> coveredCells(float offsetY, int32_t fillOrder, bool withTouching = false) {
        std::set<uint32_t> covered;
        // The offset moves the content, so the view starts at its negative: offset -3800 shows
        // content y 3800 to 4000.
        const float bottom = -offsetY;
        for (uint32_t i = 0; i < 100; ++i) {
            const float y = fillOrder == TableView::kFillBottomUp ? 40.0f * i : 4000.0f - 40.0f * i - 40.0f;
            // At offset -3800 bottom-up the strict test gives cells 95 to 99; the other one adds
            // cell 94, whose top edge lies exactly at 3800.
            if (withTouching ? (y + 40.0f >= bottom && y <= bottom + 200.0f)
                             : (y + 40.0f > bottom && y < bottom + 200.0f))
                covered.insert(i);
        }
        return covered;
    }

    // The children are the cells in view; a cell that only touches an edge may be among them.
    static void expectShownCells(const std::set<uint32_t>& shown, float offsetY, int32_t fillOrder) {
        // Bounds the children from both sides: cells partly in view must be there, and cells
        // beyond the touching ones must not. This leaves open whether a cell that merely meets an
        // edge is kept.
        for (uint32_t i : coveredCells(offsetY, fillOrder))
            EXPECT_TRUE(shown.count(i)) << "offset " << offsetY << " lacks cell " << i;
        const std::set<uint32_t> touching = coveredCells(offsetY, fillOrder, true);
        for (uint32_t i : shown)
            EXPECT_TRUE(touching.count(i)) << "offset " << offsetY << " shows cell " << i;
    }

    std::unique_ptr<FakeSource> source;
    RecordingTableDelegate delegate{&log};
    TableView* table = nullptr;
};

TEST_F(TableViewTest, OnlyVisibleCellsAreChildrenAndLeavingCellsAreRecycledOnce) {
    for (int32_t order : {TableView::kFillBottomUp, TableView::kFillTopDown}) {
        SCOPED_TRACE(order == TableView::kFillBottomUp ? "bottom-up" : "top-down");
        // There is no table yet in the first round. In the second the old one has to go before
        // makeTable() replaces the source it was built on.
        if (table)
            table->removeFromParent();
        delegate.recycled.clear();
        makeTable(100, order);
        // A table starts with its offset at the lowest end: the top of the content is in view.
        EXPECT_EQ(table->contentOffset().y, -3800.0f);
        std::set<uint32_t> previous = shownCells(order);
        expectShownCells(previous, -3800.0f, order);

        // Steps of 35 against cells of 40 bring both aligned and unaligned views. The first step
        // repeats the starting offset, so no cell may leave there; the last one is at -3800 + 108
        // * 35 = -20.
        for (float y = -3800.0f; y <= 0.0f; y += 35.0f) {
            delegate.recycled.clear();
            table->scrollToOffset(Point(0, y), false);
            const std::set<uint32_t> now = shownCells(order);
            // An aligned view covers 200 / 40 = 5 cells and touches one more at each end, which
            // makes 7; an unaligned one covers 6.
            EXPECT_LE(now.size(), 7u);
            EXPECT_EQ(now.size(), table->usedCellCount());
            expectShownCells(now, y, order);
            // Exactly the cells that left were offered, each once.
            std::map<uint32_t, int> left;
            // What was shown before and is not shown now has left. Comparing whole maps also fails
            // when a cell still in view was offered.
            for (uint32_t i : previous)
                if (!now.count(i))
                    left[i] = 1;
            EXPECT_EQ(delegate.recycled, left) << "offset " << y;
            previous = now;
        }
    }
    // Cells are reused: far fewer were made than shown over the whole scroll.
    EXPECT_LE(source->made, 8);
    // Both counts belong to the top-down round alone, since makeTable() starts a new source for
    // each order.
    EXPECT_GT(source->asked, 100);
}

TEST_F(TableViewTest, FillOrderPlacesCellZero) {
    makeTable(100);
    // Bottom-up: cell 0 at the bottom of the content, shown at the offset's upper end.
    table->scrollToOffset(Point(0, 0), false);
    // At offset 0 the view shows content y 0 to 200, while cell 50 lies at 2000. The assertion
    // comes first because the next line follows the pointer.
    ASSERT_NE(table->cellAtIndexIfVisible(0), nullptr);
    EXPECT_EQ(table->cellAtIndexIfVisible(0)->getPosition().y, 0.0f);
    EXPECT_EQ(table->cellAtIndexIfVisible(50), nullptr);

    // No scroll follows this call, so the checks below hold only if changing the order itself
    // takes the offset from 0 back to -3800.
    table->setVerticalFillOrder(TableView::kFillTopDown);
    // Top-down: at the start cell 0 is at the top of the content, in view.
    ASSERT_NE(table->cellAtIndexIfVisible(0), nullptr);
    EXPECT_EQ(table->cellAtIndexIfVisible(0)->getPosition().y, 3960.0f);
    // Cell 4 lies at 4000 - 160 - 40 = 3800, the lowest one inside the view of 3800 to 4000; cell
    // 99 is at 0.
    EXPECT_NE(table->cellAtIndexIfVisible(4), nullptr);
    EXPECT_EQ(table->cellAtIndexIfVisible(99), nullptr);
}

TEST_F(TableViewTest, TheRangeIsTheOppositeOfThePlainView) {
    makeTable(100);
    // The lowest offset is the view height less the content height, 200 - 4000 = -3800, and the
    // highest is 0.
    EXPECT_TRUE(table->minContainerOffset().equals(Point(0, -3800)));
    EXPECT_TRUE(table->maxContainerOffset().equals(Point(0, 0)));
    EXPECT_TRUE(table->getContentSize().equals(Size(200, 4000)));
}

// Touches on cell 1 (GL y 100..140 at offset 0; cell 3 is at 180..220). Whatever a case does, the
// table ends it following no touch, and a tap after it touches the cell under it.
TEST_F(TableViewTest, TouchCases) {
    enum Kind { Began, Moved, Ended, Cancelled, Hide, Show };
    // Hide and Show use neither the id nor the point, so they leave them at zero.
    struct Step {
        Kind kind;
        int32_t id = 0;
        float x = 0, y = 0;
    };
    // The table spans x 40 to 240, so a finger at x 300 misses it and leaves the tap alone, while
    // one at (140, 200) lands inside and ends the tap. A move of 3 points still counts as a tap;
    // one of 20 does not. In a tap the highlight goes before the touch is reported.
    const struct {
        const char* name;
        std::vector<Step> steps;
        Log trace;
    } cases[] = {
        {"a short tap",
         {{Began, 1, 140, 120}, {Moved, 1, 140, 123}, {Ended, 1, 140, 123}},
         {"highlighted 1", "unhighlighted 1", "touched 1"}},
        {"a drag",
         {{Began, 1, 140, 120}, {Moved, 1, 140, 140}, {Ended, 1, 140, 140}},
         {"highlighted 1", "unhighlighted 1"}},
        {"a second finger",
         {{Began, 1, 140, 120}, {Began, 2, 140, 200}, {Ended, 1, 140, 120}, {Ended, 2, 140, 200}},
         {"highlighted 1", "unhighlighted 1"}},
        {"a finger refused outside the view during a tap",
         {{Began, 1, 140, 120}, {Began, 2, 300, 200}, {Ended, 2, 300, 200}, {Ended, 1, 140, 120}},
         {"highlighted 1", "unhighlighted 1", "touched 1"}},
        {"a finger refused during a drag",
         {{Began, 1, 140, 120},
          {Moved, 1, 140, 140},
          {Began, 2, 140, 200},
          {Ended, 1, 140, 140},
          {Ended, 2, 140, 200}},
         {"highlighted 1", "unhighlighted 1"}},
        {"cancelled", {{Began, 1, 140, 120}, {Cancelled, 1, 140, 120}}, {"highlighted 1", "unhighlighted 1"}},
        {"ended while hidden",
         {{Began, 1, 140, 120}, {Hide}, {Ended, 1, 140, 120}, {Show}},
         {"highlighted 1", "unhighlighted 1"}},
        {"dragged, ended while hidden",
         {{Began, 1, 140, 120}, {Moved, 1, 140, 140}, {Hide}, {Ended, 1, 140, 140}, {Show}},
         {"highlighted 1", "unhighlighted 1"}},
        {"dragged, cancelled while hidden",
         {{Began, 1, 140, 120}, {Moved, 1, 140, 140}, {Hide}, {Cancelled, 1, 140, 140}, {Show}},
         {"highlighted 1", "unhighlighted 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeTable(100);
        // A new table starts at -3800, where y 120 would meet another cell. The log is cleared
        // after the scroll so that it holds just what the steps cause.
        table->scrollToOffset(Point(0, 0), false);
        log.clear();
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
                // Hidden while a finger is down: the highlight must still be taken off, and the
                // end that follows must not count as a touch.
                table->setVisible(false);
                break;
            case Show:
                table->setVisible(true);
                break;
            }
        }
        EXPECT_EQ(log, c.trace);
        // Asked before the closing tap, which could otherwise cover up a finger the table still
        // follows.
        EXPECT_EQ(table->followedTouchCount(), 0u);
        EXPECT_FALSE(table->isDragging());

        frames(60);
        // A drag may have left the content elsewhere; back at offset 0, y 120 is 60 above the
        // table's bottom and so in cell 1 (40 to 80).
        table->scrollToOffset(Point(0, 0), false);
        log.clear();
        // No case uses id 9, so this tap cannot be taken for the rest of an earlier touch.
        begin(9, 140, 120);
        end(9, 140, 120);
        EXPECT_EQ(log, (Log{"highlighted 1", "unhighlighted 1", "touched 1"})) << "a tap after it";
        // Taken out before the next case replaces the source.
        table->removeFromParent();
    }
}

TEST_F(TableViewTest, AReloadOffersEveryFormerCellOnce) {
    makeTable(100);
    // Puts the view in the middle of the content, over y 1000 to 1200, where cells 25 to 29 are
    // covered.
    table->scrollToOffset(Point(0, -1000), false);
    const std::set<uint32_t> before = shownCells(TableView::kFillBottomUp);
    // Without cells to begin with, the comparison below would prove nothing.
    ASSERT_FALSE(before.empty());
    // Drops what the scroll itself offered, so that the reload is counted alone.
    delegate.recycled.clear();
    table->reloadCells();
    std::map<uint32_t, int> expected;
    for (uint32_t i : before)
        expected[i] = 1;
    EXPECT_EQ(delegate.recycled, expected);
    // The reload starts again from the lowest offset.
    EXPECT_EQ(table->contentOffset().y, -3800.0f);
    expectShownCells(shownCells(TableView::kFillBottomUp), -3800.0f, TableView::kFillBottomUp);
}

TEST_F(TableViewTest, NoCellsGiveNoContent) {
    makeTable(0);
    EXPECT_TRUE(table->getContentSize().equals(Size(0, 0)));
    EXPECT_EQ(source->asked, 0);
    EXPECT_EQ(table->getContainer()->getChildCount(), 0u);
    // Neither a scroll away from zero nor a reload may ask an empty source for a cell.
    table->scrollToOffset(Point(0, -50), false);
    table->reloadCells();
    EXPECT_EQ(source->asked, 0);
}

TEST(SortedObjectArrayTest, KeepsIdsInOrder) {
    SortedObjectArray* array = SortedObjectArray::create();
    // Inserted out of order, so plain appending would fail the check below.
    for (uint32_t id : {5u, 1u, 9u, 3u}) {
        TableViewCell* cell = TableViewCell::create();
        cell->setObjectId(id);
        array->insertSortedObject(cell);
    }
    std::vector<uint32_t> ids;
    for (Object* object : *array)
        ids.push_back(dynamic_cast<SortableObject*>(object)->objectId());
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 3, 5, 9}));
    ASSERT_NE(array->objectWithObjectId(5), nullptr);
    // 4 falls in a gap between ids and 10 past the last one, two different ways for a search to
    // miss.
    EXPECT_EQ(array->objectWithObjectId(4), nullptr);
    EXPECT_EQ(array->objectWithObjectId(10), nullptr);
    // Afterwards both the count and the lookup must show that the object is gone.
    array->removeSortedObject(array->objectWithObjectId(3));
    EXPECT_EQ(array->count(), 3u);
    EXPECT_EQ(array->objectWithObjectId(3), nullptr);
}

} // namespace
