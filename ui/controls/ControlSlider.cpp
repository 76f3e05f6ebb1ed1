/*
 * Turns touches on a track into a number and shows that number through the thumb's position and
 * the cut of the progress sprite. A touch is converted to the slider's own space, held on the
 * track and mapped linearly to a value; setValue then stores it, lays out the sprites and notifies
 * the handlers. needsLayout computes the inverse of valueForLocation, so the two formulas must
 * change together. The range has to stay wider than zero, because the layout divides by it.
 */
#include "ui/controls/ControlSlider.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "ui/controls/ControlUtils.h"

#include <algorithm>
#include <cstdio>

namespace engine::ui {

// Gives back the references held through the three sprite setters.
ControlSlider::~ControlSlider() {
    for (Sprite* sprite : {m_thumbSprite, m_progressSprite, m_backgroundSprite})
        if (sprite)
            sprite->release();
}

ControlSlider* ControlSlider::create(const std::string& backgroundFile, const std::string& progressFile,
                                     const std::string& thumbFile) {
    return create(Sprite::createWithFile(backgroundFile), Sprite::createWithFile(progressFile),
                  Sprite::createWithFile(thumbFile));
}

ControlSlider* ControlSlider::create(Sprite* background, Sprite* progress, Sprite* thumb) {
    // Missing images give a slider without parts rather than a crash.
    return initAndAutorelease(new ControlSlider(), [&](ControlSlider* s) {
        // The result is not passed on: after a missing sprite the slider is still returned, with
        // its range at 0 to 0.
        s->initWithSprites(background, progress, thumb);
        return true;
    });
}

bool ControlSlider::initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb) {
    if (!Control::init())
        return false;
    if (!background || !progress || !thumb)
        return false;
    setIgnoreAnchorForPosition(false);
    setTouchEnabled(true);
    setBackgroundSprite(background);
    setProgressSprite(progress);
    setThumbSprite(thumb);
    // Measured before the sprites are moved, from the boxes they arrive with: a 200x20 track and a
    // 40x40 thumb centred on the same point give 200x40.
    setContentSize(ControlUtils::RectUnion(background->getBoundingBox(), thumb->getBoundingBox()).size);
    const Size size = getContentSize();
    background->setAnchorPoint(Point(0.5f, 0.5f));
    background->setPosition(Point(size.width / 2, size.height / 2));
    addChild(background);
    // The left anchor keeps the left edge in place while needsLayout changes the width.
    progress->setAnchorPoint(Point(0, 0.5f));
    progress->setPosition(Point(0, size.height / 2));
    addChild(progress);
    thumb->setPosition(Point(0, size.height / 2));
    addChild(thumb);
    m_minimumValue = 0;
    m_maximumValue = 1;
    // Touches may choose the whole range until the owner narrows it.
    m_minimumAllowedValue = 0;
    m_maximumAllowedValue = 1;
    m_auxiliaryValue = 1;
    m_labelStep = 1;
    // Comes last because placing the thumb needs both the range and the sprites.
    setValue(0);
    return true;
}

void ControlSlider::setThumbSprite(Sprite* sprite) {
    assignRetained(m_thumbSprite, sprite);
}
void ControlSlider::setProgressSprite(Sprite* sprite) {
    assignRetained(m_progressSprite, sprite);
}
void ControlSlider::setBackgroundSprite(Sprite* sprite) {
    assignRetained(m_backgroundSprite, sprite);
}

std::string ControlSlider::formatLabel(float value) const {
    // A step of 0.05 gives two decimals, 0.5 gives one, and 1 or more gives none.
    const char* format = m_labelStep < 0.1f ? "%.2f" : m_labelStep < 1.0f ? "%.1f" : "%.0f";
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(value));
    return text;
}

void ControlSlider::setValue(float value) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not permit.
    m_value = std::clamp(value, m_minimumValue, std::max(m_minimumValue, m_maximumValue));
    if (m_valueLabel)
        m_valueLabel->setText(formatLabel(m_value));
    needsLayout();
    sendActionsForControlEvents(ControlEventValueChanged);
}

void ControlSlider::setMinimumValue(float value) {
    // Overwrites the allowed minimum too, so an owner has to narrow the allowed range after this
    // call.
    m_minimumValue = m_minimumAllowedValue = value;
    // Keeps the range from becoming empty: a minimum of 5 against a maximum of 1 moves the maximum
    // to 6.
    if (value >= m_maximumValue)
        m_maximumValue = value + 1;
    if (m_minimumLabel)
        m_minimumLabel->setText(formatLabel(value));
    // Clamps the current value to the new range and redraws it; handlers are notified even if it
    // stays the same.
    setValue(m_value);
}

void ControlSlider::setMaximumValue(float value) {
    m_maximumValue = m_maximumAllowedValue = value;
    // The mirror case: a maximum of -2 against a minimum of 0 moves the minimum to -3.
    if (value <= m_minimumValue)
        m_minimumValue = value - 1;
    if (m_maximumLabel)
        m_maximumLabel->setText(formatLabel(value));
    setValue(m_value);
}

void ControlSlider::setEnabled(bool enabled) {
    m_state = enabled ? ControlStateNormal : ControlStateDisabled;
    m_enabled = enabled;
    needsLayout();
    if (m_thumbSprite)
        m_thumbSprite->setOpacity(enabled ? 255 : 128);
}

// The part of the track's width that the thumb's centre cannot use, half of it at each end; zero
// when the thumb may overhang.
float ControlSlider::inset() const {
    return m_thumbInsideTrack && m_thumbSprite ? m_thumbSprite->getBoundingBox().size.width : 0.0f;
}

void ControlSlider::needsLayout() {
    if (!m_thumbSprite || !m_backgroundSprite || !m_progressSprite)
        return;
    const float fraction = (m_value - m_minimumValue) / (m_maximumValue - m_minimumValue);
    const float i = inset();
    // On a track 200 wide with an inset of 20, a fraction of 0.5 gives 180 * 0.5 + 10 = 100.
    const float x = (m_backgroundSprite->getBoundingBox().size.width - i) * fraction + i / 2;
    m_thumbSprite->setPositionX(x);
    if (m_valueLabel)
        m_valueLabel->setPosition(m_thumbSprite->getPosition());
    Rect rect = m_progressSprite->getTextureRect();
    // Only the width changes, so the image is cut at its right side and not squeezed.
    rect.size.width = (m_backgroundSprite->getContentSize().width - i) * fraction + i / 2;
    m_progressSprite->setTextureRect(rect, m_progressSprite->isTextureRectRotated(), rect.size);
}

bool ControlSlider::isTouchInside(Touch* touch) {
    if (!m_thumbSprite)
        return false;
    Point location = touch->getLocation();
    // getBoundingBox is in the parent's space, so the touch has to be converted to that space as
    // well.
    if (Node* parent = getParent())
        location = parent->convertToNodeSpace(location);
    Rect box = getBoundingBox();
    const Size thumb = m_thumbSprite->getContentSize();
    const float m = touchAreaFactor;
    // Half a thumb is added at each end because the thumb's centre can reach the ends of the
    // track. A thumb 40 wide with a factor of 0.5 grows each side by 20 + 20 = 40.
    box.size.width += thumb.width + 2 * m * thumb.width;
    box.size.height += 2 * m * thumb.height;
    box.origin.x -= thumb.width / 2 + m * thumb.width;
    box.origin.y -= m * thumb.height;
    return box.containsPoint(location);
}

Point ControlSlider::locationFromTouch(Touch* touch) {
    Point location = convertToNodeSpace(touch->getLocation());
    const float half = inset() / 2;
    const float width = m_backgroundSprite->getBoundingBox().size.width;
    location.x = std::clamp(location.x, half, std::max(half, width - half));
    return location;
}

float ControlSlider::valueForLocation(const Point& location) const {
    const float i = inset();
    // With the same track of 200 and inset of 20, x = 100 gives (100 - 10) / 180 = 0.5 of the
    // range.
    float value = (location.x - i / 2) / (m_backgroundSprite->getBoundingBox().size.width - i) *
                      (m_maximumValue - m_minimumValue) +
                  m_minimumValue;
    // The minimum is applied last, so it wins if the allowed limits cross.
    value = std::min(value, m_maximumAllowedValue);
    return std::max(value, m_minimumAllowedValue);
}

bool ControlSlider::onTouchBegan(Touch* touch, void*) {
    // A slider without a thumb fails isTouchInside, so the thumb can be used below without a
    // check.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    setSelected(true);
    m_thumbSprite->setColor(Color3B{166, 166, 166});
    setValue(valueForLocation(locationFromTouch(touch)));
    return true;
}

void ControlSlider::onTouchMoved(Touch* touch, void*) {
    setValue(valueForLocation(locationFromTouch(touch)));
}

void ControlSlider::onTouchEnded(Touch*, void*) {
    const bool dragged = isSelected();
    // Reads the value back from where the last setValue put the thumb, which also brings it into
    // the allowed range.
    if (dragged)
        setValue(valueForLocation(m_thumbSprite->getPosition()));
    m_thumbSprite->setColor(whiteColor3B);
    // Cleared before the event goes out, so its handlers find the slider no longer selected.
    setSelected(false);
    if (dragged)
        sendActionsForControlEvents(ControlEventTouchUpInside);
}

void ControlSlider::setOpacity(uint8_t opacity) {
    if (Array* children = getChildren())
        for (Object* child : *children)
            if (auto* rgba = dynamic_cast<RGBAProtocol*>(child))
                rgba->setOpacity(opacity);
}

void ControlSlider::replaceThumbSprite(Sprite* thumb) {
    if (!thumb)
        return;
    Point position;
    if (m_thumbSprite) {
        // Read before the old thumb is let go; with no old thumb the new one gets a default Point.
        position = m_thumbSprite->getPosition();
        removeChildWithCleanup(m_thumbSprite, true);
    }
    setThumbSprite(thumb);
    thumb->setPosition(position);
    addChild(thumb);
}

} // namespace engine::ui
