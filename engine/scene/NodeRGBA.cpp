/*
 * Gives a node a colour and an opacity, each as the value set and the value shown.
 * updateDisplayedColor and updateDisplayedOpacity derive the shown value from the real one and the
 * parent's, and pass it on while the cascade flag is set.
 */
#include "engine/scene/NodeRGBA.h"

namespace engine {

NodeRGBA* NodeRGBA::create() {
    auto* node = new NodeRGBA();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool NodeRGBA::init() {
    // Writes the fields directly, so overridden setters in derived classes are not called here.
    m_displayedOpacity = m_realOpacity = 255;
    m_displayedColor = m_realColor = whiteColor3B;
    m_cascadeColorEnabled = false;
    m_cascadeOpacityEnabled = false;
    return true;
}

void NodeRGBA::setColor(const Color3B& color) {
    m_displayedColor = m_realColor = color;
    if (m_cascadeColorEnabled)
        updateDisplayedColor(inheritedColor(this));
}

void NodeRGBA::updateDisplayedColor(const Color3B& parentColor) {
    m_displayedColor = multiplyColor(m_realColor, parentColor);
    if (m_cascadeColorEnabled)
        cascadeColorToChildren(this, m_displayedColor);
}

void NodeRGBA::setOpacity(uint8_t opacity) {
    m_displayedOpacity = m_realOpacity = opacity;
    if (m_cascadeOpacityEnabled)
        updateDisplayedOpacity(inheritedOpacity(this));
}

void NodeRGBA::updateDisplayedOpacity(uint8_t parentOpacity) {
    m_displayedOpacity = multiplyOpacity(m_realOpacity, parentOpacity);
    if (m_cascadeOpacityEnabled)
        cascadeOpacityToChildren(this, m_displayedOpacity);
}

} // namespace engine
