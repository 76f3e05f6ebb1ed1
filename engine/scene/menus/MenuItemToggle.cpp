/*
 * Cycles through a retained array of menu items, with the current one attached as a child under a
 * fixed tag. activate() advances the index through setSelectedIndex(), which swaps the child,
 * resizes the toggle and reapplies the hit-rectangle enlargement, and then calls the target, so
 * the target already sees the new index. Selection is forwarded to the shown sub-item, the enabled
 * state to the whole array.
 */
#include "engine/scene/menus/MenuItemToggle.h"

#include "engine/core/containers/Array.h"

namespace engine {

MenuItemToggle::~MenuItemToggle() {
    if (m_subItems)
        m_subItems->release();
}

MenuItemToggle* MenuItemToggle::createWithItems(Object* target, MenuSelector selector, MenuItem* item, ...) {
    auto* toggle = new MenuItemToggle();
    va_list rest;
    va_start(rest, item);
    // A variadic call cannot be passed on as such, so both variadic entry points hand their
    // va_list to initWithItemList(). The caller's list must end in a null MenuItem pointer, as
    // nothing else stops the reading.
    const bool initialised = toggle->initWithItemList(target, selector, item, rest);
    va_end(rest);
    if (!initialised) {
        delete toggle;
        return nullptr;
    }
    toggle->autorelease();
    return toggle;
}

bool MenuItemToggle::initWithItems(Object* target, MenuSelector selector, MenuItem* item, ...) {
    va_list rest;
    va_start(rest, item);
    const bool initialised = initWithItemList(target, selector, item, rest);
    va_end(rest);
    return initialised;
}

bool MenuItemToggle::initWithItemList(Object* target, MenuSelector selector, MenuItem* first, va_list rest) {
    initWithTarget(target, selector);
    auto* items = new Array();
    items->init();
    for (MenuItem* item = first; item; item = va_arg(rest, MenuItem*))
        items->addObject(item);
    if (m_subItems)
        m_subItems->release();
    // The array was made with new, so its first reference passes to m_subItems without a retain.
    m_subItems = items;
    // Resetting the index makes setSelectedIndex(0) count as a change even if item 0 was shown
    // before. With an empty list that call returns early and the index stays at noSelection.
    m_selectedIndex = noSelection;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemToggle::activate() {
    // With three sub-items, index 2 gives 3 % 3 = 0. From noSelection the unsigned addition wraps
    // to 0, so the first item is shown. The count check keeps the modulo from dividing by zero.
    if (m_enabled && m_subItems && m_subItems->count() > 0)
        setSelectedIndex((m_selectedIndex + 1) % m_subItems->count());
    if (m_enabled)
        callTarget();
}

void MenuItemToggle::markSelected() {
    MenuItem::markSelected();
    if (MenuItem* item = selectedItem())
        item->markSelected();
}

void MenuItemToggle::markUnselected() {
    MenuItem::markUnselected();
    if (MenuItem* item = selectedItem())
        item->markUnselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    MenuItem::setEnabled(enabled);
    if (m_subItems)
        for (Object* item : *m_subItems)
            static_cast<MenuItem*>(item)->setEnabled(enabled);
}

void MenuItemToggle::enlargeHitRect(float fraction) {
    hitRectEnlargement = fraction;
    MenuItem::enlargeHitRect(fraction);
}

uint32_t MenuItemToggle::getSelectedIndex() const {
    return m_selectedIndex;
}

void MenuItemToggle::setSelectedIndex(uint32_t index) {
    if (index == m_selectedIndex || !m_subItems || index >= m_subItems->count())
        return;
    m_selectedIndex = index;
    // The previous item leaves without cleanup, since it stays in the array and can be shown
    // again.
    removeChildByTagWithCleanup(currentItemTag, false);
    auto* item = static_cast<MenuItem*>(m_subItems->objectAtIndex(index));
    addChildWithZAndTag(item, 0, currentItemTag);
    const Size size = item->getContentSize();
    // Setting the size resets the hit rectangle, so the enlargement must follow it. For a 100 by
    // 40 item and a fraction of 0.1, the rectangle goes from (0, 0, 100, 40) to (-10, -4, 120,
    // 48).
    setContentSize(size);
    item->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    enlargeHitRect(hitRectEnlargement);
}

Array* MenuItemToggle::getSubItems() const {
    return m_subItems;
}

void MenuItemToggle::setSubItems(Array* items) {
    // The retain comes before the release so that passing the array already held does not free it
    // in between.
    if (items)
        items->retain();
    if (m_subItems)
        m_subItems->release();
    m_subItems = items;
}

MenuItem* MenuItemToggle::selectedItem() const {
    // The index can lie past the end when setSubItems() brings a shorter array, and noSelection
    // fails the same test.
    if (!m_subItems || m_selectedIndex >= m_subItems->count())
        return nullptr;
    return static_cast<MenuItem*>(m_subItems->objectAtIndex(m_selectedIndex));
}

} // namespace engine
