#pragma once

#include "ui/scroll/ScrollView.h"
#include "ui/scroll/ScrollViewDelegate.h"

#include <cstdint>
#include <vector>

namespace engine::ui {

class SortedObjectArray;
class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;

// A scroll view onto a long list of cells that keeps only the visible ones in the scene: cells come
// from the data source on demand and are offered for reuse when they leave the view. Its offsets
// run from (view - content) to (0, 0) on both axes.
class TableView : public ScrollView, public ScrollViewDelegate {
public:
    // Fill orders.
    static constexpr int32_t kFillTopDown = 0;  // cell 0 at the top
    static constexpr int32_t kFillBottomUp = 1; // cell 0 at the bottom

    ~TableView() override;

    // A vertical, bottom-up table.
    static TableView* create(TableViewDataSource* source, const Size& viewSize);

    Point minContainerOffset() override;
    Point maxContainerOffset() override;

    bool onTouchBegan(Touch* touch, void* event) override;
    void onTouchMoved(Touch* touch, void* event) override;
    void onTouchEnded(Touch* touch, void* event) override;
    void onTouchCancelled(Touch* touch, void* event) override;

    // The visible-cell update.
    void scrollViewScrolled(ScrollView* view) override;
    void scrollViewZoomed(ScrollView*) override {}

    // Every cell in use is offered for reuse; the cells are fetched anew.
    void reloadCells();
    TableViewCell* cellAtIndexIfVisible(uint32_t index) const;
    // A freed cell, autoreleased, or null.
    TableViewCell* dequeueCell();

    void setTableDelegate(TableViewDelegate* delegate) { m_tableDelegate = delegate; }
    TableViewDelegate* getTableDelegate() const { return m_tableDelegate; }
    void setDataSource(TableViewDataSource* source) { m_dataSource = source; }
    TableViewDataSource* getDataSource() const { return m_dataSource; }
    // A change lays out the cells again.
    void setVerticalFillOrder(int32_t order);
    int32_t getVerticalFillOrder() const { return m_verticalFillOrder; }
    // The cell's start along the scroll axis for the index (the end of the last cell for the count).
    const std::vector<float>& cellPositions() const { return m_cellPositions; }
    uint32_t freedCellCount() const;
    uint32_t usedCellCount() const;

protected:
    bool initTable(TableViewDataSource* source, const Size& viewSize);
    void updateCellPositions();
    void updateContentSize();
    Point offsetFromIndex(uint32_t index);
    // -1 when the offset is past the last cell.
    int64_t indexFromOffset(Point offset);
    void moveCellOutOfSight(TableViewCell* cell);
    void setIndexForCell(uint32_t index, TableViewCell* cell);
    void updateCellAtIndex(uint32_t index);

    TableViewCell* m_touchedCell = nullptr;
    int32_t m_verticalFillOrder = kFillBottomUp;
    // The indices of the cells in sight, sorted: kept in a vector so that cells scrolling in and out
    // allocate nothing once it has grown to the cells a view holds.
    std::vector<uint32_t> m_indices;
    bool showsIndex(uint32_t index) const;
    std::vector<float> m_cellPositions;
    SortedObjectArray* m_cellsUsed = nullptr;
    SortedObjectArray* m_cellsFreed = nullptr;
    TableViewDataSource* m_dataSource = nullptr;
    TableViewDelegate* m_tableDelegate = nullptr;
    int32_t m_oldDirection = kDirectionNone;
};

} // namespace engine::ui
