#pragma once

#include "engine/scene/menus/Menu.h"

#include <cstdint>

namespace engine::ui {

// A menu whose items behave like radio buttons: the current item (the menu's selected item) stays
// marked selected. A touch highlights the item it begins on, without following the finger, and
// releasing on that same item makes it current and activates it, even when it already was current.
// One touch at a time.
class SelectionMenu : public Menu {
public:
    // The items up to a terminating null; no item is current.
    static SelectionMenu* createWithItems(MenuItem* item, ...);

    // The child at the index becomes current and is marked selected; the previous current item is
    // marked unselected. An index outside the children changes nothing.
    void selectItemAtIndex(int32_t index);
    // The current item's place among the children; 0 when there is none.
    int32_t selectedIndex() const;

    bool onTouchBegan(Touch* touch, void* event) override;
    void onTouchMoved(Touch* touch, void* event) override;
    void onTouchEnded(Touch* touch, void* event) override;
    void onTouchCancelled(Touch* touch, void* event) override;

    MenuItem* getTouchedItem() const { return m_touchedItem; }

protected:
    // The current item marked selected again and the touched one, unless current, unselected.
    void restoreCurrentItem();

    MenuItem* m_touchedItem = nullptr; // not retained; a child
};

} // namespace engine::ui
