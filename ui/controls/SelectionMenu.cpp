/*
 * Turns a touch on a menu into a choice that lasts. m_selectedItem is the current item and
 * m_touchedItem the one under a touch in progress; they may differ until the touch ends, when the
 * choice is either moved or put back. m_state admits a second touch only after the first has ended
 * or been cancelled.
 */
#include "ui/controls/SelectionMenu.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/menus/MenuItem.h"

#include <cstdarg>

namespace engine::ui {

SelectionMenu* SelectionMenu::createWithItems(MenuItem* item, ...) {
    va_list rest;
    va_start(rest, item);
    Array* items = listedItems(item, rest);
    va_end(rest);
    return initAndAutorelease(new SelectionMenu(),
                              [&](SelectionMenu* menu) { return menu->initWithArray(items); });
}

void SelectionMenu::selectItemAtIndex(int32_t index) {
    if (!m_children || index < 0 || static_cast<uint32_t>(index) >= m_children->count())
        return;
    auto* item = static_cast<MenuItem*>(m_children->objectAtIndex(static_cast<uint32_t>(index)));
    // Unmarking comes first, so choosing the current item again still leaves it marked. The item
    // is not activated.
    if (m_selectedItem)
        m_selectedItem->markUnselected();
    m_selectedItem = item;
    m_selectedItem->markSelected();
    m_touchedItem = item;
}

int32_t SelectionMenu::selectedIndex() const {
    if (!m_children)
        return 0;
    int32_t index = 0;
    for (Object* child : *m_children) {
        if (!child)
            break;
        if (child == m_selectedItem)
            return index;
        ++index;
    }
    return 0;
}

bool SelectionMenu::onTouchBegan(Touch* touch, void*) {
    if (m_state == kStateTrackingTouch)
        return false;
    MenuItem* item = findItemAtTouch(touch);
    if (!item)
        return false;
    item->markSelected();
    m_touchedItem = item;
    // Only the mark is taken away; m_selectedItem stays, so that restoreCurrentItem can bring the
    // old choice back.
    if (item != m_selectedItem && m_selectedItem)
        m_selectedItem->markUnselected();
    m_state = kStateTrackingTouch;
    return true;
}

void SelectionMenu::onTouchMoved(Touch*, void*) {}

void SelectionMenu::onTouchEnded(Touch* touch, void*) {
    MenuItem* item = findItemAtTouch(touch);
    if (item && item == m_touchedItem) {
        // Set before activation, so that a callback asking for selectedIndex gets the new item.
        m_selectedItem = item;
        item->activate();
    } else {
        restoreCurrentItem();
    }
    m_touchedItem = nullptr;
    m_state = kStateWaiting;
}

void SelectionMenu::onTouchCancelled(Touch*, void*) {
    // Must run before m_touchedItem is cleared, since it unmarks that item.
    restoreCurrentItem();
    m_touchedItem = nullptr;
    m_state = kStateWaiting;
}

void SelectionMenu::restoreCurrentItem() {
    if (m_selectedItem)
        m_selectedItem->markSelected();
    if (m_touchedItem && m_touchedItem != m_selectedItem)
        m_touchedItem->markUnselected();
}

} // namespace engine::ui
