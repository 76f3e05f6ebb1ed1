/*
 * Shows a long list of cells while keeping only those in view as children. The table is its own
 * scroll delegate: a change of offset reaches scrollViewScrolled, which works out the visible
 * index range, recycles the cells outside it and asks the data source for the missing ones.
 * Recycled cells wait in m_cellsFreed, where dequeueCell hands them back to the source. Cell
 * positions are running totals, computed before the content size and searched to turn an offset
 * into an index. m_indices is a sorted list of the indices in m_cellsUsed, and the two must change
 * together.
 */
#include "ui/scroll/TableView.h"

#include "engine/core/base/Create.h"
#include "engine/core/input/Touch.h"
#include "ui/scroll/TableViewCell.h"
#include "ui/scroll/TableViewDataSource.h"

#include <algorithm>

namespace engine::ui {

TableView::~TableView() {
    if (m_cellsUsed)
        m_cellsUsed->release();
    if (m_cellsFreed)
        m_cellsFreed->release();
}

TableView* TableView::create(TableViewDataSource* source, const Size& viewSize) {
    return initAndAutorelease(new TableView(),
                              [&](TableView* table) { return table->initTable(source, viewSize); });
}

// The delegate is set after the base initialisation, which clears it. The direction and the cell
// arrays come before the layout, since the content size can trigger a first scroll that already
// loads cells.
bool TableView::initTable(TableViewDataSource* source, const Size& viewSize) {
    if (!initWithViewSize(viewSize, nullptr))
        return false;
    m_cellsUsed = new SortedObjectArray();
    m_cellsUsed->init();
    m_cellsFreed = new SortedObjectArray();
    m_cellsFreed->init();
    m_indices.clear();
    m_verticalFillOrder = kFillBottomUp;
    setDirection(kDirectionVertical);
    setDelegate(this);
    m_dataSource = source;
    updateCellPositions();
    updateContentSize();
    return true;
}

// Table offsets run from a negative value up to 0, on both axes. Content 1000 high in a view 480
// high goes from -520, where its top shows, to 0, where its bottom shows.
Point TableView::minContainerOffset() {
    const Size& content = m_container->getContentSize();
    return Point(m_viewSize.width - content.width * m_container->getScaleX(),
                 m_viewSize.height - content.height * m_container->getScaleY());
}

Point TableView::maxContainerOffset() {
    return Point(0.0f, 0.0f);
}

// With no cells shown there is nothing to lay out again, so only the order is stored.
void TableView::setVerticalFillOrder(int32_t order) {
    if (m_verticalFillOrder == order)
        return;
    m_verticalFillOrder = order;
    if (m_cellsUsed && m_cellsUsed->count() > 0)
        reloadCells();
}

uint32_t TableView::freedCellCount() const {
    return m_cellsFreed ? m_cellsFreed->count() : 0;
}

uint32_t TableView::usedCellCount() const {
    return m_cellsUsed ? m_cellsUsed->count() : 0;
}

// Stores where each cell starts plus one last entry for the total, so cell i spans entries i and i
// + 1. Heights 40, 60 and 50 give 0, 40, 100, 150.
void TableView::updateCellPositions() {
    const uint32_t count = m_dataSource ? m_dataSource->numberOfCells(this) : 0;
    m_cellPositions.assign(static_cast<size_t>(count) + 1, 0.0f);
    float total = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        m_cellPositions[i] = total;
        const Size size = m_dataSource->cellSizeAtIndex(this, i);
        total += m_direction == kDirectionHorizontal ? size.width : size.height;
    }
    m_cellPositions[count] = total;
}

// Reads the total left by updateCellPositions, which must have run for the same number of cells.
void TableView::updateContentSize() {
    const uint32_t count = m_dataSource ? m_dataSource->numberOfCells(this) : 0;
    Size size;
    if (count > 0) {
        const float total = m_cellPositions[count];
        size = m_direction == kDirectionHorizontal ? Size(total, m_viewSize.height)
                                                   : Size(m_viewSize.width, total);
    }
    setContentSize(size);
    // A new direction sends the table to its start: the left edge, or the top of the content.
    // reloadCells resets m_oldDirection to bring this about.
    if (m_direction != m_oldDirection) {
        if (m_direction == kDirectionHorizontal)
            scrollToOffset(Point(0.0f, 0.0f), false);
        else
            scrollToOffset(Point(0.0f, minContainerOffset().y), false);
        m_oldDirection = m_direction;
    }
}

// Needs a data source and an index that updateCellPositions has covered. Filling top down mirrors
// y: with heights 40, 60 and 50, cell 1 lies at 150 - 40 - 60 = 50.
Point TableView::offsetFromIndex(uint32_t index) {
    Point offset = m_direction == kDirectionHorizontal ? Point(m_cellPositions[index], 0.0f)
                                                       : Point(0.0f, m_cellPositions[index]);
    if (m_verticalFillOrder == kFillTopDown) {
        const Size cell = m_dataSource->cellSizeAtIndex(this, index);
        offset.y = m_container->getContentSize().height - offset.y - cell.height;
    }
    return offset;
}

// Binary search over the cell positions. With 0, 40, 100, 150, a value of 120 misses cell 1 and
// finds cell 2. A value before the first cell gives 0, and one past the last gives -1. Both ends
// of a cell count as inside it, so a value on a shared edge goes to whichever cell the search
// tries first.
int64_t TableView::indexFromOffset(Point offset) {
    const int64_t count = m_dataSource->numberOfCells(this);
    if (m_verticalFillOrder == kFillTopDown)
        offset.y = m_container->getContentSize().height - offset.y;
    const float value = m_direction == kDirectionHorizontal ? offset.x : offset.y;
    int64_t low = 0;
    int64_t high = count - 1;
    int64_t index = -1;
    while (high >= low) {
        const int64_t mid = low + (high - low) / 2;
        const float start = m_cellPositions[static_cast<size_t>(mid)];
        const float end = m_cellPositions[static_cast<size_t>(mid) + 1];
        if (value >= start && value <= end) {
            index = mid;
            break;
        }
        if (value < start)
            high = mid - 1;
        else
            low = mid + 1;
    }
    if (index < 0)
        return low <= 0 ? 0 : -1;
    if (index > count - 1)
        return -1;
    return index;
}

void TableView::setIndexForCell(uint32_t index, TableViewCell* cell) {
    cell->setAnchorPoint(Point(0.0f, 0.0f));
    cell->setPosition(offsetFromIndex(index));
    cell->setIdx(index);
}

// The delegate is told while the cell still has its index and parent. reset() comes after both
// arrays and m_indices are updated, so those lookups do not depend on what it leaves in the cell.
void TableView::moveCellOutOfSight(TableViewCell* cell) {
    if (m_tableDelegate)
        m_tableDelegate->tableCellWillRecycle(this, cell);
    // Held while it moves from one array to the other.
    cell->retain();
    m_cellsFreed->addObject(cell);
    m_cellsUsed->removeSortedObject(cell);
    const auto shown = std::lower_bound(m_indices.begin(), m_indices.end(), cell->getIdx());
    if (shown != m_indices.end() && *shown == cell->getIdx())
        m_indices.erase(shown);
    cell->reset();
    if (cell->getParent() == m_container)
        m_container->removeChildWithCleanup(cell, true);
    cell->release();
}

// A cell already shown for the index is recycled first, so the source can dequeue it for its
// replacement. If the source returns null, the index stays out of m_indices and a later scroll
// asks for it again.
void TableView::updateCellAtIndex(uint32_t index) {
    if (auto* shown = dynamic_cast<TableViewCell*>(m_cellsUsed->objectWithObjectId(index)))
        moveCellOutOfSight(shown);
    TableViewCell* cell = m_dataSource->cellAtIndex(this, index);
    if (!cell)
        return;
    // The index has to be set before the sorted insert below, which places the cell by it.
    setIndexForCell(index, cell);
    if (cell->getParent() != m_container)
        m_container->addChild(cell);
    m_cellsUsed->insertSortedObject(cell);
    const auto place = std::lower_bound(m_indices.begin(), m_indices.end(), index);
    if (place == m_indices.end() || *place != index)
        m_indices.insert(place, index);
}

bool TableView::showsIndex(uint32_t index) const {
    return std::binary_search(m_indices.begin(), m_indices.end(), index);
}

TableViewCell* TableView::cellAtIndexIfVisible(uint32_t index) const {
    if (!m_cellsUsed || !showsIndex(index))
        return nullptr;
    return dynamic_cast<TableViewCell*>(m_cellsUsed->objectWithObjectId(index));
}

// Null means that there is nothing to reuse and the source has to make a cell. The retain keeps
// the cell alive when the array lets go, and the autorelease gives the caller time to take it
// over.
TableViewCell* TableView::dequeueCell() {
    if (!m_cellsFreed || m_cellsFreed->count() == 0)
        return nullptr;
    auto* cell = static_cast<TableViewCell*>(m_cellsFreed->objectAtIndex(0));
    cell->retain();
    m_cellsFreed->removeObjectAtIndex(0);
    cell->autorelease();
    return cell;
}

// The used cells go to the freed array before the old array is released, so they stay alive for
// reuse. The array is replaced whole, which avoids removing from it during the loop.
void TableView::reloadCells() {
    m_oldDirection = kDirectionNone;
    for (Object* object : *m_cellsUsed) {
        auto* cell = static_cast<TableViewCell*>(object);
        if (m_tableDelegate)
            m_tableDelegate->tableCellWillRecycle(this, cell);
        m_cellsFreed->addObject(cell);
        cell->reset();
        if (cell->getParent() == m_container)
            m_container->removeChildWithCleanup(cell, true);
    }
    m_indices.clear();
    m_cellsUsed->release();
    m_cellsUsed = new SortedObjectArray();
    m_cellsUsed->init();
    updateCellPositions();
    updateContentSize();
    if (m_dataSource && m_dataSource->numberOfCells(this) > 0)
        scrollViewScrolled(this);
}

// Turns the offset into a first and last visible index, then recycles before it loads, so that
// cells just freed can serve the new rows.
void TableView::scrollViewScrolled(ScrollView*) {
    // Runs from scrollToOffset during initialisation too, before the cell arrays exist.
    if (!m_dataSource || !m_cellsUsed)
        return;
    const uint32_t count = m_dataSource->numberOfCells(this);
    if (count == 0)
        return;
    if (m_tableDelegate)
        m_tableDelegate->scrollViewScrolled(this);
    const uint32_t maxIdx = count - 1;
    // The negated position is the view's lower left corner in the content. Filling top down, the
    // lowest index is at the upper edge, hence the added height. With 100 cells of 50 and a view
    // of 200 at position -4800, the upper edge 5000 gives index 0 and the lower edge 4800 gives
    // index 3.
    Point offset = m_container->getPosition() * -1.0f;
    const float viewHeight = m_viewSize.height / m_container->getScaleY();
    const float viewWidth = m_viewSize.width / m_container->getScaleX();
    if (m_verticalFillOrder == kFillTopDown)
        offset.y += viewHeight;
    int64_t found = indexFromOffset(offset);
    // An edge past the last cell counts as the last cell.
    const uint32_t startIdx = found < 0 ? maxIdx : static_cast<uint32_t>(found);
    if (m_verticalFillOrder == kFillTopDown)
        offset.y -= viewHeight;
    else
        offset.y += viewHeight;
    offset.x += viewWidth;
    found = indexFromOffset(offset);
    const uint32_t endIdx = found < 0 ? maxIdx : static_cast<uint32_t>(found);

    // The used cells are sorted by index, so those out of view sit at the two ends and each loop
    // can stop at the first cell to keep.
    while (m_cellsUsed->count() > 0) {
        auto* cell = static_cast<TableViewCell*>(m_cellsUsed->objectAtIndex(0));
        if (cell->getIdx() >= startIdx)
            break;
        moveCellOutOfSight(cell);
    }
    while (m_cellsUsed->count() > 0) {
        auto* cell = static_cast<TableViewCell*>(m_cellsUsed->lastObject());
        const uint32_t index = cell->getIdx();
        if (!(index <= maxIdx && index > endIdx))
            break;
        moveCellOutOfSight(cell);
    }
    for (uint32_t i = startIdx; i <= endIdx && i <= maxIdx; ++i) {
        if (showsIndex(i))
            continue;
        updateCellAtIndex(i);
    }
}

bool TableView::onTouchBegan(Touch* touch, void* event) {
    if (!isVisible())
        return false;
    const bool claimed = ScrollView::onTouchBegan(touch, event);
    // A refused touch is none of the table's business: it leaves the cell of the touch followed.
    if (!claimed)
        return false;
    if (m_touches->count() == 1) {
        // Without a data source there are no positions to search, so the touch selects no cell. A
        // second touch takes the other branch and drops the selection, since a zoom is not a tap.
        const int64_t index =
            m_dataSource ? indexFromOffset(m_container->convertTouchToNodeSpace(touch)) : -1;
        m_touchedCell = index < 0 ? nullptr : cellAtIndexIfVisible(static_cast<uint32_t>(index));
        if (m_touchedCell && m_tableDelegate)
            m_tableDelegate->tableCellHighlighted(this, m_touchedCell);
    } else if (m_touchedCell) {
        if (m_tableDelegate)
            m_tableDelegate->tableCellUnhighlighted(this, m_touchedCell);
        m_touchedCell = nullptr;
    }
    return claimed;
}

// The base class runs first because it decides whether the touch has become a drag. Once it has,
// the cell can no longer be tapped.
void TableView::onTouchMoved(Touch* touch, void* event) {
    ScrollView::onTouchMoved(touch, event);
    if (m_touchedCell && isTouchMoved()) {
        if (m_tableDelegate)
            m_tableDelegate->tableCellUnhighlighted(this, m_touchedCell);
        m_touchedCell = nullptr;
    }
}

void TableView::onTouchEnded(Touch* touch, void* event) {
    if (!isVisible()) {
        // A hidden table reports no touch; the cell and the drag are forgotten.
        if (m_touchedCell && m_tableDelegate)
            m_tableDelegate->tableCellUnhighlighted(this, m_touchedCell);
        m_touchedCell = nullptr;
        ScrollView::onTouchEnded(touch, event);
        return;
    }
    // A cell still remembered here means no drag and no second finger came in between. It counts
    // as tapped only if the finger lifts inside the table's box, whose origin is moved from parent
    // to world coordinates for the test.
    if (m_touchedCell) {
        Rect box = getBoundingBox();
        if (getParent())
            box.origin = getParent()->convertToWorldSpace(box.origin);
        if (box.containsPoint(touch->getLocation()) && m_tableDelegate) {
            m_tableDelegate->tableCellUnhighlighted(this, m_touchedCell);
            m_tableDelegate->tableCellTouched(this, m_touchedCell);
        }
        m_touchedCell = nullptr;
    }
    ScrollView::onTouchEnded(touch, event);
}

// A cancelled touch removes the highlight but does not report a tap.
void TableView::onTouchCancelled(Touch* touch, void* event) {
    ScrollView::onTouchCancelled(touch, event);
    if (m_touchedCell) {
        if (m_tableDelegate)
            m_tableDelegate->tableCellUnhighlighted(this, m_touchedCell);
        m_touchedCell = nullptr;
    }
}

} // namespace engine::ui
