/*
 * Shows one item of a list at a time between two arrows, with a row of dots marking the position.
 * init builds the children, selects the first item and finishes with layout, which can be called
 * again to refit items and dots to the content size. A touch is accepted only on an arrow, and its
 * release steps the index through setSelectedIndex. m_items and m_dots run in parallel by index
 * when a dot sprite was given; otherwise m_dots stays empty and the code using it does nothing.
 */
#include "ui/controls/ControlIndicatorPicker.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/sprites/Sprite.h"
#include "ui/controls/PickerParts.h"

#include <algorithm>
#include <cstdarg>

namespace engine::ui {

namespace {

constexpr float kDotSpacing = 10.0f;
// Taken off once for both sides together, so a centred item keeps at least 20 points from each
// arrow.
constexpr float kArrowMargin = 40.0f;

} // namespace

ControlIndicatorPicker::~ControlIndicatorPicker() {
    // Only these three are retained by the picker itself; the dots are held as its children.
    releaseSlot(m_leftArrow);
    releaseSlot(m_rightArrow);
    releaseSlot(m_selectionMarker);
}

ControlIndicatorPicker* ControlIndicatorPicker::create(Sprite* arrow, Sprite* dot, Sprite* marker,
                                                       const Size& size, Node* firstItem, ...) {
    va_list rest;
    va_start(rest, firstItem);
    // The arguments are gathered into a vector first, so va_end can run before the picker is
    // built.
    const std::vector<Node*> items = listedItems(firstItem, rest);
    va_end(rest);
    return initAndAutorelease(new ControlIndicatorPicker(), [&](ControlIndicatorPicker* picker) {
        return picker->init(arrow, dot, marker, size, items);
    });
}

bool ControlIndicatorPicker::init(Sprite* arrow, Sprite* dot, Sprite* marker, const Size& size,
                                  const std::vector<Node*>& items) {
    if (!Control::init())
        return false;
    // The arrow is required because the right one is a mirrored copy of it and layout reads the
    // widths of both.
    if (!arrow)
        return false;
    setTouchEnabled(true);
    setIgnoreAnchorForPosition(false);
    m_selectedIndex = 0;
    maxItemScale = items.empty() ? 1.0f : items.front()->getScale();
    addItems(this, m_items, items);
    const float w = size.width;
    const float h = size.height;
    setContentSize(size);

    const auto n = static_cast<float>(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->setPosition(Point(w / 2, h / 2));
        if (!dot)
            continue;
        // The sprite passed in serves as the first dot and the others are copies of it.
        Sprite* itemDot = i == 0 ? dot : copyOfSprite(dot);
        const float step = dot->getBoundingBox().size.width + kDotSpacing;
        // Centres the row on the width. Three dots 10 wide give a step of 20, so in a width of 200
        // they stand at 80, 100 and 120.
        itemDot->setPosition(Point(w / 2 - step * (n - 1) / 2 + step * static_cast<float>(i), 0));
        addChild(itemDot);
        m_dots.push_back(itemDot);
    }
    if (!m_items.empty() && marker) {
        assignRetained(m_selectionMarker, marker);
        addChild(marker);
    }

    assignRetained(m_leftArrow, arrow);
    arrow->setAnchorPoint(Point(0, 0.5f));
    arrow->setPosition(Point(0, h / 2));
    assignRetained(m_rightArrow, mirroredCopyOfSprite(arrow));
    m_rightArrow->setAnchorPoint(Point(1, 0.5f));
    m_rightArrow->setPosition(Point(w, h / 2));
    addChild(m_leftArrow);
    addChild(m_rightArrow);

    setSelectedIndex(0, false);
    // Must come after both arrows are set, since it uses them without a null test.
    layout();
    return true;
}

void ControlIndicatorPicker::layout() {
    const Size size = getContentSize();
    const float w = size.width;
    const float h = size.height;
    if (!m_items.empty())
        maxItemScale = m_items.front()->getScale();
    // With a width of 300 and arrows 30 wide, items get 300 - (30 + 30 + 40) = 200 points.
    const Size room(
        w - (m_rightArrow->getContentSize().width + m_leftArrow->getContentSize().width + kArrowMargin), h);
    for (Node* item : m_items)
        item->setScale(fittingScale(item->getContentSize(), room, maxItemScale));

    // The first dot survives as the template while the others are removed and copied afresh. They
    // are removed before the vector is cleared, because it holds the only pointers to them here.
    Sprite* dotTemplate = m_dots.empty() ? nullptr : m_dots.front();
    for (size_t i = 1; i < m_dots.size(); ++i)
        removeChildWithCleanup(m_dots[i], true);
    m_dots.clear();
    const auto n = static_cast<float>(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->setPosition(Point(w / 2, h / 2));
        if (!dotTemplate)
            continue;
        Sprite* dot = i == 0 ? dotTemplate : copyOfSprite(dotTemplate);
        const float natural = dot->getBoundingBox().size.width + kDotSpacing;
        // Ten items in a width of 100, with a dot box 10 wide, have a natural step of 20 but only
        // 10 available, so the spacing is 10 and the scale 0.5. The row then runs from x = 5 to x
        // = 95. With no items the loop never runs, so n is not zero here.
        const float spacing = std::min(natural, w / n);
        dot->setScale(std::min(spacing / natural, 1.0f));
        dot->setPosition(Point(w / 2 - (n - 1) * spacing / 2 + static_cast<float>(i) * spacing, 0));
        // The template is still a child, and a node must not be added twice.
        if (!dot->getParent())
            addChild(dot);
        m_dots.push_back(dot);
    }

    m_selectedIndex = wrapIndex(m_selectedIndex, static_cast<int>(m_items.size()));
    if (m_selectionMarker && static_cast<size_t>(m_selectedIndex) < m_dots.size())
        m_selectionMarker->setPosition(m_dots[static_cast<size_t>(m_selectedIndex)]->getPosition());
}

void ControlIndicatorPicker::setSelectedIndex(int index, bool activate) {
    // chooseItem returns the index to keep, so the dots below are matched against the stored value
    // and not the raw argument.
    m_selectedIndex = chooseItem(m_items, index, isEnabled(), activate);
    if (m_dots.empty())
        return;
    for (size_t i = 0; i < m_dots.size(); ++i) {
        const bool chosen = static_cast<int>(i) == m_selectedIndex;
        m_dots[i]->setVisible(!chosen);
        if (chosen && m_selectionMarker)
            m_selectionMarker->setPosition(m_dots[i]->getPosition());
    }
}

void ControlIndicatorPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    // A negative index would turn into a huge value here and fail the size checks below.
    const auto chosen = static_cast<size_t>(m_selectedIndex);
    if (m_selectionMarker) {
        if (chosen < m_dots.size())
            m_dots[chosen]->setVisible(!enabled);
        m_selectionMarker->setVisible(enabled);
    }
    if (chosen < m_items.size())
        m_items[chosen]->setVisible(enabled);
    setOpacity(enabled ? 255 : 127);
}

void ControlIndicatorPicker::setOpacity(uint8_t opacity) {
    setChildrenOpacity(this, opacity);
}

Sprite* ControlIndicatorPicker::arrowAt(Touch* touch) {
    return partHolding(m_leftArrow, m_rightArrow, touch, touchAreaFactor);
}

void ControlIndicatorPicker::registerTouchHandling() {
    if (TouchDispatcher* dispatcher = engineTouchDispatcher())
        dispatcher->addTargetedDelegate(this, -130, controlSwallowsTouches);
}

bool ControlIndicatorPicker::onTouchBegan(Touch* touch, void*) {
    // A press on the item itself is not taken, only one on an arrow.
    return isEnabled() && isVisible() && arrowAt(touch);
}

void ControlIndicatorPicker::onTouchEnded(Touch* touch, void*) {
    // The arrow is looked up again at release, so the one under the finger then decides the
    // direction, and letting go elsewhere changes nothing. With three items, stepping right from
    // index 2 asks for 3, which wraps to 0.
    if (Sprite* arrow = arrowAt(touch))
        setSelectedIndex(m_selectedIndex + (arrow == m_leftArrow ? -1 : 1), true);
}

} // namespace engine::ui
