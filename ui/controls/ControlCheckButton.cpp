/*
 * Runs an on/off button assembled from optional backgrounds, icons and a bitmap-font label,
 * keeping the parts of both states as children and showing one set at a time. init builds the
 * children, then showState picks the visible set and layoutLabel fits the text. The touch methods
 * share m_trackedTouch: a press sets it, giving the press up clears it, and a release toggles only
 * while it is set. That toggle goes through setChecked, which also sends the event, whereas init
 * calls showState directly and sends none.
 */
#include "ui/controls/ControlCheckButton.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "ui/controls/Scale9Sprite.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

ControlCheckButton::~ControlCheckButton() {
    // init filled these slots through assignRetained, so each part given holds a reference that
    // ends here. m_trackedTouch is only compared, holds no reference and needs no release.
    releaseSlot(m_onIcon);
    releaseSlot(m_offIcon);
    releaseSlot(m_onBackground);
    releaseSlot(m_offBackground);
    releaseSlot(m_label);
}

ControlCheckButton* ControlCheckButton::create(const std::string& text, const std::string& fntFile,
                                               Scale9Sprite* onBackground, Scale9Sprite* offBackground,
                                               Sprite* onIcon, Sprite* offIcon, bool checked, bool showLabel,
                                               const Size& size) {
    return initAndAutorelease(new ControlCheckButton(), [&](ControlCheckButton* b) {
        return b->init(text, fntFile, onBackground, offBackground, onIcon, offIcon, checked, showLabel, size);
    });
}

bool ControlCheckButton::init(const std::string& text, const std::string& fntFile, Scale9Sprite* onBackground,
                              Scale9Sprite* offBackground, Sprite* onIcon, Sprite* offIcon, bool checked,
                              bool showLabel, const Size& size) {
    if (!Control::init())
        return false;
    setTouchEnabled(true);
    setIgnoreAnchorForPosition(false);
    setContentSize(size);
    const Point centre(size.width / 2, size.height / 2);
    // A missing part leaves its member null, which is why the other methods test each member
    // before using it.
    auto placeBackground = [&](Scale9Sprite* background, Scale9Sprite*& slot) {
        if (!background)
            return;
        assignRetained(slot, background);
        background->setAnchorPoint(Point(0.5f, 0.5f));
        background->setPosition(centre);
        background->setContentSize(size);
        addChild(background);
    };
    auto placeIcon = [&](Sprite* icon, Sprite*& slot) {
        if (!icon)
            return;
        assignRetained(slot, icon);
        icon->setAnchorPoint(Point(0.5f, 0.5f));
        // On a button 200 wide the icon's centre is at x = 184, beyond the space layoutLabel
        // allows the text.
        icon->setPosition(Point(size.width - 16, size.height / 2));
        addChild(icon);
    };
    // Children of equal z-order draw in the order they were added, so each icon lies over its
    // background and the label over both.
    placeBackground(onBackground, m_onBackground);
    placeIcon(onIcon, m_onIcon);
    placeBackground(offBackground, m_offBackground);
    placeIcon(offIcon, m_offIcon);
    if (showLabel) {
        if (LabelBMFont* label = LabelBMFont::create(text, fntFile)) {
            assignRetained(m_label, label);
            label->setAnchorPoint(Point(0, 0));
            label->setPositionX(10);
            label->setScale(0.39f);
            addChild(label);
        }
    }
    showState(checked);
    layoutLabel();
    return true;
}

void ControlCheckButton::showState(bool checked) {
    m_isChecked = checked;
    if (m_onBackground)
        m_onBackground->setVisible(checked);
    if (m_onIcon)
        m_onIcon->setVisible(checked);
    if (m_offBackground)
        m_offBackground->setVisible(!checked);
    if (m_offIcon)
        m_offIcon->setVisible(!checked);
    // Both states share the one label, so it is recoloured instead of swapped.
    if (m_label)
        m_label->setColor(checked ? whiteColor3B : blackColor3B);
}

void ControlCheckButton::layoutLabel() {
    if (!m_label)
        return;
    const Size size = getContentSize();
    const Size labelSize = m_label->getContentSize();
    float scale = 0.39f;
    // The text starts at x = 10, so taking 40 off the width ends it at least 30 before the right
    // edge. In a 200 by 50 button, an 800 by 40 label gets min(0.2, 1.25, 0.39) = 0.2. An empty
    // label skips this, as it would divide by zero.
    if (labelSize.width > 0 && labelSize.height > 0)
        scale = std::min({(size.width - 40) / labelSize.width, size.height / labelSize.height, 0.39f});
    m_label->setScale(scale);
    // The bounding box includes the scale, so this must follow setScale. In the same example the
    // height is 8, giving floor((50 - 13) / 2) = 18.
    m_label->setPositionY(std::floor((size.height - (m_label->getBoundingBox().size.height + 5)) / 2));
}

void ControlCheckButton::setChecked(bool checked) {
    showState(checked);
    // Sent even when the new state equals the old one.
    sendActionsForControlEvents(ControlEventValueChanged);
}

void ControlCheckButton::setEnabled(bool enabled) {
    setOpacity(enabled ? 255 : 128);
    m_enabled = enabled;
}

void ControlCheckButton::setOpacity(uint8_t opacity) {
    if (Array* children = getChildren())
        for (Object* child : *children)
            if (auto* rgba = dynamic_cast<RGBAProtocol*>(child))
                rgba->setOpacity(opacity);
}

void ControlCheckButton::needsLayout() {
    setScale(isSelected() ? 0.95f : 1.0f);
}

bool ControlCheckButton::isTouchInside(Touch* touch) {
    // The touch area is that of the shown state's background, or of its icon when it has no
    // background. The label alone takes no touches.
    Node* part = m_isChecked ? static_cast<Node*>(m_onBackground) : static_cast<Node*>(m_offBackground);
    if (!part)
        part = m_isChecked ? m_onIcon : m_offIcon;
    if (!part)
        return false;
    return grownPartHolds(part, touch, touchAreaFactor);
}

void ControlCheckButton::registerTouchHandling() {
    if (TouchDispatcher* dispatcher = engineTouchDispatcher())
        dispatcher->addTargetedDelegate(this, -130, false);
}

bool ControlCheckButton::onTouchBegan(Touch* touch, void*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    if (getParent() && !getParent()->isVisible())
        return false;
    m_trackedTouch = touch;
    setSelected(true);
    return true;
}

void ControlCheckButton::onTouchMoved(Touch* touch, void*) {
    if (touch != m_trackedTouch)
        return;
    const float dy = touch->getLocation().y - touch->getStartLocation().y;
    if (dy * dy > 400.0f) {
        // With no tracked touch, the later onTouchEnded returns without toggling.
        m_trackedTouch = nullptr;
        setSelected(false);
    }
}

void ControlCheckButton::onTouchEnded(Touch* touch, void*) {
    if (!m_trackedTouch)
        return;
    // The event goes out before the button is deselected, so listeners still see it selected.
    if (isTouchInside(touch))
        setChecked(!m_isChecked);
    setSelected(false);
    m_trackedTouch = nullptr;
}

} // namespace engine::ui
