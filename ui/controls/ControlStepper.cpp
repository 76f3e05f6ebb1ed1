/*
 * Steps a number up or down by touch, once on release and repeatedly while held, and keeps the
 * sprites, labels and value text in line with it. A touch first picks a half in
 * updateLayoutUsingTouchLocation, which leaves it in m_touchedPart; the scheduled update reads
 * that on each tick. Every change of the value goes through setValueWithSendingEvent, which
 * applies the limits or wraps, recolours, rewrites the text and optionally notifies. Leaving the
 * control stops the repeat and coming back starts it afresh.
 */
#include "ui/controls/ControlStepper.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/Touch.h"
#include "engine/core/runtime/Timer.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine::ui {

namespace {

// kPressed marks the touched half; the limit colours mark a direction in which the value can go no
// further.
constexpr Color3B kPressed{166, 166, 166};
constexpr Color3B kAtLimit{88, 88, 88};
constexpr Color3B kLabelNormal{55, 55, 55};
constexpr Color3B kLabelAtLimit{147, 147, 147};

// The decimals a step needs to show every value it reaches, at most 3: 2 for 0.25, 1 for 1.5.
int decimalsOfStep(double step) {
    // Multiplies by ten until the number is whole: 0.25, 2.5, 25 gives 2. The tolerance grows with
    // the number, since decimal fractions are rarely exact in binary.
    double scaled = std::fabs(step);
    for (int decimals = 0; decimals < 3; ++decimals, scaled *= 10)
        if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            return decimals;
    return 3;
}

// The labels are plain nodes, so one that has no colour, or a null one, is passed over.
void setNodeColor(Node* node, const Color3B& color) {
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(node))
        rgba->setColor(color);
}

} // namespace

// The schedule goes first, so that no tick can reach a stepper whose sprites are released. The
// value label is released only if setValueLabel took a reference to it.
ControlStepper::~ControlStepper() {
    unscheduleAllSelectors();
    for (Node* node :
         {static_cast<Node*>(m_minusSprite), static_cast<Node*>(m_plusSprite), m_minusLabel, m_plusLabel})
        if (node)
            node->release();
    if (m_valueLabel && m_ownsValueLabel)
        m_valueLabel->release();
}

ControlStepper* ControlStepper::create(Sprite* minusSprite, Sprite* plusSprite, LabelBMFont* valueLabel,
                                       const Size& size) {
    return initAndAutorelease(new ControlStepper(), [&](ControlStepper* s) {
        return s->init(minusSprite, plusSprite, valueLabel, size);
    });
}

bool ControlStepper::init(Sprite* minusSprite, Sprite* plusSprite, LabelBMFont* valueLabel,
                          const Size& size) {
    // All three parts are required here, because the value update uses both sprites without
    // checking them.
    if (!Control::init() || !minusSprite || !plusSprite || !valueLabel)
        return false;
    setTouchEnabled(true);
    m_continuous = m_autorepeat = true;
    m_wraps = false;
    m_value = m_minimum = 0;
    m_maximum = 100;
    m_stepValue = 1;
    setIgnoreAnchorForPosition(false);
    setContentSize(size);
    setMinusSprite(minusSprite);
    minusSprite->setAnchorPoint(Point(0.5f, 0.5f));
    minusSprite->setPosition(Point(0, size.height / 2));
    addChild(minusSprite);
    setPlusSprite(plusSprite);
    plusSprite->setAnchorPoint(Point(0.5f, 0.5f));
    plusSprite->setPosition(Point(size.width, size.height / 2));
    addChild(plusSprite);
    // The label lives as a child; it is held without a reference of its own.
    m_valueLabel = valueLabel;
    char text[64];
    std::snprintf(text, sizeof text, "%f", m_value);
    valueLabel->setText(text);
    valueLabel->setPosition(Point(size.width / 2, size.height / 2));
    addChild(valueLabel);
    return true;
}

void ControlStepper::setMinusSprite(Sprite* sprite) {
    assignRetained(m_minusSprite, sprite);
}
void ControlStepper::setPlusSprite(Sprite* sprite) {
    assignRetained(m_plusSprite, sprite);
}
void ControlStepper::setMinusLabel(Node* label) {
    assignRetained(m_minusLabel, label);
}
void ControlStepper::setPlusLabel(Node* label) {
    assignRetained(m_plusLabel, label);
}
void ControlStepper::setValueLabel(LabelBMFont* label) {
    // Retained before the old one is released, so that setting the same label again cannot destroy
    // it in between.
    if (label)
        label->retain();
    if (m_valueLabel && m_ownsValueLabel)
        m_valueLabel->release();
    m_valueLabel = label;
    // From here on the stepper holds a reference of its own, unlike for the label given to init.
    m_ownsValueLabel = label != nullptr;
}

void ControlStepper::setWraps(bool wraps) {
    m_wraps = wraps;
    // While wrapping, value updates leave the labels' colours alone, so a label still in its limit
    // colour has to be reset here.
    if (wraps && m_minusLabel && m_plusLabel) {
        setNodeColor(m_minusLabel, kLabelNormal);
        setNodeColor(m_plusLabel, kLabelNormal);
    }
    setValue(m_value);
}

void ControlStepper::setMinimumValue(double minimum) {
    m_minimum = minimum;
    // Applies the new limit to the current value and sends the event. With wrapping on, a value of
    // 0 under a new minimum of 5 jumps to the maximum.
    setValue(m_value);
}

void ControlStepper::setMaximumValue(double maximum) {
    m_maximum = maximum;
    setValue(m_value);
}

void ControlStepper::setValue(double value) {
    setValueWithSendingEvent(value, true);
}

// Both sprites must be set before this is called; the labels are optional.
void ControlStepper::setValueWithSendingEvent(double value, bool send) {
    m_minusSprite->setVisible(true);
    m_plusSprite->setVisible(true);
    m_minusSprite->setColor(whiteColor3B);
    m_plusSprite->setColor(whiteColor3B);
    // Compares the value as requested, before it is limited: 101 against a maximum of 100 dims the
    // plus sprite and is then stored as 100.
    if (!m_wraps) {
        if (value <= m_minimum)
            m_minusSprite->setColor(kAtLimit);
        if (value >= m_maximum)
            m_plusSprite->setColor(kAtLimit);
    }
    // Wrapping lands on the opposite limit and does not carry the excess: in 0 to 100, a value of
    // 103 becomes 0 and not 2.
    if (value < m_minimum)
        value = m_wraps ? m_maximum : m_minimum;
    else if (value > m_maximum)
        value = m_wraps ? m_minimum : m_maximum;
    m_value = value;

    if (!m_wraps && m_minusLabel) {
        // An exact comparison works here because a limited value is a copy of the limit itself.
        setNodeColor(m_minusLabel, value == m_minimum ? kLabelAtLimit : kLabelNormal);
        if (m_plusLabel)
            setNodeColor(m_plusLabel, value == m_maximum ? kLabelAtLimit : kLabelNormal);
    }

    if (m_valueLabel) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimalsOfStep(m_stepValue), value);
        m_valueLabel->setText(text);
        const Size size = getContentSize();
        const Size label = m_valueLabel->getContentSize();
        float scale = 1.0f;
        const float room =
            size.width - m_minusSprite->getContentSize().width - m_plusSprite->getContentSize().width;
        // The text is only ever shrunk: with 120 of room a label 150 wide gets 0.8, and one 60
        // wide stays at 1. The zero checks avoid a division by zero for empty text.
        if (label.width > 0)
            scale = std::min(scale, room / label.width);
        if (label.height > 0)
            scale = std::min(scale, size.height / label.height);
        m_valueLabel->setScale(scale);
    }
    if (send)
        sendActionsForControlEvents(ControlEventValueChanged);
}

void ControlStepper::setEnabled(bool enabled) {
    m_state = enabled ? ControlStateNormal : ControlStateDisabled;
    m_enabled = enabled;
    Control::needsLayout();
    if (m_valueLabel)
        m_valueLabel->setVisible(enabled);
    // Fades the sprites and any other coloured child together; the value label is hidden as well.
    setOpacity(enabled ? 255 : 127);
}

void ControlStepper::setOpacity(uint8_t opacity) {
    if (Array* children = getChildren())
        for (Object* child : *children)
            if (auto* rgba = dynamic_cast<RGBAProtocol*>(child))
                rgba->setOpacity(opacity);
}

void ControlStepper::updateLayoutUsingTouchLocation(const Point& location) {
    const float half = getContentSize().width / 2;
    // A half whose limit is reached is not picked: at 100 of 100 a touch on the right falls
    // through to 2, and the repeat then does nothing.
    if (location.x < half && m_value > m_minimum) {
        m_touchedPart = 0;
        m_minusSprite->setColor(kPressed);
        m_plusSprite->setColor(whiteColor3B);
    } else if (location.x >= half && m_value < m_maximum) {
        m_touchedPart = 1;
        m_minusSprite->setColor(whiteColor3B);
        m_plusSprite->setColor(kPressed);
    } else {
        m_touchedPart = 2;
        m_minusSprite->setColor(whiteColor3B);
        m_plusSprite->setColor(whiteColor3B);
    }
}

void ControlStepper::startAutorepeat() {
    // The first tick raises this to 0, which counts as a step.
    m_autorepeatCount = -1;
    scheduleWithIntervalRepeatDelay(static_cast<ScheduleSelector>(&ControlStepper::update), 0.15f,
                                    Timer::kRepeatForever, 0.45f);
}

void ControlStepper::stopAutorepeat() {
    unschedule(static_cast<ScheduleSelector>(&ControlStepper::update));
}

void ControlStepper::update(float) {
    ++m_autorepeatCount;
    // Ticks 0, 3, 6 and 9 step and those between are skipped; from tick 12 on each one steps, so a
    // long hold speeds up.
    if (m_autorepeatCount < 12 && m_autorepeatCount % 3 != 0)
        return;
    // When not continuous, the repeat changes the value without an event, and a release inside the
    // control reports the result through setValue.
    if (m_touchedPart == 0)
        setValueWithSendingEvent(m_value - m_stepValue, m_continuous);
    else if (m_touchedPart == 1)
        setValueWithSendingEvent(m_value + m_stepValue, m_continuous);
}

bool ControlStepper::isTouchInside(Touch* touch) {
    return isTouchInsideGrown(touch, touchAreaFactor);
}

bool ControlStepper::onTouchBegan(Touch* touch, void*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    // Only marks the half; the value does not change until the first repeat tick or the release.
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    m_touchInsideFlag = true;
    if (m_autorepeat)
        startAutorepeat();
    return true;
}

void ControlStepper::onTouchMoved(Touch* touch, void*) {
    if (isTouchInside(touch)) {
        updateLayoutUsingTouchLocation(getTouchLocation(touch));
        // Starts the repeat only on coming back in. Doing so on every move would reset the tick
        // count and the hold would never speed up.
        if (!m_touchInsideFlag) {
            m_touchInsideFlag = true;
            if (m_autorepeat)
                startAutorepeat();
        }
    } else {
        m_touchInsideFlag = false;
        m_touchedPart = 2;
        m_minusSprite->setColor(whiteColor3B);
        m_plusSprite->setColor(whiteColor3B);
        if (m_autorepeat)
            stopAutorepeat();
    }
}

void ControlStepper::onTouchEnded(Touch* touch, void*) {
    m_minusSprite->setColor(whiteColor3B);
    m_plusSprite->setColor(whiteColor3B);
    // Stopped before the final step, so no tick can follow it.
    if (m_autorepeat)
        stopAutorepeat();
    if (isTouchInside(touch)) {
        const Point location = getTouchLocation(touch);
        // The half under the finger at release decides, not the one first touched. A tap too short
        // for a tick gives exactly one step, and a hold gets this one on top of its repeats.
        setValue(m_value + (location.x < getContentSize().width / 2 ? -m_stepValue : m_stepValue));
    }
}

void ControlStepper::onTouchCancelled(Touch*, void*) {
    m_touchInsideFlag = false;
    m_touchedPart = 2;
    m_minusSprite->setColor(whiteColor3B);
    m_plusSprite->setColor(whiteColor3B);
    // Whatever the flag says now: a repeat started under it must not outlive the touch.
    stopAutorepeat();
}

} // namespace engine::ui
