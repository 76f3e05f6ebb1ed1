/*
 * Builds a slider from two square buttons, a centre area, a number field and a track with a
 * handle, and turns touches, held buttons and typed text into one limited value. m_touchPhase
 * decides what a touch means: onTouchBegan leaves Idle for a held button or a touched centre,
 * onTouchMoved may turn a centre touch into a drag, and the end or cancel returns to Idle. Changes
 * pass through setValue, which stores the value and redraws field and handle together. init must
 * have succeeded before setValue runs, because setValue uses field, track and handle without null
 * checks.
 */
#include "ui/fields/ControlValueSlider.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/core/math/Rect.h"
#include "engine/core/runtime/Timer.h"
#include "engine/scene/sprites/Sprite.h"
#include "ui/controls/PickerParts.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/fields/BMFontInputLabel.h"
#include "ui/fields/ValueSteps.h"
#include "ui/format/NumberText.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {

// A drag starts after this many points sideways; a touch that moves this many up or down is given up.
constexpr float kDragStart = 10.0f;
constexpr float kGiveUp = 30.0f;

} // namespace

ControlValueSlider* ControlValueSlider::create(Sprite* increaseIcon, Sprite* decreaseIcon,
                                               Scale9Sprite* centreBackground, Scale9Sprite* rightButton,
                                               Scale9Sprite* leftButton, Scale9Sprite* track, Sprite* handle,
                                               Object*, float value, float minimum, float maximum,
                                               float extraValue, float step, const Size& size) {
    return initAndAutorelease(new ControlValueSlider(), [&](ControlValueSlider* slider) {
        return slider->init(increaseIcon, decreaseIcon, centreBackground, rightButton, leftButton, track,
                            handle, value, minimum, maximum, extraValue, step, size);
    });
}

// Gives back the references init took through assignRetained. When init stops because the field
// could not be created, the field, track and handle are still null, hence the test on each part.
ControlValueSlider::~ControlValueSlider() {
    for (Node* part : {static_cast<Node*>(m_increaseIcon), static_cast<Node*>(m_rightButton),
                       static_cast<Node*>(m_decreaseIcon), static_cast<Node*>(m_leftButton),
                       static_cast<Node*>(m_centreBackground), static_cast<Node*>(m_textField),
                       static_cast<Node*>(m_track), static_cast<Node*>(m_handle)})
        if (part)
            part->release();
}

bool ControlValueSlider::init(Sprite* increaseIcon, Sprite* decreaseIcon, Scale9Sprite* centreBackground,
                              Scale9Sprite* rightButton, Scale9Sprite* leftButton, Scale9Sprite* track,
                              Sprite* handle, float value, float minimum, float maximum, float extraValue,
                              float step, const Size& size) {
    // The lines below use the parts without null checks, so a missing one is refused before any is
    // stored.
    if (!Control::init() || !increaseIcon || !decreaseIcon || !centreBackground || !rightButton ||
        !leftButton || !track || !handle)
        return false;
    const float w = size.width, h = size.height;
    setTouchEnabled(true);
    setIgnoreAnchorForPosition(false);
    setContentSize(size);
    m_minimum = minimum;
    m_maximum = maximum;
    m_extraValue = extraValue;
    m_stepValue = step;

    // The buttons are squares of side h at both ends. With w = 300 and h = 40 they cover 0 to 40
    // and 260 to 300; the centre is 300 - 80 - 12 = 208 wide, from 46 to 254, which leaves a gap
    // of 6 beside each button.
    assignRetained(m_leftButton, leftButton);
    leftButton->setAnchorPoint(Point(0.5f, 0.5f));
    leftButton->setPosition(Point(h / 2, h / 2));
    leftButton->setContentSize(Size(h, h));
    addChild(leftButton);
    assignRetained(m_decreaseIcon, decreaseIcon);
    const float iconHeight = decreaseIcon->getContentSize().height;
    // Brings the decrease icon to half the button's height: h = 40 and an icon 50 high give 20 /
    // 50 = 0.4. The increase icon gets the same scale, so its own height is not looked at. An icon
    // without height keeps scale 1 instead of dividing by zero.
    const float iconScale = iconHeight > 0 ? h / 2 / iconHeight : 1.0f;
    decreaseIcon->setAnchorPoint(Point(0.5f, 0.5f));
    decreaseIcon->setScale(iconScale);
    decreaseIcon->setPosition(Point(h / 2, h / 2));
    leftButton->addChild(decreaseIcon);

    assignRetained(m_centreBackground, centreBackground);
    centreBackground->setAnchorPoint(Point(0.5f, 0.5f));
    centreBackground->setPosition(Point(w / 2, h / 2));
    centreBackground->setContentSize(Size(w - 2 * h - 12, h));
    addChild(centreBackground);

    assignRetained(m_rightButton, rightButton);
    rightButton->setAnchorPoint(Point(0.5f, 0.5f));
    rightButton->setPosition(Point(w - h / 2, h / 2));
    rightButton->setContentSize(Size(h, h));
    addChild(rightButton);
    assignRetained(m_increaseIcon, increaseIcon);
    increaseIcon->setAnchorPoint(Point(0.5f, 0.5f));
    increaseIcon->setScale(iconScale);
    increaseIcon->setPosition(Point(h / 2, h / 2));
    rightButton->addChild(increaseIcon);

    BMFontInputLabel* field = BMFontInputLabel::create(Size(w - 2 * h - 12, 0.625f * h));
    if (!field)
        return false;
    assignRetained(m_textField, field);
    field->setAnchorPoint(Point(0.5f, 0));
    field->setPosition(Point(w / 2, 0.625f * h));
    // The field must not start editing by itself; onTouchEnded opens it, so that a drag across the
    // centre is not taken for a tap.
    field->setEditable(false);
    field->setMaximumLabelScale(0.3f);
    field->clampLabelScale();
    field->setInputKind(InputKindNumber);
    field->setMaximumLength(11);
    field->setFitLabel(true);
    field->setDecimals(decimalsForStep(step));
    field->addTargetWithActionForControlEvents(
        this, static_cast<ControlHandler>(&ControlValueSlider::textFieldChanged), ControlEventValueChanged);
    field->addTargetWithActionForControlEvents(
        this, static_cast<ControlHandler>(&ControlValueSlider::textFieldUpOutside),
        ControlEventTouchUpOutside);
    field->addTargetWithActionForControlEvents(
        this, static_cast<ControlHandler>(&ControlValueSlider::textFieldUpInside), ControlEventTouchUpInside);
    addChildWithZ(field, 1000);

    assignRetained(m_track, track);
    track->setAnchorPoint(Point(0.5f, 0.5f));
    track->setContentSize(Size(w - 2 * h - 22, 4));
    track->setPosition(Point(w / 2, 6));
    addChild(track);
    assignRetained(m_handle, handle);
    handle->setAnchorPoint(Point(0.5f, 0.5f));
    // The handle is a child of the track, so its positions are in the track's space. setValue
    // later replaces only x and keeps this y.
    handle->setPosition(Point(track->getContentSize().width / 2, track->getContentSize().height / 2));
    track->addChild(handle);

    m_touchPhase = Idle;
    // Needs the field, track and handle, so it comes after all of them are assigned. No event is
    // sent for the starting value.
    setValue(value, false);
    schedule(static_cast<ScheduleSelector>(&ControlValueSlider::update));
    return true;
}

void ControlValueSlider::setValue(float value, bool notify) {
    value = limitToRange(value, m_minimum, m_maximum, m_stepValue, m_decreaseIcon, m_increaseIcon);
    m_value = value;

    m_textField->showText(valueText(value, m_stepValue));
    const float handleWidth = m_handle->getBoundingBox().size.width;
    const float range = m_maximum - m_minimum;
    // The handle's centre travels from half a handle inside the left end to half a handle inside
    // the right end. Range 0 to 10, value 2.5, track 200 and handle 20 give 180 * 0.25 + 10 = 55.
    // An empty range puts the handle at the left end. valueForLocation is the inverse and must
    // change together with this.
    const float fraction = range > 0 ? (value - m_minimum) / range : 0.0f;
    m_handle->setPosition(Point((m_track->getContentSize().width - handleWidth) * fraction + handleWidth / 2,
                                m_handle->getPosition().y));
    if (notify)
        sendActionsForControlEvents(ControlEventValueChanged);
}

void ControlValueSlider::update(float dt) {
    // Scheduled all the time, but works only while a button is held and the hold delay since
    // m_pressTime has passed. The first step was already made in onTouchBegan.
    if (m_touchPhase != ButtonHeld ||
        !(spinnerMilliseconds() > static_cast<double>(m_pressTime) + kHoldDelayMilliseconds))
        return;
    const float direction = m_pressedButton == m_leftButton ? -1.0f : 1.0f;
    if (const std::optional<float> next = m_holdRun.advance(m_value, m_stepValue, direction, dt))
        setValue(*next, true);
}

void ControlValueSlider::setEnabled(bool enabled) {
    m_state = enabled ? ControlStateNormal : ControlStateDisabled;
    m_enabled = enabled;
    needsLayout();
    if (m_track)
        m_track->setVisible(enabled);
    if (m_handle)
        m_handle->setVisible(enabled);
    setOpacity(enabled ? 255 : 127);
}

void ControlValueSlider::setOpacity(uint8_t opacity) {
    setChildrenOpacity(this, opacity);
}

void ControlValueSlider::needsLayout() {
    if (!m_leftButton || !m_rightButton)
        return;
    if (isSelected()) {
        if (m_pressedButton)
            m_pressedButton->setScale(0.9f);
    } else {
        // Both buttons are reset, not just the pressed one, so this works after m_pressedButton
        // has been cleared.
        m_leftButton->setScale(1.0f);
        m_rightButton->setScale(1.0f);
    }
}

bool ControlValueSlider::isTouchInside(Touch* touch) {
    return isTouchInsideGrown(touch, m_touchAreaFactor);
}

Scale9Sprite* ControlValueSlider::buttonAt(Touch* touch) {
    // The left button is asked first and wins where the two grown areas overlap.
    for (Scale9Sprite* button : {m_leftButton, m_rightButton})
        if (grownPartHolds(button, touch, m_touchAreaFactor))
            return button;
    return nullptr;
}

bool ControlValueSlider::isInCentre(Touch* touch) {
    return grownPartHolds(m_centreBackground, touch, m_touchAreaFactor);
}

bool ControlValueSlider::onTouchBegan(Touch* touch, void*) {
    // Requiring Idle keeps a second finger from taking over while another touch is being followed.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || (getParent() && !getParent()->isVisible()) ||
        m_touchPhase != Idle)
        return false;
    if (Scale9Sprite* button = buttonAt(touch)) {
        // Set before the selection, because needsLayout shrinks m_pressedButton while the slider
        // is selected.
        m_pressedButton = button;
        setSelected(true);
        m_touchPhase = ButtonHeld;
        setValue(button == m_leftButton ? m_value - m_stepValue : m_value + m_stepValue, true);
        // Started after the first step, so the run goes on from the value setValue has already
        // limited.
        m_holdRun.start(m_value);
        m_pressTime = static_cast<int64_t>(spinnerMilliseconds());
        return true;
    }
    if (!isInCentre(touch))
        return false;
    m_touchPhase = CentreTouched;
    return true;
}

Point ControlValueSlider::locationInTrack(Touch* touch) {
    Point location = m_track->convertToNodeSpace(touch->getLocation());
    const float half = m_handle->getContentSize().width / 2;
    // Keeps the handle's whole width on the track: track 200 and handle 20 allow x from 10 to 190.
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not permit, when the track is narrower than the handle.
    location.x = std::clamp(location.x, half, std::max(half, m_track->getContentSize().width - half));
    return location;
}

// Inverse of the handle placement in setValue: x = 55 on a track of 200 with a handle of 20 and
// range 0 to 10 gives 10 * 45 / 180 = 2.5. Without room to travel the answer is the minimum. The
// result is not yet on a step; setValue does that.
float ControlValueSlider::valueForLocation(const Point& location) {
    const float handleWidth = m_handle->getBoundingBox().size.width;
    const float room = m_track->getContentSize().width - handleWidth;
    const float value =
        room > 0 ? (m_maximum - m_minimum) * (location.x - handleWidth / 2) / room + m_minimum : m_minimum;
    return std::clamp(value, m_minimum, std::max(m_minimum, m_maximum));
}

void ControlValueSlider::onTouchMoved(Touch* touch, void*) {
    if (m_touchPhase == CentreTouched) {
        const Point start = touch->getStartLocation(), now = touch->getLocation();
        // Tested before the sideways distance, so a move of 12 across and 31 down gives up rather
        // than drags. With the phase back at Idle, lifting the finger will not open the field.
        // Once dragging, vertical movement no longer matters.
        if (std::fabs(now.y - start.y) > kGiveUp) {
            m_pressedButton = nullptr;
            setSelected(false);
            m_touchPhase = Idle;
            return;
        }
        if (std::fabs(now.x - start.x) > kDragStart)
            m_touchPhase = Dragging;
    }
    // Not an else branch: the move that starts the drag already sets the value.
    if (m_touchPhase == Dragging)
        setValue(valueForLocation(locationInTrack(touch)), true);
}

void ControlValueSlider::onTouchEnded(Touch* touch, void*) {
    if (m_touchPhase == CentreTouched)
        m_touchPhase = CentreTapped;
    if (m_touchPhase == Dragging) {
        // Reads the handle's place, not the finger's, so lifting the finger does not shift the
        // value. It sends one more change event to close the drag.
        setValue(valueForLocation(m_handle->getPosition()), true);
    } else if (m_touchPhase == CentreTapped && m_textField->isTouchInside(touch)) {
        // Null text empties the field, so typing starts afresh while the current value stays
        // visible as placeholder.
        m_textField->setTextAndPlaceholder(nullptr, valueText(m_value, m_stepValue));
        m_textField->attachWithIME();
    }
    m_touchPhase = Idle;
    m_pressedButton = nullptr;
    setSelected(false);
}

void ControlValueSlider::onTouchCancelled(Touch*, void*) {
    // A cancelled drag keeps the value it reached. The dispatcher sends nothing more for the touch,
    // so every phase goes back to idle, or the slider would refuse touches from then on.
    m_pressedButton = nullptr;
    setSelected(false);
    m_touchPhase = Idle;
}

void ControlValueSlider::registerTouchHandling() {
    if (TouchDispatcher* dispatcher = engineTouchDispatcher())
        dispatcher->addTargetedDelegate(this, -130, false);
}

void ControlValueSlider::textFieldChanged(Object* sender, uint32_t) {
    if (sender != m_textField)
        return;
    std::string text = m_textField->getLabelString();
    // Accepts a decimal comma: "1,5" is read as 1.5. Only the first comma is replaced.
    if (const size_t comma = text.find(','); comma != std::string::npos)
        text[comma] = '.';
    int consumed = 0;
    const float number = parseDecimal(static_cast<int>(text.size()), text.c_str(), &consumed);
    // The number must use up the whole text; with "12x" the value stays as it was.
    if (consumed != static_cast<int>(text.size()))
        return;
    const float limited = std::clamp(number, m_minimum, std::max(m_minimum, m_maximum));
    // The number is limited before the comparison, so closing the field on the current value sends
    // no event.
    if (limited != m_value)
        setValue(limited, true);
}

void ControlValueSlider::textFieldUpOutside(Object* sender, uint32_t) {
    // Passed on only while the keyboard covers the field, when there is an offset for the listener
    // to read.
    if (sender == m_textField && m_textField->getKeyboardOffset() > 0)
        sendActionsForControlEvents(ControlEventTouchUpOutside);
}

void ControlValueSlider::textFieldUpInside(Object* sender, uint32_t) {
    // No offset test here: InputLabel sets its offset to 0 before it sends this event.
    if (sender == m_textField)
        sendActionsForControlEvents(ControlEventTouchUpInside);
}

} // namespace engine::ui
