/*
 * Wraps a label node as a menu item and gives feedback through scale and colour. Selecting and
 * releasing run tagged scale actions around m_restScale, while enabling and disabling swap the
 * label's colour with a saved one. The item's content size, and with it the hit rectangle, is
 * copied from the label whenever the label is replaced or its text is set through the item.
 */
#include "engine/scene/menus/MenuItemLabel.h"

#include "engine/core/base/Create.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/text/LabelProtocol.h"

namespace engine {

MenuItemLabel* MenuItemLabel::create(Node* label, Object* target, MenuSelector selector) {
    return initAndAutorelease(new MenuItemLabel(), [&](MenuItemLabel* item) {
        return item->initWithLabel(label, target, selector);
    });
}

MenuItemLabel* MenuItemLabel::createWithLabel(Node* label) {
    return create(label, nullptr, nullptr);
}

bool MenuItemLabel::initWithLabel(Node* label, Object* target, MenuSelector selector) {
    // This comes first because it enables the item, and the selection methods below do nothing on
    // a disabled one.
    initWithTarget(target, selector);
    m_restScale = 1.0f;
    m_colorBackup = whiteColor3B;
    setDisabledColor(Color3B{126, 126, 126});
    setLabel(label);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    m_zoomOnSelect = true;
    return true;
}

void MenuItemLabel::setScale(float scale) {
    MenuItem::setScale(scale);
    m_restScale = scale;
}

void MenuItemLabel::activate() {
    if (!m_enabled)
        return;
    // This stops the actions running on the item, not just the zoom, so that none of them moves
    // the scale away from the rest value set next.
    stopAllActions();
    setScale(m_restScale);
    MenuItem::activate();
}

void MenuItemLabel::markSelected() {
    if (!m_enabled)
        return;
    MenuItem::markSelected();
    if (!m_zoomOnSelect)
        return;
    // A zoom still running from the last release is stopped where it is; otherwise the scale now is
    // the one to come back to.
    if (Action* zoom = getActionByTag(zoomActionTag))
        stopAction(zoom);
    else
        m_restScale = getScale();
    Action* zoomIn = ScaleTo::create(0.1f, m_restScale * 1.2f);
    zoomIn->setTag(zoomActionTag);
    runAction(zoomIn);
}

void MenuItemLabel::markUnselected() {
    if (!m_enabled)
        return;
    MenuItem::markUnselected();
    if (!m_zoomOnSelect)
        return;
    // The zoom-in may not have finished. Stopping it keeps two actions from driving the scale at
    // once, and the zoom-out starts from wherever the scale stands.
    stopActionByTag(zoomActionTag);
    Action* zoomOut = ScaleTo::create(0.1f, m_restScale);
    zoomOut->setTag(zoomActionTag);
    runAction(zoomOut);
}

void MenuItemLabel::setEnabled(bool enabled) {
    // Colours are touched only on a real change. Disabling twice would otherwise save the disabled
    // colour as the backup, and the label's own colour would be lost.
    if (m_enabled != enabled) {
        if (auto* colored = dynamic_cast<RGBAProtocol*>(m_label)) {
            if (!enabled) {
                m_colorBackup = colored->getColor();
                colored->setColor(m_disabledColor);
            } else {
                colored->setColor(m_colorBackup);
            }
        }
    }
    MenuItem::setEnabled(enabled);
}

const Color3B& MenuItemLabel::getDisabledColor() const {
    return m_disabledColor;
}

void MenuItemLabel::setDisabledColor(const Color3B& color) {
    m_disabledColor = color;
}

Node* MenuItemLabel::getLabel() const {
    return m_label;
}

void MenuItemLabel::setLabel(Node* label) {
    // This also covers setting the current label again, which would otherwise be added a second
    // time and then removed as the old one.
    if (label && label->getParent() == this) {
        m_label = label;
        return;
    }
    if (label) {
        addChild(label);
        label->setAnchorPoint(Point(0.0f, 0.0f));
        setContentSize(label->getContentSize());
    }
    // With a null label this is the only step that has an effect on the children: the old label
    // goes and the item keeps its last content size.
    if (m_label)
        removeChildWithCleanup(m_label, true);
    m_label = label;
}

bool MenuItemLabel::isZoomOnSelect() const {
    return m_zoomOnSelect;
}

void MenuItemLabel::setZoomOnSelect(bool zoom) {
    m_zoomOnSelect = zoom;
}

void MenuItemLabel::setString(const std::string& text) {
    if (auto* textLabel = dynamic_cast<LabelProtocol*>(m_label)) {
        textLabel->setText(text);
        // New text can change the label's size, so the item copies it again. This resets the hit
        // rectangle to the plain content size and drops an earlier enlargement.
        setContentSize(m_label->getContentSize());
    }
}

} // namespace engine
