#pragma once

#include "engine/core/math/Size.h"
#include "ui/scroll/ScrollViewDelegate.h"

#include <cstdint>

namespace engine::ui {

class TableView;
class TableViewCell;

// Where a table view's cells come from.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual Size cellSizeAtIndex(TableView* table, uint32_t) { return cellSize(table); }
    virtual Size cellSize(TableView*) { return Size(); }
    // A new cell or one taken from TableView::dequeueCell.
    virtual TableViewCell* cellAtIndex(TableView* table, uint32_t index) = 0;
    virtual uint32_t numberOfCells(TableView* table) = 0;
};

// Told of the table's scrolling and of what happens to its cells.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    virtual void tableCellHighlighted(TableView*, TableViewCell*) {}
    virtual void tableCellUnhighlighted(TableView*, TableViewCell*) {}
    virtual void tableCellWillRecycle(TableView*, TableViewCell*) {}
};

} // namespace engine::ui
