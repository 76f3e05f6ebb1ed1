/*
 * Implements the colour and opacity protocol on top of a node class, as two independent tracks
 * that work alike. A setter stores the real value, then, with the cascade on, recomputes the
 * displayed one from the parent and passes it down the tree. The same update methods are entered
 * from a parent's cascade, so a change runs depth first through the children.
 */
#pragma once

#include "engine/scene/node/RGBAProtocol.h"

namespace engine {

// The colour and opacity of a colour-capable node or layer: what was set on it, what
// it draws with, and whether changes cascade down to its children.
template <class Base> class RGBANode : public Base, public RGBAProtocol {
public:
    void setColor(const Color3B& color) override {
        // With the cascade off this stays the final value: the parent's colour is not applied and
        // no child is told.
        m_displayedColor = m_realColor = color;
        if (m_cascadeColorEnabled)
            updateDisplayedColor(inheritedColor(this));
    }
    const Color3B& getColor() const override { return m_realColor; }
    const Color3B& getDisplayedColor() const override { return m_displayedColor; }
    uint8_t getDisplayedOpacity() const override { return m_displayedOpacity; }
    uint8_t getOpacity() const override { return m_realOpacity; }
    void setOpacity(uint8_t opacity) override {
        m_displayedOpacity = m_realOpacity = opacity;
        if (m_cascadeOpacityEnabled)
            updateDisplayedOpacity(inheritedOpacity(this));
    }
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }
    bool isCascadeColorEnabled() const override { return m_cascadeColorEnabled; }
    // Only the flag changes here; displayed values stay as they are until the next setColor or a
    // parent's cascade.
    void setCascadeColorEnabled(bool enabled) override { m_cascadeColorEnabled = enabled; }
    void updateDisplayedColor(const Color3B& parentColor) override {
        m_displayedColor = multiplyColor(m_realColor, parentColor);
        if (m_cascadeColorEnabled)
            cascadeColorToChildren(this, m_displayedColor);
    }
    bool isCascadeOpacityEnabled() const override { return m_cascadeOpacityEnabled; }
    void setCascadeOpacityEnabled(bool enabled) override { m_cascadeOpacityEnabled = enabled; }
    void updateDisplayedOpacity(uint8_t parentOpacity) override {
        // Starts from the real value, not the displayed one, so repeated updates do not fade
        // further: real 200 under parent 128 shows 100 however often it runs.
        m_displayedOpacity = multiplyOpacity(m_realOpacity, parentOpacity);
        if (m_cascadeOpacityEnabled)
            cascadeOpacityToChildren(this, m_displayedOpacity);
    }

protected:
    // White, opaque, both cascades off.
    void resetColorAndOpacity() {
        m_displayedOpacity = m_realOpacity = 255;
        m_displayedColor = m_realColor = whiteColor3B;
        m_cascadeColorEnabled = false;
        m_cascadeOpacityEnabled = false;
    }

    uint8_t m_displayedOpacity = 255;
    uint8_t m_realOpacity = 255;
    Color3B m_displayedColor = whiteColor3B;
    Color3B m_realColor = whiteColor3B;
    bool m_cascadeColorEnabled = false;
    bool m_cascadeOpacityEnabled = false;
};

} // namespace engine
