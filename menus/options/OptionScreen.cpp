/*
 * Gives the option menus their common behaviour: touch claiming, sliding in and out, the return to
 * the options menu and a scrolling list of rows. A menu calls setUpSlideIn once built, then
 * applySlide every frame; after startSlideOut it waits for the slide to end and calls
 * returnToOptions. For lists, addRowList links the rows for the pad and creates the table, rowCell
 * places a row in a cell, and scrollRowList moves the table each frame by pad focus or wheel.
 */
#include "menus/options/OptionScreen.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/PadFocus.h"
#include "engine/core/input/Touch.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/common/MenuLayers.h"
#include "menus/common/MomentumScroll.h"
#include "menus/common/PanelTouch.h"
#include "save/progress/SaveManager.h"
#include "services/audio/SoundEvents.h"
#include "services/social/AchievementCache.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/scroll/ScrollBar.h"
#include "ui/scroll/TableView.h"
#include "ui/scroll/TableViewCell.h"

#include <algorithm>

OptionScreen::OptionScreen() = default;

// One-by-one mode lets onTouchBegan decide for each touch whether this layer claims it; swallowing
// keeps a claimed touch from handlers of lower priority.
void OptionScreen::enableInput() {
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    swallowsTouches = true;
    setTouchEnabled(true);
    setKeypadEnabled(true);
}

bool OptionScreen::isOnPanel(const engine::Point& worldPoint) const {
    return isPointOnPanel(const_cast<OptionScreen*>(this), worldPoint);
}

// Claims only touches that begin off the panel. Those on it are refused and stay available to the
// table and buttons, so onTouchEnded hears only of touches that started outside.
bool OptionScreen::onTouchBegan(engine::Touch* touch, void*) {
    return !isOnPanel(touch->getLocation());
}

void OptionScreen::onEnter() {
    Layer::onEnter();
    if (m_world && m_world->levelInfo()) {
        MenuSlide::applyTintPreset(MenuSlide::backdropLayer(this), m_world->levelInfo()->timeOfDay());
    }
}

// A menu that does its own saving clears m_writesSaveOnExit first, which skips both writes here.
void OptionScreen::onExit() {
    if (m_writesSaveOnExit) {
        SaveManager::instance().save();
        if (theAchievementCache) {
            theAchievementCache->save();
        }
    }
    Layer::onExit();
}

void OptionScreen::setUpSlideIn() {
    m_slide.prepareIn(this, engine::engineWindowSize().height);
    m_leaving = false;
}

// Locks the menu for the whole slide; m_leaving is left for the caller to set.
void OptionScreen::startSlideOut() {
    m_slide.startOut(engine::engineWindowSize().height);
    locked = true;
    playMenuCloseSound();
}

void OptionScreen::applySlide() {
    m_slide.place(MenuSlide::backdropLayer(this));
}

// The parent is fetched first because the last call may destroy this layer. Callers must return
// straight afterwards. Without an optionsMenu hook the layer is simply removed.
void OptionScreen::returnToOptions(int32_t returnTag) {
    engine::Node* parent = getParent();
    if (!parent) {
        return;
    }
    if (engine::Layer* options =
            MenuLayers::optionsMenu ? MenuLayers::optionsMenu(m_world, returnTag) : nullptr) {
        parent->addChildWithZAndTag(options, 1, 20);
    }
    removeFromParentWithCleanup(true);
}

// Returns false while a popup is open and leaves the lock alone. Otherwise it unlocks, except
// during the slide-out, whose lock has to last until the layer is gone.
bool OptionScreen::unlockWithoutPopup() {
    if (findChildByTag(kPopupTag)) {
        return false;
    }
    if (!m_leaving) {
        locked = false;
    }
    return true;
}

// Needs at least one row, as rows[0] takes the focus. The source must be ready to supply cells
// before this call. The result is null if the table can't be created, though the rows are already
// linked for the pad by then.
engine::ui::TableView* OptionScreen::addRowList(const engine::Size& window,
                                                std::span<engine::Node* const> rows,
                                                engine::ui::TableViewDataSource* source,
                                                engine::ui::TableViewDelegate* delegate, int32_t tag,
                                                int32_t barZ) {
    for (size_t i = 0; i < rows.size(); ++i) {
        addItem(rows[i], static_cast<int>(i), 124.0f, 1.0f);
        addLink(rows[i], kLinkActivate, kKeyActivate, rows[i]);
    }
    // Links neighbours in both directions without joining the last row to the first, so focus
    // stops at either end.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        addLink(rows[i], kLinkMove, kKeyDown, rows[i + 1]);
        addLink(rows[i + 1], kLinkMove, kKeyUp, rows[i]);
    }
    focusItem(rows[0]);

    engine::ui::TableView* table = engine::ui::TableView::create(source, engine::Size(500.0f, 500.0f));
    if (!table) {
        return nullptr;
    }
    table->setTableDelegate(delegate);
    table->setDirection(engine::ui::ScrollView::kDirectionVertical);
    table->setVerticalFillOrder(engine::ui::TableView::kFillTopDown);
    table->setAnchorPoint(engine::Point(0.0f, 0.0f));
    // Centres the 500-wide table horizontally; vertically it reaches from 297 below the window's
    // middle to 203 above it.
    table->setPosition(engine::Point(window.width * 0.5f - 250.0f, window.height * 0.5f - 297.0f));
    table->setTouchPriority(kTouchPriority);
    addChildWithZAndTag(table, 0, tag);
    table->reloadCells();
    if (engine::ui::Scale9Sprite* thumb = engine::ui::Scale9Sprite::create("UI Assets/scrollbar.png")) {
        thumb->setColor(engine::Color3B{166, 166, 166});
        if (engine::ui::ScrollBar* bar = engine::ui::ScrollBar::create(thumb)) {
            bar->attachToScrollView(table, 10.0f, 10.0f, 10.0f, 10.0f);
            // A negative barZ keeps the bar's own depth.
            if (barZ >= 0 && bar->getParent()) {
                bar->setZOrder(barZ);
            }
        }
    }
    return table;
}

// The rows belong to the menu and are only lent to cells, so they are detached without cleanup. A
// row still held by another cell must leave it first, since a node has one parent. An index past
// the end gives an empty cell.
engine::ui::TableViewCell* OptionScreen::rowCell(engine::ui::TableView* table,
                                                 std::span<engine::Node* const> rows, uint32_t index,
                                                 float rowHeight) {
    engine::ui::TableViewCell* cell = table->dequeueCell();
    if (!cell) {
        cell = engine::ui::TableViewCell::create();
    }
    // A reused cell still holds the row it showed last.
    cell->removeAllChildrenWithCleanup(false);
    if (index < rows.size()) {
        engine::Node* row = rows[index];
        if (row->getParent()) {
            row->removeFromParentWithCleanup(false);
        }
        row->setPosition(engine::Point(250.0f, rowHeight * 0.5f));
        cell->addChild(row);
    }
    return cell;
}

void OptionScreen::scrollRowList(engine::ui::TableView* table, std::span<engine::Node* const> rows,
                                 float rowHeight, float& wheel, MomentumScroll& momentum, float dt,
                                 bool wheelFree) {
    if (table) {
        const float offset = table->contentOffset().y;
        const auto focused = std::find(rows.begin(), rows.end(), focusedItem());
        const int32_t index = focused == rows.end() ? -1 : static_cast<int32_t>(focused - rows.begin());
        const float total = static_cast<float>(rows.size()) * rowHeight;
        // Brings the focused row into the 500-high view. Twelve rows of 52 make 624, so the offset
        // runs from -124 at the top to 0 at the bottom. Row 9 ends at 520, giving 520 - 624 =
        // -104, and a list at -124 moves by 20. Row 1 gives 52 - 124 = -72, and a list at 0 moves
        // there. Rows 3 to 8 fit at either end and cause no scrolling.
        if (index >= 0 && engine::isPadInUse()) {
            if ((index + 1) * rowHeight > 500.0f) {
                const float wanted = (index + 1) * rowHeight - total;
                if (wanted > offset) {
                    table->scrollToOffset(engine::Point(0.0f, wanted), true);
                }
            } else if (total - index * rowHeight > 500.0f) {
                const float wanted = index * rowHeight - (total - 500.0f);
                if (offset > wanted) {
                    table->scrollToOffset(engine::Point(0.0f, wanted), true);
                }
            }
        }
        const engine::Point low = table->minContainerOffset();
        const engine::Point high = table->maxContainerOffset();
        // The wheel waits while the list is dragged or lies beyond its limits. The range test also
        // guarantees low.y <= high.y, which std::clamp requires.
        if (wheelFree && !table->isDragging() && offset >= low.y && offset <= high.y) {
            const float y = std::clamp(offset + momentum.step(wheel, dt), low.y, high.y);
            // With no wheel movement the table is left alone, so the pad's animated scroll isn't
            // overridden.
            if (y != offset) {
                table->scrollToOffset(engine::Point(0.0f, y), false);
            }
        }
    }
    // Cleared even when the wheel was not applied, so that old movement doesn't build up and jump
    // the list later.
    wheel = 0.0f;
}
