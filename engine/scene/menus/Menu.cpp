/*
 * Builds menus from lists of items, lays the items out in a row or column, and turns a followed
 * touch into selection and activation of an item. The touch callbacks share a state and a selected
 * item. A touch is accepted only in the waiting state and when it lands on an item; moves then
 * shift the selection, and an end or a cancel returns the state to waiting. The selected item is a
 * plain pointer without a reference of its own, so the removal overrides clear it before the base
 * class lets children go.
 */
#include "engine/scene/menus/Menu.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/TargetedTouchHandler.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/menus/MenuItem.h"

#include <cstdarg>

namespace engine {

Menu* Menu::create() {
    return createWithArray(nullptr);
}

Menu* Menu::createWithItem(MenuItem* item) {
    return createWithItems(item, nullptr);
}

Menu* Menu::createWithItems(MenuItem* item, ...) {
    va_list rest;
    va_start(rest, item);
    Array* items = listedItems(item, rest);
    va_end(rest);
    return createWithArray(items);
}

// The loop tests each pointer before reading the next argument, so a null first item gives an
// empty array and reads no argument at all. A call without the closing null would read past its
// arguments.
Array* Menu::listedItems(MenuItem* first, va_list rest) {
    Array* items = Array::create();
    for (MenuItem* next = first; next; next = va_arg(rest, MenuItem*))
        items->addObject(next);
    return items;
}

Menu* Menu::createWithArray(Array* items) {
    return initAndAutorelease(new Menu(), [&](Menu* menu) { return menu->initWithArray(items); });
}

bool Menu::init() {
    return initWithArray(nullptr);
}

bool Menu::initWithArray(Array* items) {
    if (!Layer::init())
        return false;
    setTouchPriority(defaultTouchPriority);
    setTouchMode(kTouchOneByOne);
    setTouchEnabled(true);
    m_enabled = true;
    setIgnoreAnchorForPosition(true);
    setAnchorPoint(Point(0.5f, 0.5f));
    const Size window = engineWindowSize();
    setContentSize(window);
    // A window of 960 by 640 gives (480, 320). The arrange methods spread the children around (0,
    // 0) in the menu's own coordinates.
    setPosition(Point(window.width / 2.0f, window.height / 2.0f));
    if (items) {
        int32_t z = 0;
        for (Object* item : *items)
            addChildWithZ(static_cast<Node*>(item), z++);
    }
    m_selectedItem = nullptr;
    m_state = kStateWaiting;
    m_menuSwallowsTouches = true;
    activateOnTapCountOne = false;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void Menu::addChildWithZAndTag(Node* child, int32_t zOrder, int32_t tag) {
    if (!dynamic_cast<MenuItem*>(child))
        return;
    LayerRGBA::addChildWithZAndTag(child, zOrder, tag);
}

void Menu::removeChildWithCleanup(Node* child, bool cleanup) {
    if (child && child == m_selectedItem)
        m_selectedItem = nullptr;
    LayerRGBA::removeChildWithCleanup(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
    m_selectedItem = nullptr;
    LayerRGBA::removeAllChildrenWithCleanup(cleanup);
}

// The state has to go back to waiting here: onTouchBegan refuses every touch in any other state,
// so a menu that left while tracking would ignore touches after entering again.
void Menu::onExit() {
    if (m_state == kStateTrackingTouch) {
        if (m_selectedItem) {
            m_selectedItem->markUnselected();
            m_selectedItem = nullptr;
        }
        m_state = kStateWaiting;
    }
    LayerRGBA::onExit();
}

void Menu::registerTouchHandling() {
    if (TouchDispatcher* dispatcher = engineTouchDispatcher())
        dispatcher->addTargetedDelegate(this, m_touchPriority, m_menuSwallowsTouches);
}

void Menu::setSwallowsTouches(bool swallows) {
    if (swallows == m_menuSwallowsTouches)
        return;
    m_menuSwallowsTouches = swallows;
    TouchDispatcher* dispatcher = engineTouchDispatcher();
    // Without a handler the stored flag is enough, as registerTouchHandling reads it when the menu
    // registers.
    if (!dispatcher || !dispatcher->findHandler(this))
        return;
    dispatcher->removeDelegate(this);
    dispatcher->addTargetedDelegate(this, m_touchPriority, m_menuSwallowsTouches);
    // During a dispatch the removal and the new registration cancel out and the old handler stays,
    // with the touches it has claimed: it takes the new flag in place.
    if (auto* kept = dynamic_cast<TargetedTouchHandler*>(dispatcher->findHandler(this)))
        kept->setSwallowsTouches(m_menuSwallowsTouches);
}

bool Menu::isEnabled() const {
    return m_enabled;
}

void Menu::setEnabled(bool enabled) {
    m_enabled = enabled;
}

MenuItem* Menu::findItemAtTouch(Touch* touch) {
    if (!m_children)
        return nullptr;
    const Point location = touch->getLocation();
    for (Object* object : *m_children) {
        auto* item = dynamic_cast<MenuItem*>(object);
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        // The touch is converted into each item's own space, the one its hit rectangle is tested
        // in. Where items overlap, the earlier child wins.
        if (item->getHitRect().containsPoint(item->convertToNodeSpace(location)))
            return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, void*) {
    // A second touch is refused while one is being followed.
    if (m_state != kStateWaiting || !m_visible || !m_enabled)
        return false;
    // The menu's own visible flag says nothing about its parents, so a hidden ancestor has to be
    // looked for up the whole chain.
    for (Node* ancestor = m_parent; ancestor; ancestor = ancestor->getParent())
        if (!ancestor->isVisible())
            return false;
    m_selectedItem = findItemAtTouch(touch);
    if (!m_selectedItem)
        return false;
    m_state = kStateTrackingTouch;
    m_selectedItem->markSelected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, void*) {
    MenuItem* item = findItemAtTouch(touch);
    if (item == m_selectedItem)
        return;
    if (m_selectedItem)
        m_selectedItem->markUnselected();
    // This may be null when the finger slides off the items. The state stays tracking, so sliding
    // back onto an item selects it again, while ending outside activates nothing.
    m_selectedItem = item;
    if (m_selectedItem)
        m_selectedItem->markSelected();
}

void Menu::onTouchEnded(Touch* touch, void*) {
    if (MenuItem* item = m_selectedItem) {
        // Held through its handler, which may take the items away.
        item->retain();
        item->markUnselected();
        if (!activateOnTapCountOne || touch->tapCount == 1)
            item->activate();
        item->release();
    }
    // Set after the activation, so a touch beginning inside the item's handler is still refused.
    m_state = kStateWaiting;
}

void Menu::onTouchCancelled(Touch*, void*) {
    if (m_selectedItem)
        m_selectedItem->markUnselected();
    m_state = kStateWaiting;
}

// Starting the total at minus one spacing leaves gaps only between children. Widths 100 and 50
// with spacing 10 give a total of 160: x starts at -80, and the children are placed at -30 and 55,
// the middles of their slots. Invisible children take up room too.
void Menu::arrangeHorizontally(float spacing) {
    if (!m_children)
        return;
    float total = -spacing;
    for (Object* object : *m_children) {
        auto* child = static_cast<Node*>(object);
        total += child->getContentSize().width * child->getScaleX() + spacing;
    }
    float x = -total / 2.0f;
    for (Object* object : *m_children) {
        auto* child = static_cast<Node*>(object);
        const float width = child->getContentSize().width * child->getScaleX();
        child->setPosition(Point(x + width / 2.0f, 0.0f));
        x += width + spacing;
    }
}

// Works downward from the top edge, since y grows upward here. Scaled heights 40 and 20 with
// spacing 10 total 70: y starts at 35, the first child goes to 15 and the second to -25.
void Menu::arrangeVertically(float spacing) {
    if (!m_children)
        return;
    float total = -spacing;
    for (Object* object : *m_children) {
        auto* child = static_cast<Node*>(object);
        total += child->getContentSize().height * child->getScaleY() + spacing;
    }
    float y = total / 2.0f;
    for (Object* object : *m_children) {
        auto* child = static_cast<Node*>(object);
        const float height = child->getContentSize().height * child->getScaleY();
        child->setPosition(Point(0.0f, y - height / 2.0f));
        y -= height + spacing;
    }
}

} // namespace engine
