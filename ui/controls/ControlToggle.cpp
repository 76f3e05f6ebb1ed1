/*
 * Flips between two stacked sprites when a touch is released on the control. The state lives in
 * isOn, and setOn is the path that changes it after init, showing or hiding the upper sprite and
 * then notifying the handlers. The sprites are held as children and not retained separately.
 */
#include "ui/controls/ControlToggle.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/sprites/Sprite.h"

namespace engine::ui {

ControlToggle* ControlToggle::create(Sprite* offSprite, Sprite* onSprite, bool on) {
    return initAndAutorelease(new ControlToggle(),
                              [&](ControlToggle* t) { return t->init(offSprite, onSprite, on); });
}

bool ControlToggle::init(Sprite* offSprite, Sprite* onSprite, bool on) {
    if (!Control::init() || !offSprite || !onSprite)
        return false;
    setTouchEnabled(true);
    m_offSprite = offSprite;
    m_onSprite = onSprite;
    for (Sprite* sprite : {offSprite, onSprite}) {
        const Size size = sprite->getContentSize();
        // Centres each sprite on half its own size, so both have their lower left corner at the
        // origin: one of 60x30 sits at (30, 15).
        sprite->setPosition(Point(size.width / 2, size.height / 2));
        sprite->setAnchorPoint(Point(0.5f, 0.5f));
        addChild(sprite);
    }
    // Set directly and not through setOn, so that creation sends no event.
    isOn = on;
    m_onSprite->setVisible(on);
    setIgnoreAnchorForPosition(false);
    setAnchorPoint(Point(0.5f, 0.5f));
    setContentSize(offSprite->getContentSize());
    return true;
}

void ControlToggle::setOn(bool on) {
    isOn = on;
    if (m_onSprite)
        m_onSprite->setVisible(on);
    sendActionsForControlEvents(ControlEventValueChanged);
}

void ControlToggle::setEnabled(bool enabled) {
    m_enabled = enabled;
    // init sets both sprites together, so checking one covers the other.
    if (m_offSprite) {
        const uint8_t opacity = enabled ? 255 : 128;
        m_offSprite->setOpacity(opacity);
        m_onSprite->setOpacity(opacity);
    }
}

bool ControlToggle::isTouchInside(Touch* touch) {
    return isTouchInsideGrown(touch, touchAreaFactor);
}

bool ControlToggle::onTouchBegan(Touch* touch, void*) {
    // Refusing the touch here keeps a disabled or hidden toggle from being flipped by it.
    return isTouchInside(touch) && isEnabled() && isVisible();
}

void ControlToggle::onTouchEnded(Touch* touch, void*) {
    // A touch that slid off before its release leaves the state unchanged.
    if (!isTouchInside(touch))
        return;
    setOn(!isOn);
}

void ControlToggle::setOpacity(uint8_t opacity) {
    if (Array* children = getChildren())
        for (Object* child : *children)
            if (auto* rgba = dynamic_cast<RGBAProtocol*>(child))
                rgba->setOpacity(opacity);
}

} // namespace engine::ui
