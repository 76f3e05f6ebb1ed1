#pragma once

#include "engine/scene/node/LayerRGBA.h"

#include <cstdarg>
#include <cstdint>

namespace engine {

class Array;
class MenuItem;

// A layer over menu items that follows one touch at a time: the item under the finger is selected
// while the finger is on it and activated when the touch ends there. A touch that begins on no item
// is left to the handlers below. It is a targeted touch handler at priority −128.
class Menu : public LayerRGBA {
public:
    static constexpr int32_t kStateWaiting = 0;
    static constexpr int32_t kStateTrackingTouch = 1;
    static constexpr int32_t defaultTouchPriority = -128;

    Menu() = default;

    static Menu* create();
    static Menu* createWithItem(MenuItem* item);
    // The items up to a terminating null.
    static Menu* createWithItems(MenuItem* item, ...);
    static Menu* createWithArray(Array* items);

    // An empty menu.
    bool init() override;
    // Only menu items are taken as children.
    void addChildWithZAndTag(Node* child, int32_t zOrder, int32_t tag) override;
    // A removed selected item is forgotten, whichever way it goes: a touch being followed then ends
    // or moves without it.
    void removeChildWithCleanup(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // A touch being followed ends here: its item is unselected and forgotten.
    void onExit() override;
    // A targeted handler with the touch priority, swallowing as set by setSwallowsTouches.
    void registerTouchHandling() override;

    bool onTouchBegan(Touch* touch, void* event) override;
    void onTouchMoved(Touch* touch, void* event) override;
    void onTouchEnded(Touch* touch, void* event) override;
    void onTouchCancelled(Touch* touch, void* event) override;

    // A change re-registers a menu that has a handler. Called while the dispatcher hands out touches
    // (from an item's handler), the registration it keeps takes the new flag at once.
    virtual void setSwallowsTouches(bool swallows);
    virtual bool isEnabled() const;
    virtual void setEnabled(bool enabled);
    // The first visible, enabled item (in child order) whose hit rectangle holds the touch, or null.
    virtual MenuItem* findItemAtTouch(Touch* touch);

    // Covers the window, centred on it, with the items at z-orders 0, 1, 2... (null: no items).
    bool initWithArray(Array* items);
    // The children side by side, p points apart, centred on the menu's origin.
    void arrangeHorizontally(float spacing);
    // The children top to bottom, p points apart, centred on the menu's origin.
    void arrangeVertically(float spacing);

    int32_t getState() const { return m_state; }
    MenuItem* getSelectedItem() const { return m_selectedItem; }

    // Items are activated only by a touch whose tap count is 1 (so not by the second tap of a double
    // tap).
    bool activateOnTapCountOne = false;

protected:
    // An autoreleased array of first and the items after it, up to the null that ends them.
    static Array* listedItems(MenuItem* first, va_list rest);

    bool m_enabled = false;
    int32_t m_state = kStateWaiting;
    MenuItem* m_selectedItem = nullptr; // not retained; a child
    bool m_menuSwallowsTouches = true;
};

} // namespace engine
