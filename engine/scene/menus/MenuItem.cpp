/*
 * Holds the state shared by menu items: the enabled and selected flags, the target with its
 * selector, and the hit rectangle. Activation runs from activate(), which checks m_enabled, to
 * callTarget(), which checks that there is something to call. The hit rectangle is rebuilt by each
 * content-size change, so an enlarged or custom rectangle has to be applied after the size is set.
 */
#include "engine/scene/menus/MenuItem.h"

namespace engine {

bool MenuItem::init() {
    return NodeRGBA::init();
}

void MenuItem::setContentSize(const Size& size) {
    NodeRGBA::setContentSize(size);
    m_hitRect = Rect(0.0f, 0.0f, size.width, size.height);
}

const Rect& MenuItem::getHitRect() const {
    return m_hitRect;
}

void MenuItem::setHitRect(const Rect& rect) {
    m_hitRect = rect;
}

void MenuItem::activate() {
    if (m_enabled)
        callTarget();
}

void MenuItem::callTarget() {
    if (m_target && m_selector)
        (m_target->*m_selector)(this);
}

void MenuItem::markSelected() {
    m_selected = true;
}

void MenuItem::markUnselected() {
    m_selected = false;
}

void MenuItem::setScriptTapHandler(int32_t handler) {
    m_scriptTapHandler = handler;
}

void MenuItem::clearScriptTapHandler() {
    m_scriptTapHandler = 0;
}

bool MenuItem::isEnabled() const {
    return m_enabled;
}

void MenuItem::setEnabled(bool enabled) {
    m_enabled = enabled;
}

bool MenuItem::isSelected() const {
    return m_selected;
}

// The origin comes from the content size, the extent from the current hit rectangle. With a
// content size of 100 by 40, an unmodified rectangle and a fraction of 0.25, grow is 1.5 and the
// result is (-25, -10, 150, 60).
void MenuItem::enlargeHitRect(float fraction) {
    const Size& size = getContentSize();
    const float grow = 1.0f + 2.0f * fraction;
    m_hitRect = Rect(-size.width * fraction, -size.height * fraction, m_hitRect.size.width * grow,
                     m_hitRect.size.height * grow);
}

bool MenuItem::initWithTarget(Object* target, MenuSelector selector) {
    setAnchorPoint(Point(0.5f, 0.5f));
    m_target = target;
    m_selector = selector;
    m_enabled = true;
    m_selected = false;
    return true;
}

void MenuItem::setTarget(Object* target, MenuSelector selector) {
    m_target = target;
    m_selector = selector;
}

} // namespace engine
