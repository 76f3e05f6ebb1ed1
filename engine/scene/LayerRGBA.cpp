/*
 * Keeps a real and a displayed value for colour and opacity. A setter stores both alike; with
 * cascading on, it recomputes the displayed one from the inherited value and hands the result down
 * to the children.
 */
#include "engine/scene/LayerRGBA.h"

namespace engine {

LayerRGBA* LayerRGBA::create() {
    auto* layer = new LayerRGBA();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool LayerRGBA::init() {
    if (!Layer::init())
        return false;
    setColor(whiteColor3B);
    setOpacity(255);
    setCascadeOpacityEnabled(false);
    setCascadeColorEnabled(false);
    return true;
}

void LayerRGBA::setColor(const Color3B& color) {
    m_displayedColor = m_realColor = color;
    // With the cascade off, the displayed colour stays as given until a call to
    // updateDisplayedColor blends in a parent's.
    if (m_cascadeColorEnabled)
        updateDisplayedColor(inheritedColor(this));
}

void LayerRGBA::updateDisplayedColor(const Color3B& parentColor) {
    m_displayedColor = multiplyColor(m_realColor, parentColor);
    if (m_cascadeColorEnabled)
        cascadeColorToChildren(this, m_displayedColor);
}

void LayerRGBA::setOpacity(uint8_t opacity) {
    m_displayedOpacity = m_realOpacity = opacity;
    if (m_cascadeOpacityEnabled)
        updateDisplayedOpacity(inheritedOpacity(this));
}

void LayerRGBA::updateDisplayedOpacity(uint8_t parentOpacity) {
    m_displayedOpacity = multiplyOpacity(m_realOpacity, parentOpacity);
    if (m_cascadeOpacityEnabled)
        cascadeOpacityToChildren(this, m_displayedOpacity);
}

} // namespace engine
