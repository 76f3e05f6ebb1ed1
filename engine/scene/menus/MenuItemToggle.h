#pragma once

#include "engine/scene/menus/MenuItem.h"

#include <cstdarg>
#include <cstdint>

namespace engine {

class Array;

// An item that shows one of its sub-items at a time and steps to the next on each activation,
// wrapping round, before it calls its target.
class MenuItemToggle : public MenuItem {
public:
    // The tag of the sub-item shown as the toggle's child.
    static constexpr int32_t currentItemTag = static_cast<int32_t>(0xc0c05001u);
    static constexpr uint32_t noSelection = 0xFFFFFFFFu;

    MenuItemToggle() = default;
    ~MenuItemToggle() override;

    // The items up to a terminating null.
    static MenuItemToggle* createWithItems(Object* target, MenuSelector selector, MenuItem* item, ...);

    // When enabled: the next sub-item, then (still enabled) the target's selector.
    void activate() override;
    void markSelected() override;
    void markUnselected() override;
    // Passed on to every sub-item.
    void setEnabled(bool enabled) override;
    // The fraction is kept and given again each time another sub-item is shown.
    void enlargeHitRect(float fraction) override;

    virtual uint32_t getSelectedIndex() const;
    // Shows sub-item `index` (centred, the toggle taking its size); an index past the sub-items, or
    // the one already shown, changes nothing.
    virtual void setSelectedIndex(uint32_t index);
    virtual Array* getSubItems() const;
    // Only the array changes; the sub-item shown stays until the next index change.
    virtual void setSubItems(Array* items);

    // The items up to a terminating null (none is fine).
    bool initWithItems(Object* target, MenuSelector selector, MenuItem* item, ...);
    // The shown sub-item, or null.
    MenuItem* selectedItem() const;

    float hitRectEnlargement = 0.0f;

protected:
    bool initWithItemList(Object* target, MenuSelector selector, MenuItem* first, va_list rest);

    uint32_t m_selectedIndex = noSelection;
    Array* m_subItems = nullptr; // retained
};

} // namespace engine
