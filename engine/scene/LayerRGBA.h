#pragma once

#include "engine/scene/Layer.h"
#include "engine/scene/RGBAProtocol.h"

namespace engine {

// A layer with a colour and an opacity that can cascade down the tree, as a colour node's do.
class LayerRGBA : public Layer, public RGBAProtocol {
public:
    LayerRGBA() = default;

    static LayerRGBA* create();

    // The layer's init, then white, opaque and both cascades off, through the setters.
    bool init() override;

    void setColor(const Color3B& color) override;
    const Color3B& getColor() const override { return m_realColor; }
    const Color3B& getDisplayedColor() const override { return m_displayedColor; }
    uint8_t getDisplayedOpacity() const override { return m_displayedOpacity; }
    uint8_t getOpacity() const override { return m_realOpacity; }
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }
    bool isCascadeColorEnabled() const override { return m_cascadeColorEnabled; }
    void setCascadeColorEnabled(bool enabled) override { m_cascadeColorEnabled = enabled; }
    void updateDisplayedColor(const Color3B& parentColor) override;
    bool isCascadeOpacityEnabled() const override { return m_cascadeOpacityEnabled; }
    void setCascadeOpacityEnabled(bool enabled) override { m_cascadeOpacityEnabled = enabled; }
    void updateDisplayedOpacity(uint8_t parentOpacity) override;

protected:
    uint8_t m_displayedOpacity = 255;
    uint8_t m_realOpacity = 255;
    Color3B m_displayedColor = whiteColor3B;
    Color3B m_realColor = whiteColor3B;
    bool m_cascadeOpacityEnabled = false;
    bool m_cascadeColorEnabled = false;
};

} // namespace engine
