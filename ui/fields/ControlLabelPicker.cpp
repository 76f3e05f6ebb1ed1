/*
 * Steps a number up and down with two arrows and shows it in a label between them. A touch on an
 * arrow makes one step at once; if it is held past a delay, the scheduled update takes further
 * steps from m_holdRun until the touch ends. Both paths go through setValue, which limits the
 * value, rewrites and fits the label and sends the change event. m_isPressed, m_pressedArrow and
 * m_pressTime link the touch handlers with update.
 */
#include "ui/fields/ControlLabelPicker.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/core/math/Rect.h"
#include "engine/core/runtime/Timer.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "ui/controls/PickerParts.h"
#include "ui/fields/ValueSteps.h"

#include <algorithm>
#include <cstdio>

namespace engine::ui {

ControlLabelPicker* ControlLabelPicker::create(Sprite* arrow, LabelBMFont* label, float minimum, float value,
                                               float maximum, float extraValue, float step,
                                               const Size& size) {
    return initAndAutorelease(new ControlLabelPicker(), [&](ControlLabelPicker* picker) {
        return picker->init(arrow, label, minimum, value, maximum, extraValue, step, size);
    });
}

bool ControlLabelPicker::init(Sprite* arrow, LabelBMFont* label, float minimum, float value, float maximum,
                              float extraValue, float step, const Size& size) {
    if (!Control::init() || !arrow || !label)
        return false;
    setTouchEnabled(true);
    m_minimum = minimum;
    m_maximum = maximum;
    m_extraValue = extraValue;
    m_stepValue = step;
    setIgnoreAnchorForPosition(false);
    setContentSize(size);

    // The given sprite serves as the left arrow and its flipped copy as the right one. Their
    // anchors lie on the outer edges, so both stay inside the box whatever their width.
    m_leftArrow = arrow;
    arrow->setAnchorPoint(Point(0, 0.5f));
    arrow->setPosition(Point(0, size.height / 2));
    m_rightArrow = Sprite::createWithTexture(arrow->getTexture());
    m_rightArrow->setTextureRect(arrow->getTextureRect(), arrow->isTextureRectRotated(),
                                 arrow->getContentSize());
    m_rightArrow->setFlipX(true);
    m_rightArrow->setAnchorPoint(Point(1, 0.5f));
    m_rightArrow->setPosition(Point(size.width, size.height / 2));
    m_pressedArrow = nullptr;
    m_isPressed = 0;
    addChild(m_leftArrow);
    addChild(m_rightArrow);

    m_label = label;
    char text[64];
    // A provisional text: setValue below replaces it with the formatted value.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(m_value));
    label->setText(text);
    label->setPosition(Point(size.width / 2, size.height / 2));
    addChild(label);

    // Needs the arrows, the label and the content size, so it comes after all of them are set. No
    // event is sent while the picker is being built.
    setValue(value, false);
    schedule(static_cast<ScheduleSelector>(&ControlLabelPicker::update));
    return true;
}

void ControlLabelPicker::setValue(float value, bool notify) {
    // Limited before it is stored, so the label and the listeners see only the limited value.
    value = limitToRange(value, m_minimum, m_maximum, m_stepValue, m_leftArrow, m_rightArrow);
    m_value = value;

    m_label->setText(valueText(value, m_stepValue));
    const Size size = getContentSize();
    const Size label = m_label->getContentSize();
    // The label shrinks to fit between the arrows but never grows beyond its natural size. In a
    // 200 × 40 box with arrows 30 wide, a 280 × 20 label gets min(1, 140 / 280, 40 / 20) = 0.5.
    float scale = 1.0f;
    if (label.width > 0)
        scale = std::min(
            scale, (size.width - m_leftArrow->getContentSize().width - m_rightArrow->getContentSize().width) /
                       label.width);
    if (label.height > 0)
        scale = std::min(scale, size.height / label.height);
    m_label->setScale(scale);

    if (notify)
        sendActionsForControlEvents(ControlEventValueChanged);
}

void ControlLabelPicker::update(float dt) {
    // Runs on every scheduled tick but does nothing unless an arrow has been held for longer than
    // the delay, so a short tap makes just the one step of onTouchBegan.
    if (m_isPressed != 1 ||
        !(spinnerMilliseconds() > static_cast<double>(m_pressTime) + kHoldDelayMilliseconds))
        return;
    const float direction = m_pressedArrow == m_leftArrow ? -1.0f : 1.0f;
    // An empty result means that no step is due on this tick, and then no event is sent.
    if (const std::optional<float> next = m_holdRun.advance(m_value, m_stepValue, direction, dt))
        setValue(*next, true);
}

void ControlLabelPicker::setEnabled(bool enabled) {
    m_state = enabled ? ControlStateNormal : ControlStateDisabled;
    m_enabled = enabled;
    needsLayout();
    // A disabled picker hides its number and shows the arrows at about half opacity.
    if (m_label)
        m_label->setVisible(enabled);
    setOpacity(enabled ? 255 : 127);
}

void ControlLabelPicker::setOpacity(uint8_t opacity) {
    setChildrenOpacity(this, opacity);
}

bool ControlLabelPicker::isTouchInside(Touch* touch) {
    return isTouchInsideGrown(touch, m_touchAreaFactor);
}

Sprite* ControlLabelPicker::arrowAt(Touch* touch) {
    // The arrows' bounding boxes are in the picker's coordinates, so the touch is converted to
    // them. Where the grown boxes overlap, the left arrow wins.
    const Point location = convertToNodeSpace(touch->getLocation());
    for (Sprite* arrow : {m_leftArrow, m_rightArrow})
        if (grownRect(arrow->getBoundingBox(), m_touchAreaFactor).containsPoint(location))
            return arrow;
    return nullptr;
}

bool ControlLabelPicker::onTouchBegan(Touch* touch, void*) {
    // A press in progress refuses further touches, so a second finger can't change the arrow being
    // held.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || (getParent() && !getParent()->isVisible()) ||
        m_isPressed)
        return false;
    Sprite* arrow = arrowAt(touch);
    if (!arrow)
        return false;
    m_pressedArrow = arrow;
    m_isPressed = 1;
    setValue(arrow == m_leftArrow ? m_value - m_stepValue : m_value + m_stepValue, true);
    // Started after setValue, so the run begins from the value as limited, not from the raw sum.
    m_holdRun.start(m_value);
    m_pressTime = static_cast<int64_t>(spinnerMilliseconds());
    return true;
}

void ControlLabelPicker::onTouchEnded(Touch*, void*) {
    // Clearing this stops the repeated steps at the next update.
    m_isPressed = 0;
    m_pressedArrow = nullptr;
}

void ControlLabelPicker::onTouchCancelled(Touch* touch, void* event) {
    onTouchEnded(touch, event);
}

void ControlLabelPicker::registerTouchHandling() {
    // Without a dispatcher the picker is simply not registered for touches.
    if (TouchDispatcher* dispatcher = engineTouchDispatcher())
        dispatcher->addTargetedDelegate(this, -130, controlSwallowsTouches);
}

} // namespace engine::ui
