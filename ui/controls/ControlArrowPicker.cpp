/*
 * Steps through a list of items with two arrow buttons and marks the place in it with dots. init
 * builds the parts as children and chooses item 0; after that a touch that starts on a button is
 * tracked until it ends, and its release goes through setSelectedIndex. The pressed look comes
 * from m_trackedTouch and the selected flag, which needsLayout reads. Items and dots are parallel
 * vectors, matched by index.
 */
#include "ui/controls/ControlArrowPicker.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/sprites/Sprite.h"
#include "ui/controls/PickerParts.h"
#include "ui/controls/Scale9Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

namespace engine::ui {

namespace {

constexpr Color3B kDotColour{0, 0, 255};
// The items are drawn over the centre and the buttons, under the dots.
constexpr int32_t kItemZ = 10;
constexpr int32_t kChosenDotZ = 50;
constexpr int32_t kDotZ = 45;
constexpr float kDotY = 4.0f;
constexpr float kPressedButtonScale = 0.9f;
constexpr float kAbandonDistance = 20.0f;

} // namespace

// Only the parts stored with assignRetained are released; the dots and the items from addItem are
// plain pointers to children.
ControlArrowPicker::~ControlArrowPicker() {
    releaseSlot(m_leftArrow);
    releaseSlot(m_leftButton);
    releaseSlot(m_rightArrow);
    releaseSlot(m_rightButton);
    releaseSlot(m_centreBackground);
    releaseSlot(m_dotTemplate);
}

ControlArrowPicker* ControlArrowPicker::create(Sprite* arrow, Sprite* dot, Scale9Sprite* centreBackground,
                                               Scale9Sprite* leftButton, Scale9Sprite* rightButton,
                                               const Size& size, Node* firstItem, ...) {
    va_list rest;
    va_start(rest, firstItem);
    // The arguments are read into a vector here because va_end must run in the function that
    // called va_start.
    const std::vector<Node*> items = listedItems(firstItem, rest);
    va_end(rest);
    return initAndAutorelease(new ControlArrowPicker(), [&](ControlArrowPicker* picker) {
        return picker->init(arrow, dot, centreBackground, leftButton, rightButton, size, items);
    });
}

bool ControlArrowPicker::init(Sprite* arrow, Sprite* dot, Scale9Sprite* centreBackground,
                              Scale9Sprite* leftButton, Scale9Sprite* rightButton, const Size& size,
                              const std::vector<Node*>& items) {
    if (!Control::init())
        return false;
    // The dot is not tested: without one the picker simply has no dots.
    if (!arrow || !centreBackground || !leftButton || !rightButton)
        return false;
    setTouchEnabled(true);
    setIgnoreAnchorForPosition(false);
    m_selectedIndex = 0;
    addItems(this, m_items, items);
    const float w = size.width;
    const float h = size.height;
    setContentSize(size);
    for (Node* item : m_items)
        item->setPosition(Point(w / 2, h / 2));

    assignRetained(m_rightArrow, arrow);
    assignRetained(m_leftArrow, mirroredCopyOfSprite(arrow));

    assignRetained(m_centreBackground, centreBackground);
    centreBackground->setAnchorPoint(Point(0.5f, 0.5f));
    centreBackground->setPosition(Point(w / 2, h / 2));
    // With w 300 and h 40 the centre is 208 wide, which leaves 6 points between it and each
    // 40-point button.
    centreBackground->setContentSize(Size(w - 2 * h - 12, h));
    addChild(centreBackground);

    const float arrowHeight = arrow->getContentSize().height;
    // An arrow 20 high in a picker 40 high gets scale 0.66; an arrow of height 0 keeps scale 1
    // rather than divide by zero.
    const float arrowScale = arrowHeight > 0 ? 0.33f * h / arrowHeight : 1.0f;
    auto placeButton = [&](Scale9Sprite* button, Scale9Sprite*& slot, Sprite* buttonArrow, float x) {
        assignRetained(slot, button);
        button->setAnchorPoint(Point(0.5f, 0.5f));
        button->setPosition(Point(x, h / 2));
        button->setContentSize(Size(h, h));
        addChild(button);
        buttonArrow->setAnchorPoint(Point(0.5f, 0.5f));
        buttonArrow->setScale(arrowScale);
        buttonArrow->setPosition(Point(h / 2, h / 2));
        button->addChild(buttonArrow);
    };
    placeButton(leftButton, m_leftButton, m_leftArrow, h / 2);
    placeButton(rightButton, m_rightButton, m_rightArrow, w - h / 2);
    for (Node* item : m_items)
        reorderChild(item, kItemZ);

    if (dot)
        assignRetained(m_dotTemplate, dot);
    // Runs after the centre is stored, whose position the dots read, and before the first choice,
    // which colours the dots.
    addMissingDots();

    setSelectedIndex(0, false);
    layoutItems();
    return true;
}

void ControlArrowPicker::addMissingDots() {
    if (!m_dotTemplate)
        return;
    // Adds only the dots that are lacking, all at one spot until layoutDots spreads them.
    while (m_dots.size() < m_items.size()) {
        Sprite* dot =
            Sprite::createWithTextureRect(m_dotTemplate->getTexture(), m_dotTemplate->getTextureRect());
        dot->setPosition(Point(m_centreBackground->getPositionX(), kDotY));
        dot->setColor(kDotColour);
        addChild(dot);
        m_dots.push_back(dot);
    }
}

void ControlArrowPicker::addItem(Node* item) {
    if (!item)
        return;
    addChildWithZ(item, kItemZ);
    m_items.push_back(item);
    addMissingDots();
}

void ControlArrowPicker::layoutItems() {
    const Size size = getContentSize();
    const Size room(0.8f * m_centreBackground->getContentSize().width, size.height);
    for (Node* item : m_items) {
        item->setScale(fittingScale(item->getContentSize(), room, maxItemScale));
        item->setPosition(Point(size.width / 2, size.height / 2));
    }
    m_selectedIndex = wrapIndex(m_selectedIndex, static_cast<int>(m_items.size()));
}

void ControlArrowPicker::layoutDots() {
    if (m_dots.empty() || !m_dotTemplate)
        return;
    const float d = m_dotTemplate->getBoundingBox().size.width;
    const float centreWidth = m_centreBackground->getContentSize().width;
    // With a centre of 208, dots 10 wide and five of them, spread is 27.6, the gap is cut to 5,
    // and the dots sit 15 apart, starting 30 left of the centre. Thirty dots get a gap of about
    // -3.7 and overlap; the lower limit -d keeps the step from turning negative.
    const float spread = (centreWidth - 2 * d) / static_cast<float>(m_dots.size()) - d;
    const float gap = std::min(std::max(-d, spread), d / 2);
    const float step = d + gap;
    const float first =
        m_centreBackground->getPositionX() - static_cast<float>(m_items.size() - 1) * step / 2;
    for (size_t i = 0; i < m_dots.size(); ++i)
        m_dots[i]->setPosition(Point(first + static_cast<float>(i) * step, kDotY));
}

void ControlArrowPicker::setSelectedIndex(int index, bool activate) {
    m_selectedIndex = chooseItem(m_items, index, isEnabled(), activate);
    // Dots are marked only when there is one for each item, since they are matched by index; the
    // chosen one is raised so that overlapping neighbours do not cover it.
    if (m_dots.size() == m_items.size()) {
        for (size_t i = 0; i < m_dots.size(); ++i) {
            const bool chosen = static_cast<int>(i) == m_selectedIndex;
            m_dots[i]->setColor(chosen ? whiteColor3B : kDotColour);
            reorderChild(m_dots[i], chosen ? kChosenDotZ : kDotZ);
        }
    }
}

void ControlArrowPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    setOpacity(enabled ? 255 : 127);
}

void ControlArrowPicker::needsLayout() {
    // Control::init reaches this through its setters before the buttons exist.
    if (!m_leftButton || !m_rightButton)
        return;
    Scale9Sprite* pressed = isSelected() && m_trackedTouch ? buttonAt(m_trackedTouch) : nullptr;
    m_leftButton->setScale(pressed == m_leftButton ? kPressedButtonScale : 1.0f);
    m_rightButton->setScale(pressed == m_rightButton ? kPressedButtonScale : 1.0f);
}

void ControlArrowPicker::setOpacity(uint8_t opacity) {
    setChildrenOpacity(this, opacity);
}

Scale9Sprite* ControlArrowPicker::buttonAt(Touch* touch) {
    return partHolding(m_leftButton, m_rightButton, touch, touchAreaFactor);
}

// The fixed arguments mean that the layer's touch priority and controlSwallowsTouches have no
// effect here.
void ControlArrowPicker::registerTouchHandling() {
    if (TouchDispatcher* dispatcher = engineTouchDispatcher())
        dispatcher->addTargetedDelegate(this, -130, false);
}

bool ControlArrowPicker::onTouchBegan(Touch* touch, void*) {
    if (!isEnabled() || !isVisible())
        return false;
    if (getParent() && !getParent()->isVisible())
        return false;
    if (!buttonAt(touch))
        return false;
    // Must be set before setSelected, whose needsLayout call looks up the button under this touch.
    m_trackedTouch = touch;
    setSelected(true);
    return true;
}

void ControlArrowPicker::onTouchMoved(Touch* touch, void*) {
    if (touch != m_trackedTouch)
        return;
    // A start at y 100 survives a move to 120 and is given up at 121; with no tracked touch,
    // onTouchEnded then does nothing.
    if (std::fabs(touch->getLocation().y - touch->getStartLocation().y) > kAbandonDistance) {
        m_trackedTouch = nullptr;
        setSelected(false);
    }
}

void ControlArrowPicker::onTouchEnded(Touch* touch, void*) {
    if (!m_trackedTouch)
        return;
    // The buttons return to scale 1 before the release is tested. The button under the release
    // counts, even if the press began on the other; from index 0 of five items, the left one leads
    // to 4.
    m_trackedTouch = nullptr;
    setSelected(false);
    if (Scale9Sprite* button = buttonAt(touch))
        setSelectedIndex(m_selectedIndex + (button == m_leftButton ? -1 : 1), true);
}

void ControlArrowPicker::onTouchCancelled(Touch*, void*) {
    m_trackedTouch = nullptr;
    setSelected(false);
}

} // namespace engine::ui
